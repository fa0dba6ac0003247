#pragma once
// Whether the displays sleep, from every place that can say so: logind's PrepareForSleep
// (the machine suspends), the desktop's screen-saver service (ActiveChanged of
// org.freedesktop, org.gnome, org.mate or org.cinnamon ScreenSaver on the session bus),
// and the window system's own word where it has one (DisplaySleep: on X11 the server's
// screen saver and DPMS, see x11/x11_display_sleep.h). The displays sleep while any of
// these says so.
//
// A screen-saver service counts as active from its "active" signal (or its answer to
// GetActive, asked when it appears on the bus and at start) until its "inactive" signal
// or until it leaves the bus (crashed, restarted): every owner is watched. logind leaving
// the bus ends a suspend it announced.

#include <functional>
#include <memory>
#include <set>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>

#include "desktop/platform_sources.h"

namespace glimfen {

// The window system's own word that the displays sleep.
class DisplaySleep {
public:
    virtual ~DisplaySleep() = default;
    virtual bool asleep() const = 0;
    // Whether any window runs: a watch that must poll does so only then (and while it
    // says the displays sleep, else nothing would notice that they woke).
    virtual void setPolling(bool anyRunning) { (void)anyRunning; }
    // Set by the sleep source: asleep() changed.
    std::function<void()> onChanged;
};

class ScreenSleepSource : public QObject, protected QDBusContext, public SleepSource {
    Q_OBJECT
public:
    // display: the window system's own word, where it has one.
    ScreenSleepSource(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                      std::unique_ptr<DisplaySleep> display);
    ~ScreenSleepSource() override;
    bool asleep() const override { return m_asleep; }
    void setPolling(bool anyRunning) override;

private slots:
    void prepareForSleep(bool sleeping);
    void saverActiveChanged(bool active);

private:
    // Asks the service that now owns a saver's name whether it is active.
    // owner: the unique name that just took the saver's name, where known.
    void askSaver(int index, const QString& owner = {});
    void saverOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    // Records whether the saver of that unique bus name is active.
    void setSaver(const QString& owner, bool active);
    void update();

    std::unique_ptr<DisplaySleep> m_display;
    bool m_suspending = false;
    QDBusConnection m_session;
    std::set<QString> m_saversActive;  // unique bus names whose screen saver is on
    // The saver services' well-known names, and the unique names of the active ones.
    QDBusServiceWatcher m_saverOwners;
    QDBusServiceWatcher m_logind;
    bool m_asleep = false;
    QString m_loggedWhy; // what the state log said last
};

} // namespace glimfen
