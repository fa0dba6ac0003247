#include "base/resident_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace glimfen::base {

namespace {

// One entry of /proc/self/smaps: the header's address range, permissions and path (empty
// for an anonymous mapping), and what the entry's fields say.
struct Mapping {
    std::uintptr_t start = 0, end = 0;
    std::string perms;
    std::string path;
    std::size_t own = 0; // KiB: the process's copies (Anonymous), or locked pages

    // Read-only now, of a file (not a device), holding nothing of the process's own.
    bool clean() const
    {
        return perms.size() >= 4 && perms[1] != 'w' && !path.empty() && path.front() == '/' &&
               path.compare(0, 5, "/dev/") != 0 && own == 0;
    }
};

bool parseHeader(const std::string& line, Mapping& m)
{
    // Field lines ("Rss:   4 kB") have their colon before the first space.
    if (line.empty() || line.find(':') < line.find(' '))
        return false;
    unsigned long long start = 0, end = 0;
    char perms[8] = {};
    int pathAt = 0;
    // start-end perms offset dev inode [path]
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3)
        return false;
    m = Mapping{};
    m.start = static_cast<std::uintptr_t>(start);
    m.end = static_cast<std::uintptr_t>(end);
    m.perms = perms;
    if (pathAt > 0 && static_cast<std::size_t>(pathAt) < line.size())
        m.path = line.substr(static_cast<std::size_t>(pathAt));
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

std::vector<Mapping> mappings()
{
    std::vector<Mapping> all;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Mapping m;
    while (std::getline(smaps, line)) {
        if (parseHeader(line, m)) {
            all.push_back(m);
            continue;
        }
        // A page the process wrote is a copy of its own (Anonymous); a dirty page of the
        // file itself (written to the file, not yet on disk) is the page cache's.
        std::size_t kib = 0;
        if (!all.empty() && (field(line, "Anonymous", kib) || field(line, "Locked", kib)))
            all.back().own += kib;
    }
    return all;
}

std::size_t pageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Resident per page of the range, from /proc/self/pagemap (bit 63: present); empty when it
// cannot be read.
std::vector<bool> residentPages(int pagemap, std::uintptr_t start, std::uintptr_t end)
{
    const std::size_t pages = (end - start) / pageSize();
    std::vector<std::uint64_t> entries(pages);
    const off_t at = static_cast<off_t>(start / pageSize() * sizeof(std::uint64_t));
    const std::size_t bytes = pages * sizeof(std::uint64_t);
    if (pagemap < 0 || pread(pagemap, entries.data(), bytes, at) != static_cast<ssize_t>(bytes))
        return {};
    std::vector<bool> resident(pages);
    for (std::size_t i = 0; i < pages; ++i)
        resident[i] = (entries[i] >> 63) & 1;
    return resident;
}

class Pagemap {
public:
    Pagemap() : m_fd(open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC)) {}
    ~Pagemap()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Pagemap(const Pagemap&) = delete;
    Pagemap& operator=(const Pagemap&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

ResidentFilePages ResidentFilePages::now()
{
    ResidentFilePages snapshot;
    const Pagemap pagemap;
    for (const Mapping& m : mappings())
        if (!m.path.empty() && m.path.front() == '/')
            snapshot.m_resident[{m.start, m.end, m.path}] = residentPages(pagemap.fd(), m.start, m.end);
    return snapshot;
}

std::size_t ResidentFilePages::dropSince() const
{
    const Pagemap pagemap;
    std::size_t dropped = 0;
    for (const Mapping& m : mappings()) {
        if (!m.clean())
            continue;
        const auto before = m_resident.find({m.start, m.end, m.path});
        if (before != m_resident.end() && before->second.empty())
            continue; // not known then
        const std::vector<bool> now = residentPages(pagemap.fd(), m.start, m.end);
        auto newer = [&](std::size_t i) {
            return !now.empty() && now[i] && (before == m_resident.end() || !before->second[i]);
        };
        const std::size_t pages = (m.end - m.start) / pageSize();
        // Each run of pages resident now and not then, dropped at once.
        for (std::size_t i = 0; i < pages;) {
            if (!newer(i)) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < pages && newer(j))
                ++j;
            if (madvise(reinterpret_cast<void*>(m.start + i * pageSize()), (j - i) * pageSize(), MADV_DONTNEED) == 0)
                dropped += (j - i) * pageSize() / 1024;
            i = j;
        }
    }
    return dropped;
}

} // namespace glimfen::base
