/*
 * Gives a test its own folder under the system's temporary directory, deleted with its contents
 * when the TempFolder goes out of scope. The subfolder in file() paths is not made in advance:
 * writeText creates it, so a test can also start with no settings at all.
 */
#pragma once
// A private settings folder per test.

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
        // mkdtemp replaces the X's in place, so the string must be writable and holds the real
        // name afterwards.
        std::string pattern = (fs::temp_directory_path() / "glimfen-saver-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempFolder()
    {
        // With an error code remove_all reports failure without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    // A settings file as the programs place it under XDG_CONFIG_HOME.
    fs::path file(const char* name) const { return m_path / "glimfen-desktop" / name; }

private:
    fs::path m_path;
};

inline std::string readText(const fs::path& p)
{
    // A missing file reads as an empty text.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace glimfen::testing
