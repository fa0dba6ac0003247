#include "settings/store_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QtGlobal>
#include <QJsonDocument>
#include <QJsonParseError>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/bounded_read.h"

namespace glimfen {

namespace {

// A settings file is a few kilobytes; anything this large is not one of ours and is
// treated like a file that does not parse (kept aside, never read into memory).
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
// A file changed within this time of its last stamp may have been replaced again within
// the file system's timestamp granularity (and a reused inode number with the same size):
// such a file is read again rather than trusted by its stamp.
constexpr std::int64_t kRacyNs = 2'000'000'000;

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

std::string errorText(int err) { return std::strerror(err); }

void logLine(const std::string& line) { qWarning("glimfen settings: %s", line.c_str()); }

// Creates the folder and its missing parents (mode 0700 for the ones made here).
bool makeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = base::folderOf(folder);
    if (parent != folder && !makeFolders(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The exclusive lock held around a read-modify-write of a store file. It sits on a lock
// file beside the store file (the store file itself is replaced by rename, so a lock on
// it would not be seen by a process that opened the new one).
class FileLock {
public:
    explicit FileLock(const std::string& lockPath)
    {
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

std::string lockPathFor(const std::string& path) { return base::folderOf(path) + "/." + base::nameOf(path) + ".lock"; }

std::string tempPrefixFor(const std::string& path) { return base::nameOf(path) + ".tmp-"; }

// Temporary files are made only while the lock is held, so under the lock any that exist
// were left by a writer that died mid-write.
void removeStaleTemps(const std::string& path)
{
    const std::string folder = base::folderOf(path);
    const std::string prefix = tempPrefixFor(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            stale.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& p : stale) {
        struct stat st{};
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(p.c_str());
    }
}

std::string utcStamp()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

} // namespace

StoreFile::StoreFile(std::string path) : m_path(std::move(path)) {}

StoreFile::Stamp StoreFile::stampOf(const struct stat& st)
{
    return Stamp{true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
}

const QJsonObject& StoreFile::content() const
{
    refresh();
    return m_disk;
}

std::optional<QJsonObject> StoreFile::parse(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

void StoreFile::refresh() const
{
    struct stat st{};
    Stamp now;
    if (::stat(m_path.c_str(), &st) == 0)
        now = stampOf(st);
    const bool racy = now.exists && nowNs() - now.mtimeNs < kRacyNs;
    if (m_loaded && now == m_stamp && !racy)
        return;
    load(false);
}

StoreFile::Load StoreFile::load(bool locked) const
{
    // A file replaced while it was being judged is read again (a few times at most).
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Load l = loadOnce(locked);
        if (l != Load::changed)
            return l;
    }
    m_loaded = false;
    return Load::unreadable;
}

StoreFile::Load StoreFile::loadOnce(bool locked) const
{
    using Status = base::BoundedRead::Status;
    const base::BoundedRead read = base::readBounded(m_path, kMaxFileSize);
    if (read.status == Status::missing) {
        m_disk = QJsonObject();
        m_stamp = Stamp{};
        m_loaded = true;
        m_reportedUnreadable = false;
        return Load::ok;
    }
    if (read.status == Status::failed || read.status == Status::notRegular) {
        if (!m_reportedUnreadable)
            logLine(read.status == Status::failed
                        ? "cannot read " + m_path + " (" + errorText(read.error) + "); using what was last read"
                        : m_path + " is not a regular file; using what was last read");
        m_reportedUnreadable = true;
        m_loaded = true;
        m_stamp = Stamp{};
        return Load::unreadable;
    }
    // The stamp is taken before reading: a change made while reading shows as a new stamp.
    const Stamp stamp = stampOf(read.st);
    std::optional<QJsonObject> parsed;
    if (read.status == Status::ok)
        parsed = parse(QByteArray::fromStdString(read.bytes));
    if (parsed) {
        m_reportedUnreadable = false;
        m_disk = std::move(*parsed);
        m_stamp = stamp;
        m_loaded = true;
        return Load::ok;
    }
    return moveAside(stamp, locked);
}

StoreFile::Load StoreFile::moveAside(const Stamp& broken, bool locked) const
{
    // Moving happens under the lock, and only the file that was read is moved: a file
    // another process has put there since is read instead.
    std::optional<FileLock> lock;
    if (!locked)
        lock.emplace(lockPathFor(m_path));
    struct stat st{};
    if (::lstat(m_path.c_str(), &st) != 0 || st.st_dev != broken.dev || st.st_ino != broken.ino ||
        st.st_size != broken.size || nanoseconds(st.st_mtim) != broken.mtimeNs)
        return Load::changed;
    int err = 0;
    std::string target;
    if (lock && !lock->held()) {
        err = lock->error();
    } else {
        const std::string base = m_path + ".broken-" + utcStamp();
        target = base;
        for (int n = 2; n < 1000; ++n) {
            if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
                err = 0;
                break;
            }
            err = errno;
            if (err != EEXIST)
                break;
            target = base + "-" + std::to_string(n);
        }
    }
    if (err != 0) {
        // Keep the file where it is and never write over it; reads see an empty store.
        if (!m_reportedUnreadable)
            logLine(m_path + " does not parse and could not be moved aside (" + errorText(err) +
                    "); using defaults and leaving it untouched");
        m_reportedUnreadable = true;
        m_disk = QJsonObject();
        m_stamp = broken;
        m_loaded = true;
        return Load::unreadable;
    }
    logLine(m_path + " does not parse; kept it as " + target + " and started from defaults");
    m_disk = QJsonObject();
    m_stamp = Stamp{};
    m_loaded = true;
    return Load::ok;
}

bool StoreFile::write(const Changes& changes)
{
    if (changes.empty())
        return true;
    const std::string folder = base::folderOf(m_path);
    if (!makeFolders(folder)) {
        logLine("cannot create the folder " + folder + " (" + errorText(errno) + "); settings not saved");
        return false;
    }
    const FileLock lock(lockPathFor(m_path));
    if (!lock.held()) {
        logLine("cannot lock " + lockPathFor(m_path) + " (" + errorText(lock.error()) + "); settings not saved");
        return false;
    }
    removeStaleTemps(m_path);
    // Read the file again under the lock: another process may have written keys since.
    if (load(true) != Load::ok) {
        logLine("settings not saved: " + m_path + " could not be read and is left as it is");
        return false;
    }
    QJsonObject merged = m_disk;
    for (const auto& [key, value] : changes) {
        if (value)
            merged.insert(QString::fromStdString(key), *value);
        else
            merged.remove(QString::fromStdString(key));
    }
    if (!writeFile(merged))
        return false;
    m_disk = std::move(merged);
    return true;
}

bool StoreFile::writeFile(const QJsonObject& content)
{
    const QByteArray bytes = QJsonDocument(content).toJson(QJsonDocument::Indented);
    const base::AtomicWrite w = base::writeAtomically(
        m_path, std::string_view(bytes.constData(), std::size_t(bytes.size())), 0600, tempPrefixFor(m_path));
    if (!w) {
        if (w.failed == base::AtomicWrite::Stage::createTemp)
            logLine("cannot create a file in " + base::folderOf(m_path) + " (" + errorText(w.error) +
                    "); settings not saved");
        else
            logLine("cannot write " + m_path + " (" + errorText(w.error) + "); settings not saved");
        return false;
    }
    m_stamp = stampOf(w.written);
    m_loaded = true;
    return true;
}

} // namespace glimfen
