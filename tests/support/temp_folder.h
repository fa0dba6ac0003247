#pragma once
// A private folder per test, removed with everything in it when the test ends; as
// XDG_CONFIG_HOME it is a settings store of the test's own. And whole files read and written
// as bytes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace glimfen::testing {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "glimfen-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return m_path; }
    // A settings file as the programs place it with this folder as XDG_CONFIG_HOME.
    fs::path file(const char* name = "desktop.json") const { return m_path / "glimfen-desktop" / name; }

private:
    fs::path m_path;
};

inline std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the file, making the folders it lies in.
inline void writeText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace glimfen::testing
