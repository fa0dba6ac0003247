/*
 * Locates files from the path of the shared object that holds this code. inBuildTree() chooses
 * between paths fixed at build time and a climb through the parent folders; if the module's own
 * path cannot be had, the climb has nowhere to start and the result is empty.
 */
#include "plasma/module_files.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>

namespace glimfen::plasma {

namespace fs = std::filesystem;

namespace {

fs::path moduleFile()
{
    Dl_info info{};
    // This function's own address makes dladdr() name the module, not the running program.
    if (!dladdr(reinterpret_cast<void*>(&moduleFile), &info) || !info.dli_fname)
        return {};
    std::error_code ec;
    fs::path file = fs::weakly_canonical(info.dli_fname, ec);
    return ec ? fs::path() : file;
}

bool inBuildTree(const fs::path& file)
{
    std::error_code ec;
    const fs::path build = fs::weakly_canonical(GLIMFEN_PLASMA_BUILD_TREE, ec);
    if (ec || file.empty())
        return false;
    // Compared by whole path parts: with the build tree at /b, /b/src/m.so gives src/m.so, while
    // /b2/m.so gives ../b2/m.so and is outside.
    const fs::path rel = file.lexically_relative(build);
    return !rel.empty() && *rel.begin() != "..";
}

// The first `relative` that exists in a folder above the module's.
std::string above(const fs::path& file, const std::string& relative)
{
    std::error_code ec;
    // For /usr/lib/qt/m.so this tries /usr/lib/qt, /usr/lib and /usr, never the root; the nearest
    // match wins.
    for (fs::path p = file.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (fs::exists(p / relative, ec))
            return (p / relative).string();
    return {};
}

} // namespace

std::string moduleResource(const std::string& relative)
{
    const fs::path file = moduleFile();
    if (inBuildTree(file))
        return std::string(GLIMFEN_PLASMA_SOURCE_RESOURCES) + "/" + relative;
    return above(file, "share/glimfen-desktop/" + relative);
}

std::string moduleProgram()
{
    const fs::path file = moduleFile();
    if (inBuildTree(file))
        return std::string(GLIMFEN_PLASMA_BUILD_TREE) + "/src/app/glimfen-desktop";
    return above(file, "bin/glimfen-desktop");
}

} // namespace glimfen::plasma
