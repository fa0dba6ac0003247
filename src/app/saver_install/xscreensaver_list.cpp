#include "app/saver_install/xscreensaver_list.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "base/atomic_file.h"
#include "base/bounded_read.h"

namespace glimfen::xscreensaver {

namespace {

// C's isspace in the C locale, which XScreenSaver's entry parser uses.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What XScreenSaver trims from both ends of a key and of a value.
bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// One logical line: physical lines joined where they end in a backslash, escapes decoded.
// Each decoded character keeps the span of file bytes it came from.
struct Line {
    std::size_t rawStart = 0;      // its first byte
    std::size_t rawEnd = 0;        // its terminating line break, or the file's end
    bool terminated = false;       // ended by a line break (else by the end of the file)
    std::size_t next = 0;          // where the next line starts
    std::size_t lastPhysical = 0;  // first byte of its last physical line
    int physicalLines = 0;
    std::string text;
    std::vector<std::size_t> from, to;
};

Line readLine(std::string_view file, std::size_t pos)
{
    Line line;
    line.rawStart = pos;
    // The joined line, before escapes, with each character's position in the file.
    std::vector<std::pair<char, std::size_t>> buf;
    auto readPhysical = [&] {
        line.lastPhysical = pos;
        ++line.physicalLines;
        while (pos < file.size()) {
            buf.emplace_back(file[pos], pos);
            if (file[pos++] == '\n')
                break;
        }
    };
    readPhysical();
    // XScreenSaver's loop, quirks included: it also drops the last two characters of a
    // file that ends without a line break when the second-last one is a backslash.
    std::size_t n = buf.size();
    while (n > 2 && (buf[n - 1].first != '\n' || buf[n - 2].first == '\\')) {
        if (buf[n - 2].first == '\\')
            buf.resize(n - 2);
        if (pos >= file.size())
            break;
        readPhysical();
        n = buf.size();
    }
    line.terminated = !buf.empty() && buf.back().first == '\n';
    line.rawEnd = line.terminated ? buf.back().second : pos;
    line.next = pos;

    for (std::size_t i = 0; i < buf.size(); ++i) {
        const std::size_t start = buf[i].second;
        char c = buf[i].first;
        if (c == '\\') {
            if (i + 1 >= buf.size())
                break; // a backslash at the very end ends the text there
            const char next = buf[++i].first;
            c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
        }
        line.text.push_back(c);
        line.from.push_back(start);
        line.to.push_back(buf[i].second + 1);
    }
    return line;
}

// A "key: value" line.
struct Resource {
    Line line;
    std::string key;
    std::size_t valueStart = 0, valueEnd = 0; // in line.text
    std::string value() const { return line.text.substr(valueStart, valueEnd - valueStart); }
};

struct EntrySpan {
    Entry entry;
    std::size_t wordStart = 0, wordEnd = 0; // the command's first word, in the line's text
    std::string options;                    // what follows it, trimmed
};

struct Parsed {
    std::vector<Resource> resources;
    int programs = -1; // index of the last "programs" resource
    std::vector<EntrySpan> entries;
};

std::string formatCommand(std::string_view cmd)
{
    // XScreenSaver squeezes runs of blanks into one space up to the first shell
    // metacharacter, and copies the rest as it is.
    std::string out;
    std::size_t i = 0;
    while (i < cmd.size()) {
        const char c = cmd[i];
        if (c == '\'' || c == '"' || c == '`' || c == '\\') {
            out.append(cmd.substr(i));
            break;
        }
        if (c == ' ' || c == '\t') {
            while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t'))
                ++i;
            out.push_back(' ');
            continue;
        }
        out.push_back(c);
        ++i;
    }
    while (!out.empty() && isSpace(out.back()))
        out.pop_back();
    return out;
}

// The first word of a shell command, unquoted, and where it ends.
std::string firstWord(std::string_view text, std::size_t begin, std::size_t end, std::size_t* wordEnd)
{
    std::string word;
    std::size_t i = begin;
    while (i < end && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
        const char c = text[i];
        if (c == '\'') {
            ++i;
            while (i < end && text[i] != '\'')
                word.push_back(text[i++]);
            if (i < end)
                ++i;
        } else if (c == '"') {
            ++i;
            while (i < end && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < end && std::strchr("$`\"\\\n", text[i + 1]))
                    ++i;
                word.push_back(text[i++]);
            }
            if (i < end)
                ++i;
        } else if (c == '\\') {
            ++i;
            if (i < end)
                word.push_back(text[i++]);
        } else {
            word.push_back(c);
            ++i;
        }
    }
    *wordEnd = i;
    return word;
}

EntrySpan parseEntry(const std::string& d, std::size_t i, std::size_t end)
{
    EntrySpan span;
    Entry& h = span.entry;
    auto skip = [&] {
        while (i < end && isSpace(d[i]))
            ++i;
    };
    skip();
    if (i < end && d[i] == '-') {
        h.enabled = false;
        ++i;
        skip();
    }
    const std::size_t s = i;
    while (i < end && d[i] != ':' && d[i] != '"' && !isSpace(d[i]))
        ++i;
    if (i < end && d[i] == ':') {
        h.visual = d.substr(s, i - s);
        ++i;
        skip();
    } else {
        i = s;
    }
    if (i < end && d[i] == '"') {
        const std::size_t n = ++i;
        while (i < end && d[i] != '"')
            ++i;
        h.name = d.substr(n, i - n);
        if (i < end)
            ++i;
        skip();
    }
    h.command = formatCommand(std::string_view(d).substr(i, end - i));
    span.wordStart = i;
    h.program = firstWord(d, i, end, &span.wordEnd);
    // What follows the first word, trimmed: the options.
    std::size_t a = span.wordEnd, b = end;
    while (a < b && isSpace(d[a]))
        ++a;
    while (b > a && isSpace(d[b - 1]))
        --b;
    span.options = d.substr(a, b - a);
    return span;
}

std::optional<Parsed> parse(std::string_view file, std::string* why)
{
    if (file.find('\0') != std::string_view::npos) {
        if (why)
            *why = "it holds a NUL byte";
        return std::nullopt;
    }
    Parsed p;
    std::size_t pos = 0;
    while (pos < file.size()) {
        Line line = readLine(file, pos);
        pos = line.next;
        const std::string& t = line.text;
        std::size_t ks = 0, ke = t.size();
        while (ks < ke && isTrimmed(t[ks]))
            ++ks;
        while (ke > ks && isTrimmed(t[ke - 1]))
            --ke;
        if (ks == ke || t[ks] == '#' || t[ks] == '!' || t[ks] == ';')
            continue;
        const std::size_t colon = t.find(':', ks);
        if (colon == std::string::npos || colon >= ke)
            continue; // XScreenSaver skips the line with a warning
        Resource r;
        r.key = t.substr(ks, colon - ks);
        r.valueStart = colon + 1;
        r.valueEnd = ke;
        while (r.valueStart < r.valueEnd && isTrimmed(t[r.valueStart]))
            ++r.valueStart;
        r.line = std::move(line);
        if (equalsIgnoringCase(r.key, "programs"))
            p.programs = int(p.resources.size());
        p.resources.push_back(std::move(r));
    }
    if (p.programs >= 0) {
        const Resource& r = p.resources[std::size_t(p.programs)];
        const std::string& d = r.line.text;
        std::size_t start = r.valueStart;
        const std::size_t size = r.valueEnd;
        while (start < size) {
            while (start < size && (d[start] == ' ' || d[start] == '\t' || d[start] == '\n'))
                ++start;
            std::size_t end = start;
            while (end < size && d[end] != '\n')
                ++end;
            p.entries.push_back(parseEntry(d, start, end));
            start = end + 1;
        }
    }
    return p;
}

bool isOurs(const Entry& e)
{
    const std::string& w = e.program;
    const std::size_t slash = w.rfind('/');
    return std::string_view(w).substr(slash == std::string::npos ? 0 : slash + 1) == kProgramName;
}

std::string shellQuote(const std::string& path)
{
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("_@%+=:,./-", c) != nullptr;
    });
    if (plain)
        return path;
    std::string out = "'";
    for (char c : path) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// Text as it must stand in the file to read back as itself: backslashes doubled.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Columns with tab stops every 8, as XScreenSaver counts them when it lays out the list.
int columnsAfter(std::string_view text, int col)
{
    for (char c : text)
        col = c == '\n' ? 0 : c == '\t' ? (col / 8 + 1) * 8 : col + 1;
    return col;
}

void tabTo(std::string& out, int from, int to)
{
    const int toMod = (to / 8) * 8;
    while (from < toMod) {
        out.push_back('\t');
        from = (from / 8 + 1) * 8;
    }
    while (from < to) {
        out.push_back(' ');
        ++from;
    }
}

// The line's end as XScreenSaver writes it: padded to column 75, then " \n\".
std::string endOfEntry(const std::string& line)
{
    std::string out = line;
    tabTo(out, columnsAfter(line, 0), 75);
    return out + " \\n\\\n";
}

bool pathUsable(const std::string& path, std::string* why)
{
    if (path.empty() || path.front() != '/') {
        *why = "the saver's path is not absolute: " + path;
        return false;
    }
    if (path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
        *why = "the saver's path holds a line break";
        return false;
    }
    return true;
}

Entry ourEntry(const std::string& programPath, bool gl)
{
    Entry e;
    if (gl)
        e.visual = "GL";
    e.name = std::string(kEntryName);
    e.command = formatCommand(commandFor(programPath));
    e.program = programPath;
    return e;
}

// The result read back must be the input with exactly the expected change: every other
// resource the same, and the list as `expect` says.
bool sameResourcesOutside(const Parsed& a, const Parsed& b)
{
    if (a.resources.size() != b.resources.size() || a.programs != b.programs)
        return false;
    for (std::size_t i = 0; i < a.resources.size(); ++i) {
        if (int(i) == a.programs)
            continue;
        if (a.resources[i].key != b.resources[i].key || a.resources[i].value() != b.resources[i].value())
            return false;
    }
    return true;
}

Edit failure(std::string_view file, std::string why)
{
    Edit e;
    e.outcome = Edit::Outcome::failed;
    e.bytes = std::string(file);
    e.error = std::move(why);
    return e;
}

Edit appendTo(std::string_view file, const Parsed& in, const std::string& programPath, bool gl)
{
    const std::string entry = entryLine(programPath, gl);
    std::string out;
    if (in.programs < 0) {
        // No list yet: one at the end of the file, after an empty line.
        out = std::string(file);
        if (!out.empty() && out.back() != '\n')
            out.push_back('\n');
        if (!out.empty())
            out.push_back('\n');
        out += newFile(programPath, gl);
    } else {
        const Resource& r = in.resources[std::size_t(in.programs)];
        const Line& line = r.line;
        auto lastIsBlank = [&] {
            for (std::size_t i = line.lastPhysical; i < line.rawEnd; ++i)
                if (file[i] != ' ' && file[i] != '\t' && file[i] != '\r')
                    return false;
            return true;
        };
        // Whether the list up to `at` (a file position) ends with an entry's line break.
        auto needsSeparator = [&](std::size_t at) {
            std::size_t k = 0;
            while (k < line.text.size() && line.to[k] <= at)
                ++k;
            // Blanks the value's trimming dropped still count here: a "\n" among them ends
            // the last entry.
            std::size_t e = k;
            while (e > r.valueStart && (line.text[e - 1] == ' ' || line.text[e - 1] == '\t' || line.text[e - 1] == '\r'))
                --e;
            return e > r.valueStart && line.text[e - 1] != '\n';
        };
        std::size_t at;
        std::string insert;
        if (line.physicalLines > 1 && lastIsBlank()) {
            // As XScreenSaver writes the list: the last entry ends in "\n\" and a blank line
            // closes the resource. The new entry goes just before that blank line.
            at = line.lastPhysical;
            insert = (needsSeparator(at) ? "\\n" : "") + endOfEntry(entry);
        } else {
            // The list ends on a line with text: continue that line into a new one.
            at = line.rawEnd;
            if (line.terminated && at > line.rawStart && file[at - 1] == '\r')
                --at;
            insert = (needsSeparator(at) ? " \\n" : "") + std::string("\\\n") + entry + " \\n";
        }
        out = std::string(file.substr(0, at)) + insert + std::string(file.substr(at));
    }

    std::string why;
    const std::optional<Parsed> back = parse(out, &why);
    bool ok = back && back->entries.size() == in.entries.size() + 1 &&
              back->entries.back().entry == ourEntry(programPath, gl);
    for (std::size_t i = 0; ok && i < in.entries.size(); ++i)
        ok = back->entries[i].entry == in.entries[i].entry;
    if (ok && in.programs >= 0)
        ok = sameResourcesOutside(in, *back);
    if (!ok)
        return failure(file, "adding to its list of display modes would have changed other entries");
    Edit e;
    e.outcome = Edit::Outcome::appended;
    e.bytes = std::move(out);
    return e;
}

Edit edit(std::string_view file, const std::string& programPath, bool gl, bool mayAppend)
{
    std::string why;
    if (!pathUsable(programPath, &why))
        return failure(file, why);
    const std::optional<Parsed> in = parse(file, &why);
    if (!in)
        return failure(file, "it cannot be read as XScreenSaver's settings: " + why);

    // Entries running glimfen-saver from another path are pointed at this one, in place.
    struct Change {
        std::size_t from, to;
    };
    std::vector<Change> changes;
    std::vector<std::size_t> changed;
    bool listed = false;
    for (std::size_t k = 0; k < in->entries.size(); ++k) {
        const EntrySpan& e = in->entries[k];
        if (!isOurs(e.entry))
            continue;
        listed = true;
        if (e.entry.program == programPath)
            continue;
        const Line& line = in->resources[std::size_t(in->programs)].line;
        changes.push_back({line.from[e.wordStart], line.to[e.wordEnd - 1]});
        changed.push_back(k);
    }
    if (!listed) {
        if (!mayAppend) {
            Edit e;
            e.outcome = Edit::Outcome::unchanged;
            e.bytes = std::string(file);
            return e;
        }
        return appendTo(file, *in, programPath, gl);
    }
    if (changes.empty()) {
        Edit e;
        e.outcome = Edit::Outcome::unchanged;
        e.bytes = std::string(file);
        return e;
    }
    std::string out(file);
    const std::string word = escaped(shellQuote(programPath));
    for (auto c = changes.rbegin(); c != changes.rend(); ++c)
        out.replace(c->from, c->to - c->from, word);

    const std::optional<Parsed> back = parse(out, &why);
    bool ok = back && back->entries.size() == in->entries.size() && sameResourcesOutside(*in, *back);
    for (std::size_t k = 0; ok && k < in->entries.size(); ++k) {
        const Entry& a = in->entries[k].entry;
        const Entry& b = back->entries[k].entry;
        if (std::find(changed.begin(), changed.end(), k) == changed.end()) {
            ok = a == b;
        } else {
            ok = a.enabled == b.enabled && a.visual == b.visual && a.name == b.name && b.program == programPath &&
                 in->entries[k].options == back->entries[k].options;
        }
    }
    if (!ok)
        return failure(file, "pointing its entry at " + programPath + " would have changed other entries");
    Edit e;
    e.outcome = Edit::Outcome::updated;
    e.bytes = std::move(out);
    return e;
}

std::string describe(int error)
{
    return std::strerror(error);
}

// Whether the file at `path` is still the one `seen` describes (the same device, inode,
// size and modification time), or, with no `seen`, still missing.
bool unchangedSince(const std::string& path, const struct stat* seen)
{
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0)
        return errno == ENOENT && !seen;
    return seen && now.st_dev == seen->st_dev && now.st_ino == seen->st_ino && now.st_size == seen->st_size &&
           now.st_mtim.tv_sec == seen->st_mtim.tv_sec && now.st_mtim.tv_nsec == seen->st_mtim.tv_nsec;
}

// One pass: read, edit, and replace the file unless it changed since it was read
// (result.outcome failed with `changed` set then).
FileEdit editOnce(const std::string& path, const std::string& programPath, bool gl, bool mayAppend,
                  const std::function<void()>& meanwhile, bool* changed)
{
    FileEdit result;
    struct stat st {};
    std::string target = path;
    const auto stillCurrent = [&](const struct stat* seen) {
        return [&meanwhile, &target, seen] {
            if (meanwhile)
                meanwhile();
            return unchangedSince(target, seen);
        };
    };
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            result.error = path + " cannot be read: " + describe(errno);
            return result;
        }
        if (!mayAppend) {
            result.outcome = FileEdit::Outcome::missing;
            return result;
        }
        std::string why;
        if (!pathUsable(programPath, &why)) {
            result.error = why;
            return result;
        }
        const base::AtomicWrite w =
            base::writeAtomically(path, newFile(programPath, gl), 0644, {}, stillCurrent(nullptr));
        if (w.failed == base::AtomicWrite::Stage::stillCurrent) {
            *changed = true;
            return result;
        }
        if (!w) {
            result.error = path + " could not be written: " + describe(w.error);
            return result;
        }
        result.outcome = FileEdit::Outcome::created;
        result.written = path;
        return result;
    }
    if (S_ISLNK(st.st_mode)) {
        // The user's link stays; the file behind it is the one XScreenSaver reads.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) {
            result.error = path + " is a link to a file that cannot be reached: " + describe(errno);
            return result;
        }
        target = real;
        std::free(real);
    }
    const base::BoundedRead r = base::readBounded(target, kMaxFileBytes);
    switch (r.status) {
    case base::BoundedRead::Status::ok:
        break;
    case base::BoundedRead::Status::tooLarge:
        result.error = path + " is too large to be XScreenSaver's settings";
        return result;
    case base::BoundedRead::Status::notRegular:
        result.error = path + " is not a file";
        return result;
    case base::BoundedRead::Status::missing:
    case base::BoundedRead::Status::failed:
        result.error = path + " cannot be read: " + describe(r.error);
        return result;
    }
    const Edit e = edit(r.bytes, programPath, gl, mayAppend);
    switch (e.outcome) {
    case Edit::Outcome::failed:
        result.error = path + " was left as it was: " + e.error;
        return result;
    case Edit::Outcome::unchanged:
        result.outcome = FileEdit::Outcome::unchanged;
        return result;
    case Edit::Outcome::appended:
    case Edit::Outcome::updated:
        break;
    }
    const base::AtomicWrite w = base::writeAtomically(target, e.bytes, r.st.st_mode & 07777, {}, stillCurrent(&r.st));
    if (w.failed == base::AtomicWrite::Stage::stillCurrent) {
        *changed = true;
        return result;
    }
    if (!w) {
        result.error = target + " could not be written: " + describe(w.error);
        return result;
    }
    result.outcome = e.outcome == Edit::Outcome::appended ? FileEdit::Outcome::appended : FileEdit::Outcome::updated;
    result.written = target;
    return result;
}

// XScreenSaver's settings dialog saves the file whenever the user changes something: a
// save between our read and our rename would be lost. The file is checked just before the
// rename; when it changed, the edit is made again on what was saved, once.
FileEdit editFile(const std::string& path, const std::string& programPath, bool gl, bool mayAppend,
                  const std::function<void()>& meanwhile)
{
    for (int attempt = 0;; ++attempt) {
        bool changed = false;
        FileEdit result = editOnce(path, programPath, gl, mayAppend, meanwhile, &changed);
        if (!changed)
            return result;
        if (attempt == 1) {
            result.error = path + " was left as another program saved it: it changed twice while being edited";
            return result;
        }
    }
}

} // namespace

std::optional<Programs> readPrograms(std::string_view file, std::string* why)
{
    const std::optional<Parsed> p = parse(file, why);
    if (!p)
        return std::nullopt;
    Programs out;
    out.found = p->programs >= 0;
    for (const EntrySpan& e : p->entries)
        out.entries.push_back(e.entry);
    return out;
}

std::string commandFor(const std::string& programPath)
{
    return shellQuote(programPath) + " --root";
}

std::string entryLine(const std::string& programPath, bool gl)
{
    // XScreenSaver's layout: the visual after two spaces, the name ending before column
    // 30, the command from column 32.
    std::string out = gl ? "  GL: " : "";
    const std::string name = "\"" + std::string(kEntryName) + "\"";
    const int col = columnsAfter(out, 0);
    if (int(name.size()) + col < 32)
        tabTo(out, col, 32 - int(name.size()) - 2);
    else
        out.push_back(' ');
    out += name + " ";
    tabTo(out, columnsAfter(out, 0), 32);
    return out + escaped(commandFor(programPath));
}

std::string newFile(const std::string& programPath, bool gl)
{
    std::string out = "programs:";
    tabTo(out, columnsAfter(out, 0), 77);
    out += " \\\n";
    return out + endOfEntry(entryLine(programPath, gl)) + "\n";
}

Edit addEntry(std::string_view file, const std::string& programPath, bool gl)
{
    return edit(file, programPath, gl, true);
}

Edit refreshEntries(std::string_view file, const std::string& programPath)
{
    return edit(file, programPath, false, false);
}

FileEdit addToFile(const std::string& path, const std::string& programPath, bool gl,
                   const std::function<void()>& meanwhile)
{
    return editFile(path, programPath, gl, true, meanwhile);
}

FileEdit refreshFile(const std::string& path, const std::string& programPath, const std::function<void()>& meanwhile)
{
    return editFile(path, programPath, false, false, meanwhile);
}

} // namespace glimfen::xscreensaver
