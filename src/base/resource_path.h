#pragma once
// Where the programs find what they carry besides code (the shader source, the engine
// page, the style thumbnails), relative to the running program, so that the build tree, a
// staging folder and an installed prefix all work without a path compiled in:
//
//   <program's folder>/resources/NAME              a self-contained program folder (the
//                                                  saver's folder, wherever it was copied)
//   <program's folder>/../share/glimfen-desktop/NAME        <prefix>/bin/program
//   <program's folder>/../../share/glimfen-desktop/NAME     <prefix>/lib/glimfen-desktop/program
//   <program's folder>/../../../share/glimfen-desktop/NAME  <prefix>/libexec/glimfen-desktop/saver/program
//   the source tree's resources/NAME, only for a program that runs from the build tree
//
// The source tree is never used by a program outside the build tree: an installed or staged
// program that misses a resource goes without it (and says so where it uses it) instead
// of quietly reading the files of the tree it was built from.

#include <filesystem>
#include <string>

namespace glimfen::base {

// The running program's own file, with links resolved (/proc/self/exe); empty when unknown.
std::filesystem::path programFile();

// The first of the places above where NAME (a file or a folder, e.g. "shaders/Shaders.glsl"
// or "thumbs") exists; empty when none has it.
std::string findResource(const std::string& name);

// The same search for a given program file and trees (for tests).
std::string findResource(const std::string& name, const std::filesystem::path& program,
                         const std::filesystem::path& sourceResources, const std::filesystem::path& buildTree);

} // namespace glimfen::base
