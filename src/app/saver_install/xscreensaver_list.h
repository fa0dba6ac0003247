#pragma once
// XScreenSaver's list of display modes: the "programs:" resource of ~/.xscreensaver, read
// the way XScreenSaver 5 and 6 read it, and edited so that every other byte of the file
// stays as it was.
//
// How XScreenSaver reads the file: a line whose last character before the line break is a
// backslash goes on in the next line (the backslash and the break are dropped); in what
// that gives, \n, \r and \t stand for those characters and a backslash before any other
// character stands for that character. Blank lines and lines starting with #, ! or ; are
// comments; any other line is "key: value", trimmed. Of several "programs" lines (the key
// in any case, no blank before the colon) the last one counts. Its value holds one entry
// per line:   [-] [visual:] ["name"] command      ("-": the entry is switched off).
// XScreenSaver adds its stock modes after the user's list when it reads the file, and the
// file's "selected:" counts entries of the user's list from 0: a new entry goes at the end
// of the list, where it moves no index.
//
// Plain C++: the installer (saver_installer.h) does the rest; a fuzz target runs this.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimfen::xscreensaver {

// The name our entry has in the list.
inline constexpr std::string_view kEntryName = "Glimfen Desktop";
// The program an entry of ours runs (the last part of its command's first word).
inline constexpr std::string_view kProgramName = "glimfen-saver";

struct Entry {
    bool enabled = true;
    std::optional<std::string> visual; // "GL", "default", ...
    std::optional<std::string> name;
    std::string command;               // its blanks squeezed as XScreenSaver squeezes them
    std::string program;               // the command's first word, unquoted

    bool operator==(const Entry&) const = default;
};

struct Programs {
    bool found = false;        // the file has a "programs" resource
    std::vector<Entry> entries;
};

// The entries of the file's list as XScreenSaver reads them; absent (why says why) when
// the file is not one this editor will touch (it holds a NUL byte, which XScreenSaver
// would take for the end of a line).
std::optional<Programs> readPrograms(std::string_view file, std::string* why = nullptr);

// The command of our entry: the path shell-quoted when it needs it, then "--root".
std::string commandFor(const std::string& programPath);
// Our entry, as XScreenSaver lays an entry out (without the trailing "\n\").
std::string entryLine(const std::string& programPath, bool gl);
// A whole file holding only a "programs" resource with our entry.
std::string newFile(const std::string& programPath, bool gl);

struct Edit {
    enum class Outcome {
        appended,  // our entry added at the end of the list (or a list made for it)
        updated,   // entries running glimfen-saver now run programPath
        unchanged, // already listed with this path (or, refreshing, not listed at all)
        failed,    // the file is left as it was; error says why
    };
    Outcome outcome = Outcome::failed;
    std::string bytes; // the new file (appended, updated); the input otherwise
    std::string error;
};

// Lists programPath: every entry already running glimfen-saver is pointed at programPath
// in place, its "-", visual, name and options kept; without one, our entry is added at the
// end of the list ("GL:" when gl). Every byte outside the change is kept, and the result is
// checked by reading it back: the entries are the input's plus exactly one, or the input's
// with only those program paths changed; anything else fails.
Edit addEntry(std::string_view file, const std::string& programPath, bool gl);
// Only points entries already running glimfen-saver at programPath; never adds one.
Edit refreshEntries(std::string_view file, const std::string& programPath);

// The file on disk. A link of the user's at `path` is kept: the file behind it is the one
// replaced. The new bytes go to a new file with a unique name in that file's folder, with
// its permission bits, and are renamed over it, so XScreenSaver reads the old list or the
// new one, never a part. A missing file is created (add) or left missing (refresh).
// Just before the rename the file is looked at again: when its device, inode, size or
// modification time changed (XScreenSaver's dialog saved it meanwhile), nothing is
// replaced and the edit is made again on the new file; a second change fails the edit and
// leaves the file as the other program wrote it.
struct FileEdit {
    enum class Outcome { created, appended, updated, unchanged, missing, failed };
    Outcome outcome = Outcome::failed;
    std::string error;   // failed: why, for a person
    std::string written; // the file that was written (behind the link), when one was
};
// Files larger than this are not read.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;
// `meanwhile` runs in each attempt after the new bytes are written beside the file and
// before they would replace it (tests stand in it for another program's save).
FileEdit addToFile(const std::string& path, const std::string& programPath, bool gl,
                   const std::function<void()>& meanwhile = {});
FileEdit refreshFile(const std::string& path, const std::string& programPath,
                     const std::function<void()>& meanwhile = {});

} // namespace glimfen::xscreensaver
