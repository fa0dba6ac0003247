// Any bytes as ~/.xscreensaver: the editor answers without a crash, and its answer is the
// input plus exactly one entry (one run of inserted bytes), the input with only our
// entries' program changed, or the input itself. On disk, the file afterwards is the input
// or the whole new file, never a part, and no temporary file is left beside it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/saver_install/xscreensaver_list.h"

namespace fs = std::filesystem;
using namespace glimfen::xscreensaver;

namespace {

const char* const kPaths[] = {
    "/home/ann/.local/share/glimfen-desktop/saver/glimfen-saver",
    "/home/a b/o'neill\\x/glimfen-saver",
    "/tmp/x:y/\"q\"/glimfen-saver",
};

// A fresh folder for each input, in memory where there is a tmpfs (the writer flushes
// every file it writes).
fs::path makeFolder()
{
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string t = (base / "glimfen-fuzz-xss-XXXXXX").string();
    return ::mkdtemp(t.data()) ? fs::path(t) : fs::path();
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool gl = data[0] & 1;
    const std::string path = kPaths[(data[0] >> 1) % 3];
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);

    const Edit e = addEntry(in, path, gl);
    const auto before = readPrograms(in);
    switch (e.outcome) {
    case Edit::Outcome::appended: {
        require(before.has_value() && e.bytes.size() > in.size());
        std::size_t head = 0;
        while (head < in.size() && in[head] == e.bytes[head])
            ++head;
        const std::size_t tail = in.size() - head;
        require(e.bytes.compare(e.bytes.size() - tail, tail, in, head, tail) == 0);
        const auto after = readPrograms(e.bytes);
        require(after && after->entries.size() == before->entries.size() + 1);
        for (std::size_t i = 0; i < before->entries.size(); ++i)
            require(after->entries[i] == before->entries[i]);
        require(after->entries.back().program == path && after->entries.back().name == "Glimfen Desktop");
        require(addEntry(e.bytes, path, gl).outcome == Edit::Outcome::unchanged);
        break;
    }
    case Edit::Outcome::updated: {
        const auto after = readPrograms(e.bytes);
        require(before && after && after->entries.size() == before->entries.size());
        for (std::size_t i = 0; i < before->entries.size(); ++i) {
            const Entry& a = before->entries[i];
            const Entry& b = after->entries[i];
            require(a == b || (b.program == path && a.enabled == b.enabled && a.visual == b.visual && a.name == b.name));
        }
        break;
    }
    case Edit::Outcome::unchanged:
        require(e.bytes == in && e.error.empty());
        break;
    case Edit::Outcome::failed:
        require(e.bytes == in && !e.error.empty());
        break;
    }

    // The same on disk.
    const fs::path folder = makeFolder();
    require(!folder.empty());
    const fs::path file = folder / ".xscreensaver";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << in;
    const FileEdit f = addToFile(file.string(), path, gl);
    const std::string now = readAll(file);
    if (f.outcome == FileEdit::Outcome::appended || f.outcome == FileEdit::Outcome::updated)
        require(now == e.bytes);
    else
        require(now == in);
    require(std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1);
    fs::remove_all(folder);
    return 0;
}
