#pragma once
// `glimfen-desktop defaults`: reads, writes and deletes keys of a settings domain from the
// command line. This is how settings without a control ("fps", "dpr") are set.
//
//   defaults [--domain desktop|saver] read [KEY]
//   defaults [--domain desktop|saver] write KEY [-string|-float|-int|-bool|-json] VALUE
//   defaults [--domain desktop|saver] delete KEY
//
// Without a type flag a value that reads as a number is stored as a number, anything
// else as text.

#include <iosfwd>
#include <string>
#include <vector>

namespace glimfen {

// Runs the command with the words that follow "defaults". Exit codes: 0 done, 1 no such
// key or the file could not be written, 2 bad command line.
int defaultsCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

// The usage text.
void defaultsUsage(std::ostream& out);

} // namespace glimfen
