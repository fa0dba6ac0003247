#include "app/saver_install/saver_installer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "settings/prefs.h"

Q_LOGGING_CATEGORY(glimfenInstaller, "glimfen.installer", QtInfoMsg)

namespace glimfen {

namespace {

namespace fs = std::filesystem;

// What a saver folder holds; glimfen-saver and VERSION must be there. Nothing else in the
// folder is copied (the build tree keeps its build files beside them).
constexpr const char* kProgram = "glimfen-saver";
constexpr const char* kVersion = "VERSION";
constexpr const char* kResources = "resources";
// VERSION holds one short line.
constexpr std::size_t kMaxVersionBytes = 4096;

std::string home()
{
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string errorText(int error)
{
    return std::strerror(error);
}

// The VERSION text without the line break around it; absent when it cannot be read.
std::optional<std::string> versionOf(const std::string& folder)
{
    base::BoundedRead r = base::readBounded(folder + "/" + kVersion, kMaxVersionBytes);
    if (r.status != base::BoundedRead::Status::ok)
        return std::nullopt;
    std::string& t = r.bytes;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!t.empty() && blank(t.back()))
        t.pop_back();
    std::size_t s = 0;
    while (s < t.size() && blank(t[s]))
        ++s;
    return t.substr(s);
}

void syncFolder(const std::string& folder)
{
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies one file's bytes and permission bits into a new file (never one that exists),
// flushed to disk. `shown` names it in a message.
bool copyFile(const std::string& from, const std::string& to, const std::string& shown, std::string* why)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *why = shown + " cannot be read: " + errorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = shown + " is not a file";
        ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        *why = shown + " cannot be written: " + errorText(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            error = errno;
            *why = shown + " cannot be read: " + errorText(error);
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                ok = false;
                error = errno;
                break;
            }
            done += w;
        }
        if (!ok) {
            *why = shown + " could not be copied: " + errorText(error);
            break;
        }
    }
    if (ok && (::fchmod(out, st.st_mode & 0777) != 0 || ::fsync(out) != 0)) {
        ok = false;
        *why = shown + " could not be copied: " + errorText(errno);
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        *why = shown + " could not be copied: " + errorText(errno);
    }
    return ok;
}

// Copies a folder's files and folders (links in it are followed: the folder is ours).
bool copyTree(const std::string& from, const std::string& to, const std::string& shown, std::string* why)
{
    if (::mkdir(to.c_str(), 0755) != 0) {
        *why = shown + " cannot be made: " + errorText(errno);
        return false;
    }
    DIR* dir = ::opendir(from.c_str());
    if (!dir) {
        *why = shown + " cannot be read: " + errorText(errno);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                ok = false;
                *why = shown + " cannot be read: " + errorText(errno);
            }
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string source = from + "/" + name, target = to + "/" + name, label = shown + "/" + name;
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0) {
            ok = false;
            *why = label + " cannot be read: " + errorText(errno);
        } else if (S_ISDIR(st.st_mode)) {
            ok = copyTree(source, target, label, why);
        } else if (S_ISREG(st.st_mode)) {
            ok = copyFile(source, target, label, why);
        } else {
            ok = false;
            *why = label + " is neither a file nor a folder";
        }
    }
    ::closedir(dir);
    return ok;
}

void removeTree(const std::string& path)
{
    // remove_all removes links themselves, never what they point to.
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        qCWarning(glimfenInstaller, "could not remove %s: %s", path.c_str(), ec.message().c_str());
}

// Puts the finished folder `fresh` at `installed`: swapped with an old folder in one
// step where the file system can, else in two renames with the old one put back on
// failure. What stood there (a folder, a file, a link) is gone afterwards.
bool moveIntoPlace(const std::string& fresh, const std::string& installed, std::string* why)
{
    struct stat st {};
    if (::lstat(installed.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            *why = installed + " cannot be examined: " + errorText(errno);
            return false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        // A link (never followed) or a file: nothing that works stands there.
        if (::unlink(installed.c_str()) != 0) {
            *why = installed + " cannot be removed: " + errorText(errno);
            return false;
        }
    } else {
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) {
            removeTree(fresh); // now the old copy
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            *why = "the new copy cannot be put in place: " + errorText(errno);
            return false;
        }
        const std::string old = fresh + ".old";
        if (::rename(installed.c_str(), old.c_str()) != 0) {
            *why = "the old copy cannot be moved aside: " + errorText(errno);
            return false;
        }
        if (::rename(fresh.c_str(), installed.c_str()) != 0) {
            *why = "the new copy cannot be put in place: " + errorText(errno);
            ::rename(old.c_str(), installed.c_str());
            return false;
        }
        removeTree(old);
        return true;
    }
    if (::rename(fresh.c_str(), installed.c_str()) != 0) {
        *why = "the new copy cannot be put in place: " + errorText(errno);
        return false;
    }
    return true;
}

// The install folder's parent, locked while a copy is made or leftovers are removed, so
// that two sessions of one user never remove each other's copy in the making. Without a
// folder there is nothing to lock (and nothing to remove).
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// The names copyIn gives a copy in the making (".saver-new-XXXXXX") and an old copy set
// aside (the same with ".old"), beside the install folder.
std::string leftoverPrefix(const std::string& installed)
{
    std::string prefix = ".";
    prefix += fs::path(installed).filename().string();
    prefix += "-new-";
    return prefix;
}

// Removes what a copy stopped half-way (the program killed, the machine off) left beside
// the install folder. The caller holds the FolderLock.
void removeLeftovers(const std::string& installed)
{
    const std::string parent = fs::path(installed).parent_path().string();
    const std::string prefix = leftoverPrefix(installed);
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(parent.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string_view(e->d_name).starts_with(prefix))
                found.push_back(parent + "/" + e->d_name);
        ::closedir(dir);
    }
    for (const std::string& path : found) {
        qCInfo(glimfenInstaller, "removing %s, left by a copy that did not finish", path.c_str());
        removeTree(path);
    }
}

std::string stateHome()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return xdg;
    return home() + "/.local/state";
}

// The note says which list we wrote our entry into, and the entry.
std::string noteFor(const SaverPlaces& places, bool gl)
{
    return "list=" + places.list + "\nentry=" + xscreensaver::entryLine(places.installedProgram(), gl) + "\n";
}

bool listedBefore(const SaverPlaces& places)
{
    const base::BoundedRead r = base::readBounded(places.listNote, 64 * 1024);
    return r.status == base::BoundedRead::Status::ok &&
           (r.bytes.starts_with("list=" + places.list + "\n") ||
            r.bytes.find("\nlist=" + places.list + "\n") != std::string::npos);
}

// Keeps the note once the list holds our entry (added now or before).
void noteListed(const SaverPlaces& places, const xscreensaver::FileEdit& list, bool gl)
{
    using Outcome = xscreensaver::FileEdit::Outcome;
    if (places.listNote.empty() || list.outcome == Outcome::failed || list.outcome == Outcome::missing)
        return;
    std::error_code ec;
    fs::create_directories(fs::path(places.listNote).parent_path(), ec);
    const base::AtomicWrite w = base::writeAtomically(places.listNote, noteFor(places, gl), 0600);
    if (!w)
        qCWarning(glimfenInstaller, "%s could not be written: %s", places.listNote.c_str(), errorText(w.error).c_str());
}

std::vector<std::string> pathFolders()
{
    std::vector<std::string> out;
    const char* p = std::getenv("PATH");
    std::string path = p ? p : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t colon = std::min(path.find(':', start), path.size());
        const std::string dir = path.substr(start, colon - start);
        if (!dir.empty())
            out.push_back(dir);
        start = colon + 1;
    }
    return out;
}

} // namespace

std::string SaverPlaces::findBundled(const std::string& programFolder)
{
    // GLIMFEN_SAVER_FROM_BIN: the saver folder relative to the installed programs' folder.
    for (const std::string& candidate : {programFolder + "/../saver", programFolder + "/" + GLIMFEN_SAVER_FROM_BIN}) {
        if (isExecutableFile(candidate + "/" + kProgram) && isRegularFile(candidate + "/" + kVersion)) {
            std::error_code ec;
            const fs::path clean = fs::weakly_canonical(candidate, ec);
            return ec ? candidate : clean.string();
        }
    }
    return {};
}

SaverPlaces SaverPlaces::current()
{
    SaverPlaces p;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        p.bundled = findBundled(exe.parent_path().string());
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        data = xdg;
    else
        data = home() + "/.local/share";
    p.installed = data + "/glimfen-desktop/saver";
    p.list = home() + "/.xscreensaver";
    p.path = pathFolders();
    // Debian's and other distributions' folders for display modes (XScreenSaver adds its
    // own to the search path of the programs it starts).
    p.hackFolders = {"/usr/libexec/xscreensaver", "/usr/lib/xscreensaver", "/usr/local/libexec/xscreensaver",
                     "/usr/lib64/xscreensaver"};
    p.listNote = stateHome() + "/glimfen-desktop/xscreensaver-entry";
    return p;
}

XScreenSaver XScreenSaver::find(const SaverPlaces& places)
{
    XScreenSaver x;
    std::string demo;
    for (const std::string& dir : places.path) {
        if (x.settings.empty() && isExecutableFile(dir + "/xscreensaver-settings"))
            x.settings = dir + "/xscreensaver-settings";
        if (demo.empty() && isExecutableFile(dir + "/xscreensaver-demo"))
            demo = dir + "/xscreensaver-demo";
    }
    if (!x.settings.empty()) {
        x.major = 6;
    } else if (!demo.empty()) {
        x.major = 5;
        x.settings = demo;
    }
    for (const auto* folders : {&places.path, &places.hackFolders})
        for (const std::string& dir : *folders)
            x.glHelper = x.glHelper || isExecutableFile(dir + "/xscreensaver-gl-visual");
    return x;
}

SaverInstaller::Copy SaverInstaller::copyIn(const SaverPlaces& places)
{
    Copy result;
    if (places.bundled.empty()) {
        result.error = "This program came without its screen saver.";
        return result;
    }
    const fs::path installed(places.installed);
    const std::string parent = installed.parent_path().string();
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        result.error = "The folder " + parent + " cannot be made: " + ec.message() + ".";
        return result;
    }
    const FolderLock lock(parent);
    removeLeftovers(places.installed);
    // The new copy is made beside the old one, under a name of its own.
    std::string fresh = parent + "/" + leftoverPrefix(places.installed) + "XXXXXX";
    if (!::mkdtemp(fresh.data())) {
        result.error = "No new folder can be made in " + parent + ": " + errorText(errno) + ".";
        return result;
    }
    std::string why;
    // mkdtemp makes it for the owner only; the copy is as readable as the program's own.
    bool ok = ::chmod(fresh.c_str(), 0755) == 0;
    if (!ok)
        why = fresh + " cannot be used: " + errorText(errno);
    // The copy: the program, VERSION and the resources folder, if there is one.
    for (const char* name : {kProgram, kVersion}) {
        if (ok)
            ok = copyFile(places.bundled + "/" + name, fresh + "/" + name, name, &why);
    }
    struct stat st {};
    if (ok && ::stat((places.bundled + "/" + kResources).c_str(), &st) == 0)
        ok = copyTree(places.bundled + "/" + kResources, fresh + "/" + kResources, kResources, &why);
    if (ok)
        syncFolder(fresh);
    if (ok)
        ok = moveIntoPlace(fresh, places.installed, &why);
    if (!ok) {
        removeTree(fresh);
        result.error = "The screen saver could not be copied to " + places.installed + ": " + why + ".";
        qCWarning(glimfenInstaller, "%s", result.error.c_str());
        return result;
    }
    syncFolder(parent);
    qCInfo(glimfenInstaller, "screen saver copied to %s", places.installed.c_str());
    result.ok = true;
    return result;
}

bool SaverInstaller::isOutOfDate(const SaverPlaces& places)
{
    if (places.bundled.empty())
        return true;
    const std::optional<std::string> bundled = versionOf(places.bundled);
    const std::optional<std::string> installed = versionOf(places.installed);
    return !bundled || !installed || *bundled != *installed;
}

SaverInstaller::Synced SaverInstaller::sync(const SaverPlaces& places, Prefs& prefs)
{
    if (!prefs.saverWanted())
        return Synced::notWanted;
    {
        const FolderLock lock(fs::path(places.installed).parent_path().string());
        removeLeftovers(places.installed);
    }
    Synced result = Synced::upToDate;
    struct stat st {};
    // A copy whose program is gone or cannot run is damaged, whatever VERSION says.
    const bool present = ::lstat(places.installed.c_str(), &st) == 0;
    if (!present || isOutOfDate(places) || !isExecutableFile(places.installedProgram()))
        result = copyIn(places).ok ? Synced::copied : Synced::failed;
    if (result != Synced::failed) {
        using Outcome = xscreensaver::FileEdit::Outcome;
        // XScreenSaver installed after the saver: listed now, once.
        const XScreenSaver xss = XScreenSaver::find(places);
        const bool add = xss.installed() && !listedBefore(places);
        const xscreensaver::FileEdit list = add ? xscreensaver::addToFile(places.list, places.installedProgram(), xss.glHelper)
                                                : xscreensaver::refreshFile(places.list, places.installedProgram());
        if (list.outcome == Outcome::failed)
            qCWarning(glimfenInstaller, "%s", list.error.c_str());
        else if (list.outcome == Outcome::updated)
            qCInfo(glimfenInstaller, "%s now runs %s", places.list.c_str(), places.installedProgram().c_str());
        else if (list.outcome == Outcome::appended || list.outcome == Outcome::created)
            qCInfo(glimfenInstaller, "the screen saver is now listed in %s", places.list.c_str());
        if (add)
            noteListed(places, list, xss.glHelper);
    }
    return result;
}

void SaverInstaller::sync()
{
    sync(SaverPlaces::current(), Prefs::shared());
}

SaverInstall SaverInstaller::install(const SaverPlaces& places, Prefs& prefs)
{
    SaverInstall result;
    prefs.setSaverWanted(true);
    prefs.defaults().flush();
    const Copy copy = copyIn(places);
    if (!copy.ok) {
        result.copyError = copy.error;
        return result;
    }
    result.copied = true;
    result.xscreensaver = XScreenSaver::find(places);
    if (result.xscreensaver.installed()) {
        result.list = xscreensaver::addToFile(places.list, places.installedProgram(), result.xscreensaver.glHelper);
        if (result.list.outcome == xscreensaver::FileEdit::Outcome::failed)
            qCWarning(glimfenInstaller, "%s", result.list.error.c_str());
        noteListed(places, result.list, result.xscreensaver.glHelper);
    }
    return result;
}

} // namespace glimfen
