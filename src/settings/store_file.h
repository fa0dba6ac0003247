#pragma once
// The file behind a settings store: reading it when another process has replaced it,
// keeping a file that does not parse aside, and writing changes under a lock.
//
// Reads see the file as it is now: a cheap stat (inode, size, modification time) tells
// whether another process replaced it since the last read. Writes replace the file
// atomically (see base/atomic_file.h; mode 0600) under an exclusive lock on a lock file
// beside it, reading the file again under the lock, so two processes writing at once keep
// each other's keys. A file that does not parse is renamed aside, kept, and reads see an
// empty object; it is never written over in place.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <QJsonObject>
#include <QJsonValue>
#include <sys/stat.h>
#include <sys/types.h>

class QByteArray;

namespace glimfen {

class StoreFile {
public:
    // Changes to write: a key with a value sets it, a key without one removes it.
    using Changes = std::map<std::string, std::optional<QJsonValue>>;

    explicit StoreFile(std::string path);
    const std::string& path() const { return m_path; }

    // The file's content now (read again only when the file changed).
    const QJsonObject& content() const;
    // Merges the changes into the file as it is on disk now and writes it; false (with one
    // log line) when that could not be done, and then nothing was written.
    bool write(const Changes& changes);

    // The top-level object of a store file's bytes, or absent when they are not one.
    static std::optional<QJsonObject> parse(const QByteArray& bytes);

private:
    struct Stamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    enum class Load { ok, unreadable, changed };
    static Stamp stampOf(const struct stat& st);

    void refresh() const;
    // Reads the file into m_disk; `locked` when the caller holds the file lock.
    Load load(bool locked) const;
    Load loadOnce(bool locked) const;
    Load moveAside(const Stamp& broken, bool locked) const;
    bool writeFile(const QJsonObject& content);

    std::string m_path;
    // The file's content as last read or written, and the stamp of that file.
    mutable QJsonObject m_disk;
    mutable Stamp m_stamp;
    mutable bool m_loaded = false;
    mutable bool m_reportedUnreadable = false;
};

} // namespace glimfen
