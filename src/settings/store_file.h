#pragma once
// The file behind a settings store: reading it when another process has replaced it,
// keeping a file that does not parse aside, and writing changes under a lock.
//
// Reads see the file as it is now: a cheap stat (inode, size, modification time) tells
// whether another process replaced it since the last read. Writes replace the file
// atomically (see base/atomic_file.h; mode 0600) under an exclusive lock on a lock file
// beside it, reading the file again under the lock, so two processes writing at once keep
// each other's keys. A file that does not parse is renamed aside and kept byte for byte;
// every top-level member of it whose key and value still parse is recovered and written
// back in its place (see recover()), so one typo loses one key, not all of them.
//
// A symbolic link at the path (a dotfile manager's) is followed: the lock, the temporary
// file and the rename are in the folder of the file it leads to, and the link stays a
// link. A link that leads nowhere, or to a folder, pipe or device, gives an empty store
// and nothing is written.
//
// The lock is waited for about two seconds at most (lockWait): a stopped or stuck
// process holding it makes a write fail, not hang; the caller keeps the changes.
//
// A read-only StoreFile (Access::readOnly) is for code that runs inside another program
// (the Plasma wallpaper plugin in plasmashell): it never reads the disk itself, never
// locks, moves aside or writes the file; its content is what adopt() gave it last, read
// by a StoreReader (below), typically on a thread of its own.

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
    enum class Access { readWrite, readOnly };

    explicit StoreFile(std::string path, Access access = Access::readWrite);
    const std::string& path() const { return m_path; }
    bool readOnly() const { return m_access == Access::readOnly; }

    // The file's content now (read again only when the file changed); for a read-only
    // file, what adopt() gave last (empty before the first).
    const QJsonObject& content() const;
    // A read-only file's content from now on (a StoreReader's reading of the file).
    void adopt(QJsonObject content);
    // Merges the changes into the file as it is on disk now and writes it; false when that
    // could not be done, and then nothing was written. A failure is logged once however
    // often the same write fails in a row. waitMs bounds the wait for another process's lock.
    // A read-only file writes nothing (one log line the first time).
    bool write(const Changes& changes, int waitMs = lockWaitMs);

    // The top-level object of a store file's bytes, or absent when they are not one.
    static std::optional<QJsonObject> parse(const QByteArray& bytes);
    // What can still be read from bytes that may not parse: every member of the top-level
    // object whose key and value parse on their own. A member that does not is skipped up
    // to the next comma outside any string, object or list; a string left open at the end
    // of a line ends that member there. Bytes that parse give exactly parse()'s object.
    static QJsonObject recover(const QByteArray& bytes);

    // The longest wait for another process's lock, in milliseconds.
    static constexpr int lockWaitMs = 2000;
    // The lock file a writer of `realPath` (the file itself, not a link to it) takes.
    static std::string lockPathFor(const std::string& realPath);

    // What stat says of a file: another process replaced or changed it when this differs.
    struct Stamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const struct stat& st);

private:
    enum class Load { ok, unreadable, changed };

    // The file that reads and writes go to: the path itself, or the file a link at the
    // path leads to; empty (with the reason logged once) when a link leads nowhere.
    std::string target() const;

    void refresh() const;
    // Reads `file` (the target) into m_disk; `locked` when the caller holds its lock.
    Load load(const std::string& file, bool locked) const;
    // waited: whether a young file that did not parse was already given time to settle.
    Load loadOnce(const std::string& file, bool locked, bool& waited) const;
    Load moveAside(const std::string& file, const Stamp& broken, const QJsonObject& recovered, bool linked,
                   bool locked) const;
    bool writeFile(const std::string& file, const QJsonObject& content) const;
    void reportOnce(const std::string& line) const;
    void failed(const std::string& line) const;

    std::string m_path;
    Access m_access = Access::readWrite;
    // The file's content as last read or written, and the stamp of that file.
    mutable QJsonObject m_disk;
    mutable Stamp m_stamp;
    mutable bool m_loaded = false;
    mutable bool m_reportedUnreadable = false;
    mutable bool m_reportedBusy = false;
    // The last write failure logged, until a write succeeds.
    mutable std::string m_lastFailure;
};

// Reads a store file for a process that must never write, lock or wait for it: no lock is
// taken, nothing is moved aside or written, nothing sleeps, and the bytes are parsed once
// per change of what the file holds. A file that does not parse gives the members
// recover() finds in it (one log line for each such file); a missing file, or a link that
// leads nowhere, an empty object; a file that cannot be read (or a folder, a pipe, a file
// larger than any store file) leaves the last reading in place (one log line). One thread
// at a time per reader; any thread.
class StoreReader {
public:
    explicit StoreReader(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const { return m_path; }

    // The file's content when it differs from the last one returned (the first call
    // always returns one), else absent.
    std::optional<QJsonObject> readIfChanged();
    // Times the bytes were parsed so far.
    int parses() const { return m_parses; }

private:
    std::string m_path;
    bool m_read = false;
    StoreFile::Stamp m_stamp;
    std::size_t m_hash = 0;
    bool m_racy = false; // the last reading's stamp may hide a change made right after it
    bool m_reported = false;
    int m_parses = 0;
};

} // namespace glimfen
