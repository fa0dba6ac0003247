/*
 * Replaces a file in stages: fill a temporary file, ask stillCurrent, rename. A stage that fails
 * records itself, removes the temporary file if there is one and returns, so the target stays
 * untouched until the rename succeeds. The path helpers put the temporary file in the target's own
 * folder, because rename cannot cross file systems.
 */
#include "base/atomic_file.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace glimfen::base {

namespace {

bool writeAll(int fd, const char* p, std::size_t n)
{
    // One write may take only part of the bytes: of 10, 4 written move p on by 4 and leave 6 to
    // go.
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

} // namespace

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

AtomicWrite writeAtomically(const std::string& path, std::string_view bytes, mode_t mode, std::string_view tempPrefix,
                            const std::function<bool()>& stillCurrent)
{
    AtomicWrite result;
    const std::string folder = folderOf(path);
    const std::string prefix = tempPrefix.empty() ? nameOf(path) + "." : std::string(tempPrefix);
    // The root folder already is a slash, so it is dropped here: "/a" gives "/a.XXXXXX", not
    // "//a.XXXXXX".
    std::string temp = (folder == "/" ? "" : folder) + "/" + prefix + "XXXXXX";
    // mkostemp creates the file with O_CREAT | O_EXCL: it never opens what already exists.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        result.failed = AtomicWrite::Stage::createTemp;
        result.error = errno;
        return result;
    }
    // fchmod sets the mode exactly, unaffected by the umask. fsync comes before the rename, or a
    // crash could leave the name on a file without its data.
    const bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0 &&
                    ::fstat(fd, &result.written) == 0;
    // close may overwrite errno, so the value from an earlier failure is kept first.
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        result.failed = AtomicWrite::Stage::write;
        result.error = ok ? errno : err;
        ::unlink(temp.c_str());
        return result;
    }
    if (stillCurrent && !stillCurrent()) {
        result.failed = AtomicWrite::Stage::stillCurrent;
        ::unlink(temp.c_str());
        return result;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        result.failed = AtomicWrite::Stage::rename;
        result.error = errno;
        ::unlink(temp.c_str());
        return result;
    }
    // The rename itself is durable only once the folder is.
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return result;
}

} // namespace glimfen::base
