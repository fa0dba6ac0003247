#pragma once
// Replacing a file so that readers see the old content or the new, never a mixture, and
// never a half-written file after a crash: the bytes go to a new file with a unique name
// in the same folder (created exclusively, so nothing that stands there is opened), are
// flushed to disk, and the new file is renamed over the name; then the folder is flushed
// so that the rename itself survives a crash. Whatever stands at the name (a file, a
// symbolic link) is replaced as a directory entry: a link is never followed or written
// through. A folder at the name makes the rename fail and leaves everything as it was.

#include <functional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace glimfen::base {

struct AtomicWrite {
    enum class Stage { done, createTemp, write, stillCurrent, rename };
    Stage failed = Stage::done;  // the step that failed, or done
    int error = 0;               // errno of that step
    struct stat written{};       // the new file as it was renamed into place

    explicit operator bool() const { return failed == Stage::done; }
};

// Writes `bytes` to `path` as above, the new file with permission bits `mode`. The
// temporary file is named tempPrefix + six random characters in path's folder; the
// default prefix is the file's own name followed by ".". A failed write leaves no
// temporary file behind. `stillCurrent`, when given, is asked just before the rename
// whether the file at `path` is still the one the bytes were made from; false stops
// there (Stage::stillCurrent, error 0) and nothing is replaced.
AtomicWrite writeAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                            std::string_view tempPrefix = {}, const std::function<bool()>& stillCurrent = {});

// The folder part of a path ("." for a bare name, "/" for a file at the root), and the
// name part.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

} // namespace glimfen::base
