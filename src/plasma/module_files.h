#pragma once
// Our files as the module finds them from its own shared object: plasmashell is not a
// program of ours, so the usual search beside the running program does not apply. A
// module in the build tree finds the source tree's resources and the build tree's
// program; an installed one looks in <prefix>/share/glimfen-desktop and <prefix>/bin
// above its own folder.

#include <string>

namespace glimfen::plasma {

// A file under our resources ("shaders/Shaders.glsl", "thumbs"); empty when not found.
std::string moduleResource(const std::string& relative);
// The glimfen-desktop program; empty when not found.
std::string moduleProgram();

} // namespace glimfen::plasma
