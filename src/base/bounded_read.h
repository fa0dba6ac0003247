#pragma once
// Reading a small file of ours whole, safely: only a regular file is read (a folder, a
// pipe or a device at the name is refused without blocking), and never more than a cap,
// so a huge or endless file cannot exhaust memory. Symbolic links are followed, as for
// any file the user points us at.

#include <cstddef>
#include <string>

#include <sys/stat.h>

namespace glimfen::base {

struct BoundedRead {
    enum class Status {
        ok,          // bytes holds the whole file
        missing,     // nothing at the name (ENOENT)
        notRegular,  // a folder, pipe, device or socket; or fstat failed
        tooLarge,    // larger than the cap; bytes is empty
        failed,      // open or read failed (error says why)
    };
    Status status = Status::failed;
    int error = 0;          // errno where there was one
    std::string bytes;
    struct stat st{};       // the file as opened, taken before reading (status ok or tooLarge)
};

BoundedRead readBounded(const std::string& path, std::size_t maxBytes);

} // namespace glimfen::base
