#pragma once
// Giving back the resident pages of libraries the program no longer runs. A library stays
// loaded once opened (Qt never unloads its plugins, so neither do we), and the pages of its
// code it ran stay in the process's resident set, counted in its memory, long after the
// last call into it; so do the pages a passing user of an older library (Qt Gui's text,
// HarfBuzz, a font) brought in. Those pages are the files' as they are on disk: dropping
// them loses nothing, and a later call reads them back, from the page cache while the
// system keeps them there.
//
// Linux only (/proc/self/smaps, /proc/self/pagemap, madvise).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace glimfen::base {

// Which pages of the process's file mappings were resident at one moment.
class ResidentFilePages {
public:
    // Taken now.
    static ResidentFilePages now();

    // Drops the pages that became resident since this snapshot (every resident page of a
    // mapping made since) in every read-only mapping of a file that holds no page of the
    // process's own (no copy made when it was written, as for a library's relocations;
    // nothing locked): code, read-only data, fonts. A mapping that was ever written is left
    // as it is. Where /proc/self/pagemap cannot be read, nothing is dropped. Returns the
    // kibibytes dropped.
    //
    // Only for files that stay mapped: nothing may unmap one of them meanwhile on another
    // thread.
    std::size_t dropSince() const;

private:
    // start, end, path -> resident per page; empty: not known (nothing is dropped there).
    std::map<std::tuple<std::uintptr_t, std::uintptr_t, std::string>, std::vector<bool>> m_resident;
};

} // namespace glimfen::base
