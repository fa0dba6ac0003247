#pragma once
// The per-user settings store: one JSON file per domain in $XDG_CONFIG_HOME/glimfen-desktop/
// (~/.config/glimfen-desktop/ when that is unset), holding one object whose keys are the
// settings. JSON text is text, numbers are numbers, booleans are booleans; a "data" value
// (a strips record) is stored as the record's own JSON object.
//
// Reads always see the file as it is now, and writes keep what other processes wrote
// meanwhile; a file that does not parse is kept aside and what can still be read from it
// is kept (store_file.h has how).
//
// One instance per file and per process is the intended use (shared()); the class is used
// from one thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QJsonObject>
#include <QJsonValue>

#include "settings/store_file.h"

class QByteArray;
class QTimer;

namespace glimfen {

class DefaultsStore {
public:
    enum class Domain { desktop, saver };

    // The saver's domain as the screen saver names it.
    static constexpr const char* saverDomainName = "com.glimfen.desktop.saver";

    // $XDG_CONFIG_HOME/glimfen-desktop (an absolute XDG_CONFIG_HOME only), else
    // $HOME/.config/glimfen-desktop.
    static std::string folder();
    // "desktop.json", "saver.json".
    static const char* fileName(Domain domain);
    // The process-wide store of a domain, created on first use. Its writes may wait for a
    // short moment (see setWriteDelay) when a Qt event loop runs; every pending write is
    // on disk when the application quits, when a stop signal arrives (base/stop_signals.h) and
    // when the process exits normally.
    static DefaultsStore& shared(Domain domain);

    // A store over the file at `path`; its folder is created on the first write. Writes go
    // to disk at once until setWriteDelay says otherwise. A read-only store (code inside
    // another program) never touches the file: its reads see what adopt() gave it last,
    // and its writes are dropped (one log line).
    explicit DefaultsStore(std::string path, StoreFile::Access access = StoreFile::Access::readWrite);
    ~DefaultsStore();
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    const std::string& path() const { return m_file.path(); }
    // A read-only store's content from now on (a StoreReader's reading of its file).
    void adopt(QJsonObject content) { m_file.adopt(std::move(content)); }

    // Typed reads. Each is absent when the key is missing or its value is not of the type.
    // The stored value, whatever it is.
    std::optional<QJsonValue> object(const std::string& key) const;
    // A JSON text.
    std::optional<std::string> text(const std::string& key) const;
    // A JSON number that a double holds without loss (integers beyond 2^53 that a double
    // cannot hold exactly are not).
    std::optional<double> number(const std::string& key) const;
    // A JSON number with an integral value that a 64-bit integer holds (30 and 30.0, not 30.5).
    std::optional<std::int64_t> integer(const std::string& key) const;
    // The same two readings of a value read once with object().
    static std::optional<double> numberOf(const std::optional<QJsonValue>& v);
    static std::optional<std::int64_t> integerOf(const std::optional<QJsonValue>& v);
    // The boolean reading: a JSON boolean; a number (non-zero is true); a text "true"/"yes"
    // or "false"/"no" in any case, or a decimal number. Other values are absent.
    std::optional<bool> boolean(const std::string& key) const;
    // A JSON object or array (a record stored as its own JSON value); a text is not data.
    std::optional<QJsonValue> data(const std::string& key) const;
    // Every key and value.
    QJsonObject all() const;

    // Writes. The value is stored unchanged; a null QJsonValue stores JSON null.
    void setObject(const std::string& key, const QJsonValue& value);
    void setText(const std::string& key, const std::string& value);
    void setNumber(const std::string& key, double value);
    void setInteger(const std::string& key, std::int64_t value);
    void setBoolean(const std::string& key, bool value);
    void setData(const std::string& key, const QJsonValue& record);
    void remove(const std::string& key);

    // Puts every pending write on disk now. False when the file could not be written (also
    // when another process held its lock for longer than StoreFile::lockWaitMs); the
    // changes then stay pending (and visible to this process's reads). While a Qt event
    // loop runs on this thread a failed write is tried again by itself, 0.25 s later at
    // first, then at twice the time up to every 4 s, until it lands; it is tried at quit
    // too. Without one the next flush tries again.
    bool flush();
    // flush() on every live store of the process.
    static void flushAll();
    // How long a burst of writes may gather before it is written (0, the default for a
    // store made directly: each write goes to disk before the setter returns). Only takes
    // effect while a QCoreApplication exists and the writes come from its thread; its event
    // loop then writes them, and they are written at the latest when it quits.
    void setWriteDelay(std::chrono::milliseconds delay);

    // The reading of a store file's bytes: its top-level object, or absent when the bytes
    // are not a JSON object.
    static std::optional<QJsonObject> parse(const QByteArray& bytes);

    // The first and the longest pause before a failed write is tried again, and the wait
    // for another process's lock on such a try.
    static constexpr std::chrono::milliseconds kRetryFirst{250};
    static constexpr std::chrono::milliseconds kRetryMax{4000};
    static constexpr int kRetryLockWaitMs = 100;

private:
    const QJsonObject& current() const;
    void changed();
    bool write(int lockWaitMs);
    // The timer of gathered writes and of tries again, on the application's thread; null
    // when there is no application or this is not its thread.
    QTimer* timer();

    StoreFile m_file;
    // Writes not yet on disk, in key order; an absent value is a removal.
    StoreFile::Changes m_pending;
    // The file's content with the pending writes applied.
    mutable QJsonObject m_view;
    std::chrono::milliseconds m_delay{0};
    std::unique_ptr<QTimer> m_timer;
    // The pause before the next try of a write that failed; 0 when none failed.
    std::chrono::milliseconds m_retryIn{0};
};

} // namespace glimfen
