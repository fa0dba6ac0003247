#pragma once
// Whether the displays sleep, from every place that can say so: logind's PrepareForSleep
// (the machine suspends), the desktop's screen-saver service (ActiveChanged of
// org.freedesktop, org.gnome, org.mate or org.cinnamon ScreenSaver on the session bus),
// the X server's own screen saver (MIT-SCREEN-SAVER notify events), and DPMS. The X
// server sends no DPMS events: its state is polled every two seconds, only while some
// window runs, and while the displays are asleep because of DPMS alone (else nothing
// would notice that they woke). The displays sleep while any of these says so.
//
// A screen-saver service counts as active from its "active" signal (or its answer to
// GetActive, asked when it appears on the bus and at start) until its "inactive" signal
// or until it leaves the bus (crashed, restarted): every owner is watched. logind leaving
// the bus ends a suspend it announced.

#include <memory>
#include <set>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include "desktop/platform_sources.h"

namespace glimfen {

class X11Events;

class ScreenSleepSource : public QObject, protected QDBusContext, public SleepSource {
    Q_OBJECT
public:
    ScreenSleepSource(const QDBusConnection& systemBus, const QDBusConnection& sessionBus,
                      std::shared_ptr<X11Events> x11);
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
    void pollDpms();
    void updatePolling();

    std::shared_ptr<X11Events> m_x11;
    bool m_suspending = false;
    QDBusConnection m_session;
    std::set<QString> m_saversActive;  // unique bus names whose screen saver is on
    // The saver services' well-known names, and the unique names of the active ones.
    QDBusServiceWatcher m_saverOwners;
    QDBusServiceWatcher m_logind;
    bool m_xSaverOn = false;
    bool m_dpmsOff = false;
    bool m_hasDpms = false;
    bool m_anyRunning = false;
    bool m_asleep = false;
    QTimer m_dpmsTimer;
};

} // namespace glimfen
