#include "settings/defaults_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimfen {

namespace {

// A settings file is a few kilobytes; anything this large is not one of ours and is
// treated like a file that does not parse (kept aside, never read into memory).
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
// A file changed within this time of its last stamp may have been replaced again within
// the file system's timestamp granularity (and a reused inode number with the same size):
// such a file is read again rather than trusted by its stamp.
constexpr std::int64_t kRacyNs = 2'000'000'000;

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::vector<DefaultsStore*>& registry()
{
    static std::vector<DefaultsStore*> stores;
    return stores;
}

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const char* p, std::size_t n)
{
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

std::string lockPathFor(const std::string& path) { return folderOf(path) + "/." + baseOf(path) + ".lock"; }

std::string tempPrefixFor(const std::string& path) { return baseOf(path) + ".tmp-"; }

// Temporary files are made only while the lock is held, so under the lock any that exist
// were left by a writer that died mid-write.
void removeStaleTemps(const std::string& path)
{
    const std::string folder = folderOf(path);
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

bool isIntegerStorage(const QJsonValue& v) { return v.toVariant().typeId() == QMetaType::LongLong; }

std::optional<double> finiteNumber(const std::string& text)
{
    double d = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+')
        ++b;
    const auto r = std::from_chars(b, e, d);
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

std::string DefaultsStore::folder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/glimfen-desktop";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return home + "/.config/glimfen-desktop";
}

const char* DefaultsStore::fileName(Domain domain)
{
    return domain == Domain::saver ? "saver.json" : "desktop.json";
}

DefaultsStore& DefaultsStore::shared(Domain domain)
{
    static const auto make = [](Domain d) {
        auto store = std::make_unique<DefaultsStore>(folder() + "/" + fileName(d));
        // A slider being dragged writes many values a second; gather them briefly.
        store->setWriteDelay(std::chrono::milliseconds(250));
        return store;
    };
    if (domain == Domain::saver) {
        static const std::unique_ptr<DefaultsStore> saver = make(Domain::saver);
        return *saver;
    }
    static const std::unique_ptr<DefaultsStore> desktop = make(Domain::desktop);
    return *desktop;
}

DefaultsStore::DefaultsStore(std::string path) : m_path(std::move(path))
{
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

DefaultsStore::~DefaultsStore()
{
    {
        std::lock_guard lock(registryMutex());
        auto& r = registry();
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
    }
    flush();
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
}

void DefaultsStore::flushAll()
{
    std::vector<DefaultsStore*> stores;
    {
        std::lock_guard lock(registryMutex());
        stores = registry();
    }
    for (DefaultsStore* s : stores)
        s->flush();
}

std::optional<QJsonObject> DefaultsStore::parse(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

void DefaultsStore::refresh() const
{
    struct stat st{};
    Stamp now;
    if (::stat(m_path.c_str(), &st) == 0)
        now = Stamp{true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
    const bool racy = now.exists && nowNs() - now.mtimeNs < kRacyNs;
    if (m_loaded && now == m_stamp && !racy)
        return;
    load(false);
}

DefaultsStore::Load DefaultsStore::load(bool locked) const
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

DefaultsStore::Load DefaultsStore::loadOnce(bool locked) const
{
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            m_disk = QJsonObject();
            m_stamp = Stamp{};
            m_loaded = true;
            m_reportedUnreadable = false;
            return Load::ok;
        }
        if (!m_reportedUnreadable)
            logLine("cannot read " + m_path + " (" + errorText(errno) + "); using what was last read");
        m_reportedUnreadable = true;
        m_loaded = true;
        m_stamp = Stamp{};
        return Load::unreadable;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!m_reportedUnreadable)
            logLine(m_path + " is not a regular file; using what was last read");
        m_reportedUnreadable = true;
        m_loaded = true;
        m_stamp = Stamp{};
        return Load::unreadable;
    }
    // The stamp is taken before reading: a change made while reading shows as a new stamp.
    const Stamp stamp{true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
    QByteArray bytes;
    bool tooLarge = st.st_size > kMaxFileSize;
    bool readFailed = false;
    if (!tooLarge) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                readFailed = true;
                break;
            }
            if (n == 0)
                break;
            bytes.append(buf, n);
            if (bytes.size() > kMaxFileSize) {
                tooLarge = true;
                break;
            }
        }
    }
    const int readErrno = errno;
    ::close(fd);
    if (readFailed) {
        if (!m_reportedUnreadable)
            logLine("cannot read " + m_path + " (" + errorText(readErrno) + "); using what was last read");
        m_reportedUnreadable = true;
        m_loaded = true;
        m_stamp = Stamp{};
        return Load::unreadable;
    }
    std::optional<QJsonObject> parsed;
    if (!tooLarge)
        parsed = parse(bytes);
    if (parsed) {
        m_reportedUnreadable = false;
        m_disk = std::move(*parsed);
        m_stamp = stamp;
        m_loaded = true;
        return Load::ok;
    }
    return moveAside(stamp, locked);
}

DefaultsStore::Load DefaultsStore::moveAside(const Stamp& broken, bool locked) const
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

const QJsonObject& DefaultsStore::current() const
{
    refresh();
    if (m_pending.empty())
        return m_disk;
    m_view = m_disk;
    for (const auto& [key, value] : m_pending) {
        if (value)
            m_view.insert(QString::fromStdString(key), *value);
        else
            m_view.remove(QString::fromStdString(key));
    }
    return m_view;
}

std::optional<QJsonValue> DefaultsStore::object(const std::string& key) const
{
    const QJsonObject& all = current();
    const auto it = all.constFind(QString::fromStdString(key));
    if (it == all.constEnd())
        return std::nullopt;
    return it.value();
}

QJsonObject DefaultsStore::all() const { return current(); }

std::optional<std::string> DefaultsStore::text(const std::string& key) const
{
    const auto v = object(key);
    if (!v || !v->isString())
        return std::nullopt;
    return v->toString().toStdString();
}

std::optional<double> DefaultsStore::number(const std::string& key) const
{
    const auto v = object(key);
    if (!v || !v->isDouble())
        return std::nullopt;
    if (!isIntegerStorage(*v))
        return v->toDouble();
    const qint64 i = v->toInteger();
    const double d = double(i);
    // 2^63 itself is out of range for the way back.
    if (d >= 9223372036854775808.0 || std::int64_t(d) != i)
        return std::nullopt;
    return d;
}

std::optional<std::int64_t> DefaultsStore::integer(const std::string& key) const
{
    const auto v = object(key);
    if (!v || !v->isDouble())
        return std::nullopt;
    if (isIntegerStorage(*v))
        return v->toInteger();
    const double d = v->toDouble();
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
        return std::nullopt;
    return std::int64_t(d);
}

std::optional<bool> DefaultsStore::boolean(const std::string& key) const
{
    const auto v = object(key);
    if (!v)
        return std::nullopt;
    if (v->isBool())
        return v->toBool();
    if (v->isDouble())
        return isIntegerStorage(*v) ? v->toInteger() != 0 : v->toDouble() != 0.0;
    if (v->isString()) {
        const std::string t = lower(v->toString().trimmed().toStdString());
        if (t == "true" || t == "yes")
            return true;
        if (t == "false" || t == "no")
            return false;
        if (const auto d = finiteNumber(t))
            return *d != 0.0;
    }
    return std::nullopt;
}

std::optional<QJsonValue> DefaultsStore::data(const std::string& key) const
{
    const auto v = object(key);
    if (!v || !(v->isObject() || v->isArray()))
        return std::nullopt;
    return v;
}

void DefaultsStore::setObject(const std::string& key, const QJsonValue& value)
{
    m_pending[key] = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    changed();
}

void DefaultsStore::setText(const std::string& key, const std::string& value)
{
    setObject(key, QJsonValue(QString::fromStdString(value)));
}

void DefaultsStore::setNumber(const std::string& key, double value) { setObject(key, QJsonValue(value)); }

void DefaultsStore::setInteger(const std::string& key, std::int64_t value)
{
    setObject(key, QJsonValue(qint64(value)));
}

void DefaultsStore::setBoolean(const std::string& key, bool value) { setObject(key, QJsonValue(value)); }

void DefaultsStore::setData(const std::string& key, const QJsonValue& record) { setObject(key, record); }

void DefaultsStore::remove(const std::string& key)
{
    m_pending[key] = std::nullopt;
    changed();
}

void DefaultsStore::setWriteDelay(std::chrono::milliseconds delay) { m_delay = delay; }

void DefaultsStore::changed()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (m_delay.count() <= 0 || !app || QThread::currentThread() != app->thread()) {
        flush();
        return;
    }
    if (!m_timer || m_timer->property("glimfenApp").value<QObject*>() != app) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setProperty("glimfenApp", QVariant::fromValue<QObject*>(app));
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { flush(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_timer.get(), [this] { flush(); });
        QObject::connect(app, &QObject::destroyed, m_timer.get(), [this] { flush(); });
    }
    // The first write of a burst starts the clock, so a burst is on disk at most one delay
    // after it began, however long it lasts.
    if (!m_timer->isActive())
        m_timer->start(m_delay);
}

bool DefaultsStore::flush()
{
    if (m_timer && m_timer->isActive() && m_timer->thread() == QThread::currentThread())
        m_timer->stop();
    if (m_pending.empty())
        return true;
    const std::string folder = folderOf(m_path);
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
    for (const auto& [key, value] : m_pending) {
        if (value)
            merged.insert(QString::fromStdString(key), *value);
        else
            merged.remove(QString::fromStdString(key));
    }
    if (!writeFile(merged))
        return false;
    m_disk = std::move(merged);
    m_pending.clear();
    return true;
}

bool DefaultsStore::writeFile(const QJsonObject& content)
{
    const std::string folder = folderOf(m_path);
    std::string temp = folder + "/" + tempPrefixFor(m_path) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        logLine("cannot create a file in " + folder + " (" + errorText(errno) + "); settings not saved");
        return false;
    }
    const QByteArray bytes = QJsonDocument(content).toJson(QJsonDocument::Indented);
    struct stat st{};
    const bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes.constData(), std::size_t(bytes.size())) &&
                    ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    const int err = errno;
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), m_path.c_str()) != 0) {
        const int e = ok ? errno : err;
        ::unlink(temp.c_str());
        logLine("cannot write " + m_path + " (" + errorText(e) + "); settings not saved");
        return false;
    }
    // The rename itself is durable only once the folder is.
    if (const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    m_stamp = Stamp{true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
    m_loaded = true;
    return true;
}

} // namespace glimfen
