#pragma once
// Giving back the resident pages of libraries the program no longer runs. A library stays
// loaded once opened (Qt never unloads its plugins, so neither do we), and the pages of its
// code it ran stay in the process's resident set, counted in its memory, long after the
// last call into it. Those pages are the file's as it is on disk: dropping them loses
// nothing, and a later call reads them back, from the page cache while the system keeps
// them there.
//
// Linux only (/proc/self/smaps, madvise).

#include <cstddef>
#include <functional>
#include <set>
#include <string>

namespace glimfen::base {

// The paths of the files mapped into this process now.
std::set<std::string> mappedFiles();

// Drops the resident pages of every read-only mapping of a file that `drop` selects and
// that holds no page of the process's own (no copy made when it was written, as for
// relocations; nothing locked): the libraries' code and read-only data. A mapping that was ever written (a library's
// relocated data) is left as it is. Returns the kibibytes that were resident in the
// mappings dropped.
//
// Only for files that stay mapped: the caller must not unmap a selected file meanwhile on
// another thread.
std::size_t dropFilePages(const std::function<bool(const std::string& path)>& drop);

} // namespace glimfen::base
