#pragma once
// One glimfen-desktop per user session, and the way other processes reach it: the
// session-bus name com.glimfen.desktop is the lock, and the object /com/glimfen/desktop
// offers com.glimfen.desktop.Control (ShowPanel, ShowStrips, ApplyPrefs, Quit). A later
// start calls ShowPanel (or ShowStrips) on the running instance and exits; `defaults
// write` and `defaults delete` call ApplyPrefs so a change applies at once. Without a
// session bus a lock file keeps a second instance from running (fallbackLockPath()).
//
// Any program on the session bus may call these as often as it likes: ApplyPrefs calls are
// applied once per turn of the event loop at most, and ShowPanel and ShowStrips run at
// most once every showSpacingMs each (the calls in between are one, run at its end).

#include <functional>
#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

namespace glimfen {

class ControlService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.glimfen.desktop.Control")

public:
    static constexpr const char* serviceName = "com.glimfen.desktop";
    static constexpr const char* objectPath = "/com/glimfen/desktop";
    static constexpr const char* interfaceName = "com.glimfen.desktop.Control";
    // The shortest time between two runs of ShowPanel, and of ShowStrips.
    static constexpr int showSpacingMs = 250;

    enum class Claim {
        claimed,   // this process is the one instance
        running,   // another process holds the name (or, without a bus, the lock)
        noBusLock, // no session bus: this process holds the lock file instead
    };

    ControlService();
    ~ControlService() override;

    // Publishes the object and takes the name (or the fallback lock).
    Claim claim();

    std::function<void()> onShowPanel;
    std::function<void()> onShowStrips;
    std::function<void()> onApplyPrefs;
    std::function<void()> onQuit;

public Q_SLOTS:
    Q_SCRIPTABLE void ShowPanel();
    Q_SCRIPTABLE void ShowStrips();
    Q_SCRIPTABLE void ApplyPrefs();
    Q_SCRIPTABLE void Quit();

private:
    // Calls of one method spaced out: a call while the timer runs waits for it to end.
    struct Spaced {
        QTimer timer;
        bool waiting = false;
    };
    void spaced(Spaced& calls, const std::function<void()>& f);
    void spacingEnded(Spaced& calls, const std::function<void()>& f);

    std::unique_ptr<QLockFile> m_lock;
    Spaced m_panelCalls;
    Spaced m_stripsCalls;
    bool m_applyQueued = false;
};

// The lock file used without a session bus: one per user, host and display, in
// $XDG_RUNTIME_DIR when that is a folder of ours no one else can write to, else in
// $XDG_CACHE_HOME/glimfen-desktop (~/.cache/...), made for the user alone. Never in a
// shared folder such as /tmp, where another user could take the name first. Empty when
// neither folder is private.
QString fallbackLockPath();

// From another process: calls a method of the control interface on the running
// instance. False (and `why` says so) when there is no bus or no instance answers.
bool callRunningInstance(const char* method, QString* why = nullptr, int timeoutMs = 10000);
// Whether an instance holds the name on the session bus.
bool instanceRunning();

} // namespace glimfen
