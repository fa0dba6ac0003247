#include "settings/store_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>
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
// A file that does not parse and was changed less than this ago may be half written (an
// editor saving through a link truncates the file, then writes it): it is read once more
// after a short wait before it counts as broken.
constexpr std::int64_t kYoungNs = 1'000'000'000;
constexpr auto kSettleWait = std::chrono::milliseconds(150);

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
// it would not be seen by a process that opened the new one). The wait for it is bounded:
// a process that holds it and is stopped or stuck must not freeze ours.
class FileLock {
public:
    FileLock(const std::string& lockPath, int waitMs)
    {
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        std::chrono::milliseconds pause(1);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno == EINTR)
                continue;
            const int err = errno;
            const Clock::time_point now = Clock::now();
            if (err != EWOULDBLOCK || now >= deadline) {
                m_error = err;
                m_timedOut = err == EWOULDBLOCK;
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            // Short pauses first (a writer holds the lock for a few milliseconds), then
            // at most 50 ms between tries.
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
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
    // Another process held the lock for the whole wait.
    bool timedOut() const { return m_timedOut; }
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_timedOut = false;
};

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


StoreFile::StoreFile(std::string path, Access access) : m_path(std::move(path)), m_access(access) {}

StoreFile::Stamp StoreFile::stampOf(const struct stat& st)
{
    return Stamp{true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
}

std::string StoreFile::lockPathFor(const std::string& realPath)
{
    return base::folderOf(realPath) + "/." + base::nameOf(realPath) + ".lock";
}

const QJsonObject& StoreFile::content() const
{
    if (m_access == Access::readWrite)
        refresh();
    return m_disk;
}

void StoreFile::adopt(QJsonObject content)
{
    m_disk = std::move(content);
    m_loaded = true;
}

std::optional<QJsonObject> StoreFile::parse(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QJsonObject StoreFile::recover(const QByteArray& bytes)
{
    if (std::optional<QJsonObject> whole = parse(bytes))
        return std::move(*whole);
    QJsonObject out;
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    // One member's text, read as an object of its own; kept when it parses.
    const auto take = [&](qsizetype from, qsizetype to) {
        while (from < to && (p[from] == ' ' || p[from] == '\t' || p[from] == '\n' || p[from] == '\r'))
            ++from;
        if (from >= to)
            return;
        QByteArray text;
        text.reserve(to - from + 2);
        text.append('{').append(p + from, to - from).append('}');
        if (const std::optional<QJsonObject> one = parse(text))
            for (auto it = one->begin(); it != one->end(); ++it)
                out.insert(it.key(), it.value());
    };

    qsizetype i = 0;
    if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        i = 3;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\n' || p[i] == '\r'))
        ++i;
    if (i >= n || p[i] != '{')
        return out; // not an object at all: nothing to recover
    qsizetype start = ++i;
    int depth = 0;
    bool inString = false;
    for (; i < n; ++i) {
        const char c = p[i];
        if (inString) {
            if (c == '\\' && i + 1 < n && p[i + 1] != '\n') {
                ++i;
            } else if (c == '"') {
                inString = false;
            } else if (c == '\n') {
                // A string left open runs to the end of its line at most (files are
                // written one member a line): at the top level, so does its member.
                inString = false;
                if (depth == 0) {
                    take(start, i);
                    start = i + 1;
                }
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case ']':
            if (depth > 0)
                --depth;
            break;
        case '}':
            if (depth > 0) {
                --depth;
            } else {
                // The end of the object, or a stray brace: what follows is read on.
                take(start, i);
                start = i + 1;
            }
            break;
        case ',':
            if (depth == 0) {
                take(start, i);
                start = i + 1;
            }
            break;
        default:
            break;
        }
    }
    take(start, n); // a file cut short: its last member as far as it goes
    return out;
}

void StoreFile::reportOnce(const std::string& line) const
{
    if (!m_reportedUnreadable)
        logLine(line);
    m_reportedUnreadable = true;
}

std::string StoreFile::target() const
{
    struct stat st{};
    if (::lstat(m_path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return m_path;
    char* real = ::realpath(m_path.c_str(), nullptr);
    if (!real) {
        reportOnce(m_path + " is a link that leads nowhere (" + errorText(errno) +
                   "); the settings start empty and nothing is saved");
        return {};
    }
    std::string resolved = real;
    std::free(real);
    return resolved;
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
    const std::string file = target();
    if (file.empty()) {
        m_loaded = true;
        m_stamp = Stamp{};
        return;
    }
    load(file, false);
}

StoreFile::Load StoreFile::load(const std::string& file, bool locked) const
{
    // A file replaced while it was being judged is read again (a few times at most).
    bool waited = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Load l = loadOnce(file, locked, waited);
        if (l != Load::changed)
            return l;
    }
    m_loaded = false;
    return Load::unreadable;
}

StoreFile::Load StoreFile::loadOnce(const std::string& file, bool locked, bool& waited) const
{
    using Status = base::BoundedRead::Status;
    const base::BoundedRead read = base::readBounded(file, kMaxFileSize);
    if (read.status == Status::missing) {
        m_disk = QJsonObject();
        m_stamp = Stamp{};
        m_loaded = true;
        m_reportedUnreadable = false;
        return Load::ok;
    }
    if (read.status == Status::failed || read.status == Status::notRegular) {
        reportOnce(read.status == Status::failed
                       ? "cannot read " + file + " (" + errorText(read.error) +
                             "); using what was last read and saving nothing until it can be read"
                       : file + " is not a regular file; using what was last read and saving nothing");
        m_loaded = true;
        m_stamp = Stamp{};
        return Load::unreadable;
    }
    // The stamp is taken before reading: a change made while reading shows as a new stamp.
    const Stamp stamp = stampOf(read.st);
    std::optional<QJsonObject> parsed;
    QByteArray bytes;
    if (read.status == Status::ok) {
        bytes = QByteArray::fromStdString(read.bytes);
        parsed = parse(bytes);
    }
    if (parsed) {
        m_reportedUnreadable = false;
        m_disk = std::move(*parsed);
        m_stamp = stamp;
        m_loaded = true;
        return Load::ok;
    }
    if (!waited && nowNs() - stamp.mtimeNs < kYoungNs) {
        waited = true;
        std::this_thread::sleep_for(kSettleWait);
        return Load::changed;
    }
    return moveAside(file, stamp, recover(bytes), file != m_path, locked);
}

StoreFile::Load StoreFile::moveAside(const std::string& file, const Stamp& broken, const QJsonObject& recovered,
                                     bool linked, bool locked) const
{
    // Moving happens under the lock, and only the file that was read is moved: a file
    // another process has put there since is read instead.
    std::optional<FileLock> lock;
    if (!locked)
        lock.emplace(lockPathFor(file), lockWaitMs);
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || st.st_dev != broken.dev || st.st_ino != broken.ino ||
        st.st_size != broken.size || nanoseconds(st.st_mtim) != broken.mtimeNs)
        return Load::changed;
    const std::string keys = std::to_string(recovered.size()) + (recovered.size() == 1 ? " key" : " keys");
    int err = 0;
    std::string kept;
    if (lock && !lock->held()) {
        err = lock->error();
    } else {
        const std::string base = file + ".broken-" + utcStamp();
        kept = base;
        for (int n = 2; n < 1000; ++n) {
            if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
                err = 0;
                break;
            }
            err = errno;
            if (err != EEXIST)
                break;
            kept = base + "-" + std::to_string(n);
        }
    }
    if (err != 0) {
        // Keep the file where it is and never write over it; reads see what it still holds.
        reportOnce(file + " does not parse and could not be moved aside (" + errorText(err) + "); using the " + keys +
                   " that could be read from it and leaving it untouched");
        m_disk = recovered;
        m_stamp = broken;
        m_loaded = true;
        return Load::unreadable;
    }
    m_disk = recovered;
    m_stamp = Stamp{};
    m_loaded = true;
    m_reportedUnreadable = false;
    // What could be read goes back in the file's place (also when nothing could, where a
    // link leads to it: the link keeps leading to a file).
    if (!recovered.isEmpty() || linked)
        writeFile(file, recovered);
    logLine(file + " does not parse; kept it as " + kept + " and recovered " + keys + " from it");
    return Load::ok;
}

bool StoreFile::write(const Changes& changes, int waitMs)
{
    if (changes.empty())
        return true;
    if (m_access == Access::readOnly) {
        if (!m_reportedBusy)
            logLine(m_path + " is only read here; settings not saved");
        m_reportedBusy = true;
        return false;
    }
    const std::string file = target();
    if (file.empty())
        return false; // a link that leads nowhere: reported once, nothing is written
    // Something other than a file at the name (a folder, pipe or device, or a link to
    // one): no lock file or temporary file is made for it.
    if (struct stat st{}; ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reportOnce(file + " is not a regular file; using what was last read and saving nothing");
        return false;
    }
    const std::string folder = base::folderOf(file);
    if (!makeFolders(folder)) {
        failed("cannot create the folder " + folder + " (" + errorText(errno) + "); the settings are kept for the next try");
        return false;
    }
    const FileLock lock(lockPathFor(file), waitMs);
    if (!lock.held()) {
        if (lock.timedOut()) {
            // Once per stretch of time-outs; the caller keeps the changes for its next flush.
            if (!m_reportedBusy)
                logLine("another process has held the lock " + lockPathFor(file) + " for more than " +
                        (waitMs >= 1000 ? std::to_string(waitMs / 1000) + " s" : std::to_string(waitMs) + " ms") +
                        "; the settings are kept and written on the next try");
            m_reportedBusy = true;
        } else {
            failed("cannot lock " + lockPathFor(file) + " (" + errorText(lock.error()) +
                   "); the settings are kept for the next try");
        }
        return false;
    }
    m_reportedBusy = false;
    removeStaleTemps(file);
    // Read the file again under the lock: another process may have written keys since.
    // A file that cannot be read was reported when it was read; nothing is written.
    if (load(file, true) != Load::ok)
        return false;
    QJsonObject merged = m_disk;
    for (const auto& [key, value] : changes) {
        if (value)
            merged.insert(QString::fromStdString(key), *value);
        else
            merged.remove(QString::fromStdString(key));
    }
    if (!writeFile(file, merged))
        return false;
    m_disk = std::move(merged);
    m_lastFailure.clear();
    return true;
}

void StoreFile::failed(const std::string& line) const
{
    // A write that keeps failing is tried again and again; its reason is logged once.
    if (line != m_lastFailure)
        logLine(line);
    m_lastFailure = line;
}

bool StoreFile::writeFile(const std::string& file, const QJsonObject& content) const
{
    const QByteArray bytes = QJsonDocument(content).toJson(QJsonDocument::Indented);
    const base::AtomicWrite w = base::writeAtomically(
        file, std::string_view(bytes.constData(), std::size_t(bytes.size())), 0600, tempPrefixFor(file));
    if (!w) {
        if (w.failed == base::AtomicWrite::Stage::createTemp)
            failed("cannot create a file in " + base::folderOf(file) + " (" + errorText(w.error) +
                   "); the settings are kept for the next try");
        else
            failed("cannot write " + file + " (" + errorText(w.error) + "); the settings are kept for the next try");
        return false;
    }
    m_stamp = stampOf(w.written);
    m_loaded = true;
    return true;
}

std::optional<QJsonObject> StoreReader::readIfChanged()
{
    using Status = base::BoundedRead::Status;
    struct stat st{};
    const StoreFile::Stamp now = ::stat(m_path.c_str(), &st) == 0 ? StoreFile::stampOf(st) : StoreFile::Stamp{};
    // An unchanged stamp is trusted unless the last reading was taken so soon after a
    // change that another one may share its stamp; then the bytes tell.
    if (m_read && now == m_stamp && !m_racy)
        return std::nullopt;
    const bool first = !m_read;
    m_read = true;
    m_racy = false;
    const base::BoundedRead read = base::readBounded(m_path, kMaxFileSize);
    if (read.status == Status::missing) {
        const bool changed = first || m_hash != 0;
        m_stamp = StoreFile::Stamp{};
        m_hash = 0; // an absent file reads as an empty one
        m_reported = false;
        return changed ? std::optional<QJsonObject>(QJsonObject()) : std::nullopt;
    }
    if (read.status != Status::ok) {
        if (!m_reported)
            logLine(read.status == Status::tooLarge     ? m_path + " is too large to be a settings file; using what was last read"
                    : read.status == Status::notRegular ? m_path + " is not a regular file; using what was last read"
                                                        : "cannot read " + m_path + " (" + errorText(read.error) +
                                                              "); using what was last read");
        m_reported = true;
        m_stamp = now;
        return first ? std::optional<QJsonObject>(QJsonObject()) : std::nullopt;
    }
    const StoreFile::Stamp stamp = StoreFile::stampOf(read.st);
    const std::size_t hash = std::hash<std::string_view>{}(read.bytes) | 1; // never 0, the absent file's
    m_stamp = stamp;
    m_racy = nowNs() - stamp.mtimeNs < kRacyNs;
    if (!first && hash == m_hash)
        return std::nullopt;
    m_hash = hash;
    ++m_parses;
    const QByteArray bytes = QByteArray::fromRawData(read.bytes.data(), qsizetype(read.bytes.size()));
    if (std::optional<QJsonObject> parsed = StoreFile::parse(bytes)) {
        m_reported = false;
        return parsed;
    }
    QJsonObject recovered = StoreFile::recover(bytes);
    if (!m_reported)
        logLine(m_path + " does not parse; using the " + std::to_string(recovered.size()) +
                (recovered.size() == 1 ? " key" : " keys") + " that could be read from it and leaving it as it is");
    m_reported = true;
    return recovered;
}

} // namespace glimfen
