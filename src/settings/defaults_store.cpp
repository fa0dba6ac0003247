/*
 * Keeps settings as JSON values in a file per domain and lets writes gather before they reach the
 * disk. A setter records its change in m_pending and calls changed(), which writes at once or
 * starts a timer so that a burst shares one write. Reads go through current(), which lays the
 * pending changes over the file's content, so a caller sees its own change before it is saved.
 * Pending changes are dropped only once written or when the store is read-only; after a failed
 * write they stay for a later try. Live stores register themselves so that flushAll() can reach
 * them.
 */
#include "settings/defaults_store.h"

#include "engine/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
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
#include <QtGlobal>
#include <QTimer>
#include <QVariant>
#include <pwd.h>
#include <unistd.h>

namespace glimfen {

namespace {

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// The first store's constructor creates this list before a shared store's static is complete, so
// at exit the list outlives the shared stores, whose destructors still use it.
std::vector<DefaultsStore*>& registry()
{
    static std::vector<DefaultsStore*> stores;
    return stores;
}

bool isIntegerStorage(const QJsonValue& v) { return v.toVariant().typeId() == QMetaType::LongLong; }

std::string lower(std::string s)
{
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

std::string DefaultsStore::folder()
{
    // A relative XDG_CONFIG_HOME is passed over, since it would make the folder depend on the
    // working directory. HOME is held to the same test before the password entry is asked.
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
        // Each domain has its own static inside its branch, so asking for one store does not
        // create the other.
        static const std::unique_ptr<DefaultsStore> saver = make(Domain::saver);
        return *saver;
    }
    static const std::unique_ptr<DefaultsStore> desktop = make(Domain::desktop);
    return *desktop;
}

DefaultsStore::DefaultsStore(std::string path, StoreFile::Access access) : m_file(std::move(path), access)
{
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

DefaultsStore::~DefaultsStore()
{
    {
        // Leaving the registry comes first, so a later flushAll() no longer finds a store that is
        // being taken apart.
        std::lock_guard lock(registryMutex());
        auto& r = registry();
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
    }
    // The timer's callbacks capture this, so it goes before the last write. That write calls
    // m_file directly because write() could create a new timer on failure.
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
    if (m_file.write(m_pending))
        m_pending.clear();
}

void DefaultsStore::flushAll()
{
    std::vector<DefaultsStore*> stores;
    {
        // The list is copied under the lock and flushed outside it, so slow file writes do not
        // hold up stores being created or destroyed.
        std::lock_guard lock(registryMutex());
        stores = registry();
    }
    for (DefaultsStore* s : stores)
        s->flush();
}

std::optional<QJsonObject> DefaultsStore::parse(const QByteArray& bytes)
{
    return StoreFile::parse(bytes);
}

const QJsonObject& DefaultsStore::current() const
{
    // With nothing pending the file's object is returned without a copy. Otherwise m_view is
    // rebuilt on each call, so the returned reference should be used before the next read.
    const QJsonObject& disk = m_file.content();
    if (m_pending.empty())
        return disk;
    m_view = disk;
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
    // Only a missing key is absent here; a stored JSON null comes back as a value, which the typed
    // reads then turn down.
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

std::optional<double> DefaultsStore::number(const std::string& key) const { return numberOf(object(key)); }

std::optional<std::int64_t> DefaultsStore::integer(const std::string& key) const { return integerOf(object(key)); }

std::optional<double> DefaultsStore::numberOf(const std::optional<QJsonValue>& v)
{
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

std::optional<std::int64_t> DefaultsStore::integerOf(const std::optional<QJsonValue>& v)
{
    if (!v || !v->isDouble())
        return std::nullopt;
    if (isIntegerStorage(*v))
        return v->toInteger();
    const double d = v->toDouble();
    // The range is tested in negated form so that NaN fails too. The lower bound, -2^63, fits a
    // 64-bit integer, while 2^63 does not, hence the strict upper comparison.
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
        if (const auto d = finiteNumberFromText(t))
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
    // Inserting an undefined value into a QJsonObject removes the key, so it is turned into null
    // to keep a set from acting as a removal.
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
    // The empty entry hides the file's value from reads until the removal is written. A later set
    // of the same key replaces it, since the map holds one change per key.
    m_pending[key] = std::nullopt;
    changed();
}

void DefaultsStore::setWriteDelay(std::chrono::milliseconds delay) { m_delay = delay; }

QTimer* DefaultsStore::timer()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    // The timer remembers the application it was made for. Under a new application it is replaced,
    // and its connections go with it because the timer is their context object.
    if (!m_timer || m_timer->property("glimfenApp").value<QObject*>() != app) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setProperty("glimfenApp", QVariant::fromValue<QObject*>(app));
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            // A write that failed is tried again without the long wait for a held lock, so
            // that a lock held for minutes costs the event loop little.
            write(m_retryIn.count() > 0 ? kRetryLockWaitMs : StoreFile::lockWaitMs);
        });
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_timer.get(), [this] { flush(); });
        QObject::connect(app, &QObject::destroyed, m_timer.get(), [this] { flush(); });
    }
    return m_timer.get();
}

void DefaultsStore::changed()
{
    if (m_file.readOnly()) {
        // The changes are cleared even though nothing was saved; otherwise reads would show values
        // that this store never keeps.
        m_file.write(m_pending); // says once that nothing is saved
        m_pending.clear();
        return;
    }
    QTimer* t = m_delay.count() > 0 ? timer() : nullptr;
    if (!t) {
        flush();
        return;
    }
    // The first write of a burst starts the clock, so a burst is on disk at most one delay
    // after it began, however long it lasts. While a failed write waits for its next try,
    // new writes wait with it.
    if (!t->isActive())
        t->start(m_delay);
}

bool DefaultsStore::flush() { return write(StoreFile::lockWaitMs); }

bool DefaultsStore::write(int lockWaitMs)
{
    // Any write covers everything pending, so a waiting timeout is no longer needed. A QTimer may
    // only be stopped from its own thread, hence the thread test.
    if (m_timer && m_timer->isActive() && m_timer->thread() == QThread::currentThread())
        m_timer->stop();
    if (m_file.write(m_pending, lockWaitMs)) {
        m_pending.clear();
        if (m_retryIn.count() > 0)
            qInfo("glimfen settings: the settings kept after a failed write are now written to %s", path().c_str());
        m_retryIn = std::chrono::milliseconds(0);
        return true;
    }
    // Tried again by itself, sooner at first: a lock held for a moment, a full disk that
    // frees up. Without an event loop on this thread the next flush() tries again.
    if (QTimer* t = timer()) {
        // The pauses run 250, 500, 1000, 2000 and then 4000 ms until a write succeeds and resets
        // m_retryIn to 0. A failed direct flush() lengthens the pause as well.
        m_retryIn = m_retryIn.count() > 0 ? std::min(m_retryIn * 2, kRetryMax) : kRetryFirst;
        t->start(m_retryIn);
    }
    return false;
}

} // namespace glimfen
