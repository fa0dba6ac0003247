/*
 * Turns a library file name and a symbol name into an address, trying two folders in order. The
 * first regular file found decides: if it fails to load or lacks the entry, the second folder is
 * not tried.
 */
#include "base/program_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "base/resource_path.h"

namespace glimfen::base {

void* programLibraryEntry(const char* file, const char* entry, std::string* why)
{
    const std::filesystem::path dir = programFile().parent_path();
    for (const std::filesystem::path& path : {dir / file, dir / "../lib/glimfen-desktop" / file}) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        // RTLD_NOW makes an unresolved function fail here, with a reason, instead of at a later
        // call.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* found = library ? dlsym(library, entry) : nullptr;
        if (!found && why)
            *why = dlerror();
        return found;
    }
    if (why)
        *why = std::string(file) + " is missing beside the program and in ../lib/glimfen-desktop/";
    return nullptr;
}

} // namespace glimfen::base
