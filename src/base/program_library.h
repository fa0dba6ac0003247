#pragma once
// A library of the program's own that it opens only when it needs what the library holds
// (the web page's host, the panel's views): beside the program in the build tree, or in
// <prefix>/lib/glimfen-desktop/ when installed. Opened once, never closed.

#include <string>

namespace glimfen::base {

// The entry point `entry` of the library `file`; null, with the reason in *why, when the
// library is missing or cannot be opened.
void* programLibraryEntry(const char* file, const char* entry, std::string* why);

} // namespace glimfen::base
