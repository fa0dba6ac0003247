#include "base/resident_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace glimfen::base {

namespace {

// One line of /proc/self/maps (the header of an entry of smaps): the address range, the
// permissions and the path; empty for an anonymous mapping.
struct Mapping {
    std::uintptr_t start = 0, end = 0;
    std::string perms;
    std::string path;
};

bool parseHeader(const std::string& line, Mapping& m)
{
    unsigned long long start = 0, end = 0;
    char perms[8] = {};
    int pathAt = 0;
    // start-end perms offset dev inode [path]
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3)
        return false;
    m.start = static_cast<std::uintptr_t>(start);
    m.end = static_cast<std::uintptr_t>(end);
    m.perms = perms;
    m.path = pathAt > 0 && static_cast<std::size_t>(pathAt) < line.size() ? line.substr(pathAt) : std::string();
    return true;
}

// "Name:   123 kB" -> 123 when the line is that field.
bool field(const std::string& line, const char* name, std::size_t& kib)
{
    const std::size_t n = std::char_traits<char>::length(name);
    if (line.compare(0, n, name) != 0 || line.size() <= n || line[n] != ':')
        return false;
    unsigned long long value = 0;
    if (std::sscanf(line.c_str() + n + 1, "%llu", &value) != 1)
        return false;
    kib = static_cast<std::size_t>(value);
    return true;
}

} // namespace

std::set<std::string> mappedFiles()
{
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    Mapping m;
    while (std::getline(maps, line))
        if (parseHeader(line, m) && !m.path.empty() && m.path.front() == '/')
            files.insert(m.path);
    return files;
}

std::size_t dropFilePages(const std::function<bool(const std::string& path)>& drop)
{
    struct Entry {
        Mapping mapping;
        bool chosen = false;
        std::size_t rss = 0, own = 0; // own: the process's copies, or locked pages, in KiB
    };
    std::vector<Entry> chosen;
    {
        std::ifstream smaps("/proc/self/smaps");
        std::string line;
        Entry entry;
        auto finish = [&] {
            if (entry.chosen && entry.own == 0 && entry.rss > 0)
                chosen.push_back(entry);
        };
        while (std::getline(smaps, line)) {
            Mapping m;
            if (!line.empty() && line.find(':') > line.find(' ') && parseHeader(line, m)) {
                finish();
                entry = Entry{m, false, 0, 0};
                // Read-only (never writable now) mappings of a file only.
                entry.chosen = !m.path.empty() && m.path.front() == '/' && m.perms.size() >= 4 &&
                               m.perms[1] != 'w' && drop(m.path);
                continue;
            }
            std::size_t kib = 0;
            if (field(line, "Rss", kib))
                entry.rss = kib;
            // A page the process wrote is a copy of its own (Anonymous); a dirty page of the
            // file itself (written to the file, not yet on disk) is the page cache's.
            else if (field(line, "Anonymous", kib) || field(line, "Locked", kib))
                entry.own += kib;
        }
        finish();
    }
    std::size_t dropped = 0;
    for (const Entry& e : chosen)
        if (madvise(reinterpret_cast<void*>(e.mapping.start), e.mapping.end - e.mapping.start, MADV_DONTNEED) == 0)
            dropped += e.rss;
    return dropped;
}

} // namespace glimfen::base
