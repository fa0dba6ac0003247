#pragma once
// One glimfen-desktop per user and X display. The first start holds a lock file and
// listens on a local socket beside it, both in the user's runtime folder; a later start
// finds the lock taken, tells the first one what it was asked to do, and exits.

#include <functional>
#include <memory>

#include <QLockFile>
#include <QString>

class QLocalServer;

namespace glimfen {

class SingleInstance {
public:
    // The request a later start passes on: only these words are ever sent or accepted.
    enum class Request { open, panel, strips };

    SingleInstance();
    ~SingleInstance();

    // True when this process is the one instance (it then listens for later starts).
    bool acquire();
    // From a later start: hands the request to the running instance; false when none
    // answers.
    bool tell(Request request);
    // Called in the running instance for every request of a later start.
    std::function<void(Request)> onRequest;

    const QString& socketPath() const { return m_socketPath; }

private:
    QString m_lockPath;
    QString m_socketPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace glimfen
