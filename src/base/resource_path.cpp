/*
 * Finds a resource by testing places computed from the running program's path; the first that
 * exists wins. The source tree comes last and is considered only for a program inside the build
 * tree or one whose path is unknown. File system queries use error codes, so a failed one counts
 * as absent and does not throw.
 */
#include "base/resource_path.h"

#include <system_error>

namespace glimfen::base {

namespace fs = std::filesystem;

fs::path programFile()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

namespace {

// Whether path lies inside folder (both absolute and without "..").
bool inside(const fs::path& path, const fs::path& folder)
{
    if (folder.empty())
        return false;
    const fs::path p = path.lexically_normal();
    const fs::path f = folder.lexically_normal();
    auto pi = p.begin();
    // Compares whole path components, not text: /a/bc is not inside /a/b, though the strings start
    // the same. A folder counts as inside itself.
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty() && std::next(fi) == f.end())
            break;  // folder given with a trailing slash
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
}

} // namespace

std::string findResource(const std::string& name, const fs::path& program, const fs::path& sourceResources,
                         const fs::path& buildTree)
{
    std::error_code ec;
    if (!program.empty()) {
        const fs::path folder = program.parent_path();
        const fs::path share = "share/glimfen-desktop";
        // For /p/bin/x the second candidate is /p/share/glimfen-desktop/name; for
        // /p/lib/glimfen-desktop/x the third one is.
        for (const fs::path& p : {folder / "resources" / name, folder.parent_path() / share / name,
                                  folder.parent_path().parent_path() / share / name,
                                  folder.parent_path().parent_path().parent_path() / share / name}) {
            if (fs::exists(p, ec))
                return p.lexically_normal().string();
        }
    }
    if (!sourceResources.empty() && (program.empty() || inside(program, buildTree))) {
        const fs::path p = sourceResources / name;
        if (fs::exists(p, ec))
            return p.string();
    }
    return {};
}

std::string findResource(const std::string& name)
{
#if defined(GLIMFEN_RESOURCE_DIR) && defined(GLIMFEN_BUILD_DIR)
    return findResource(name, programFile(), GLIMFEN_RESOURCE_DIR, GLIMFEN_BUILD_DIR);
#else
    return findResource(name, programFile(), {}, {});
#endif
}

} // namespace glimfen::base
