/*
 * Opens the file once and checks type and size on that descriptor, so what was checked is what
 * gets read even if the name is replaced meanwhile. The cap is applied twice, to the reported size
 * and to the bytes gathered.
 */
#include "base/bounded_read.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace glimfen::base {

BoundedRead readBounded(const std::string& path, std::size_t maxBytes)
{
    BoundedRead r;
    // O_NONBLOCK: opening a pipe with no writer must not hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        r.error = errno;
        r.status = r.error == ENOENT ? BoundedRead::Status::missing : BoundedRead::Status::failed;
        return r;
    }
    if (::fstat(fd, &r.st) != 0 || !S_ISREG(r.st.st_mode)) {
        r.error = errno;
        ::close(fd);
        r.status = BoundedRead::Status::notRegular;
        return r;
    }
    // A file of exactly maxBytes passes.
    if (r.st.st_size < 0 || std::size_t(r.st.st_size) > maxBytes) {
        ::close(fd);
        r.status = BoundedRead::Status::tooLarge;
        return r;
    }
    r.bytes.reserve(std::size_t(r.st.st_size));
    char buf[65536];
    // Reads to the end of the file, not to st_size, which can be out of date by now. With a cap of
    // 100 and 90 bytes held, a read of 20 would make 110, so everything is discarded.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = errno;
            ::close(fd);
            r.bytes.clear();
            r.status = BoundedRead::Status::failed;
            return r;
        }
        if (n == 0)
            break;
        // A file that grew while being read is judged by what it became.
        if (r.bytes.size() + std::size_t(n) > maxBytes) {
            ::close(fd);
            r.bytes.clear();
            r.status = BoundedRead::Status::tooLarge;
            return r;
        }
        r.bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    r.status = BoundedRead::Status::ok;
    return r;
}

} // namespace glimfen::base
