#include "app/shell/run_desktop.h"

#include <cstdio>
#include <optional>

#include <QApplication>
#include <QDBusConnection>
#include <QThread>

#include "app/shell/control_service.h"
#include "app/updates/desktop_notifier.h"
#include "base/stop_signals.h"
#include "desktop/platform/desktop_platform.h"
#include "desktop/gnome/gnome_extension.h"
#include "settings/defaults_store.h"

namespace glimfen {

namespace {

// The desktop cannot run here: said on stderr, and as a desktop notification where no
// window of ours could show it.
int refuse(const DesktopRefusal& refusal)
{
    fprintf(stderr, "glimfen-desktop: %s\n", refusal.text.toUtf8().constData());
    if (refusal.notify)
        DesktopNotifier(QDBusConnection::sessionBus())
            .announceAndWait(QStringLiteral("Glimfen Desktop"), refusal.text, 5000);
    return 1;
}

// The instance another program starts (GNOME Shell's extension) claims the control name
// within a few seconds.
bool waitForInstance()
{
    for (int i = 0; i < 100; ++i) {
        if (instanceRunning())
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

int runDesktop(int argc, char** argv, AppShell::Options options)
{
    // The desktop host for this session, and Qt's platform to match.
    const DesktopSession session = prepareDesktopPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("glimfen-desktop"));
    QApplication::setDesktopFileName(QStringLiteral("glimfen-desktop"));
    QApplication::setQuitOnLastWindowClosed(false);

    // GNOME Shell's extension starts the desktop here: wait for the instance it starts.
    // A plain start (the login entry) then ends; one asking for the panel or the editor
    // hands over below, as on other desktops.
    if (desktopRunsInExtension(session)) {
        // Quit from the panel, the extension stays enabled but starts nothing again until
        // it is next enabled: started from the menu, the program has it do that now.
        if (!instanceRunning() && gnomeExtensionRetired(QDBusConnection::sessionBus())) {
            QString why;
            qInfo("glimfen-desktop: the GNOME Shell extension had let the program go: it starts it again");
            if (!restartGnomeExtension(QDBusConnection::sessionBus(), &why))
                qWarning("glimfen-desktop: GNOME Shell did not restart the extension: %s", qPrintable(why));
        }
        if (!waitForInstance()) {
            fprintf(stderr, "glimfen-desktop: the GNOME Shell extension runs Glimfen Desktop in this session, but "
                            "its instance did not start\n");
            return 1;
        }
        if (!options.openPanel && !options.openStrips) {
            qInfo("glimfen-desktop: the GNOME Shell extension runs the desktop in this session");
            return 0;
        }
    }

    ControlService control;
    ControlService::Claim claim = control.claim();
    if (claim == ControlService::Claim::running && desktopFromExtension(session) && callRunningInstance("Quit")) {
        qInfo("glimfen-desktop: taking over from the instance that ran through XWayland");
        for (int i = 0; i < 50 && instanceRunning(); ++i)
            QThread::msleep(100);
        claim = control.claim();
    }
    switch (claim) {
    case ControlService::Claim::running: {
        QString why;
        const char* method = options.openStrips ? "ShowStrips" : "ShowPanel";
        if (callRunningInstance(method, &why))
            return 0;
        if (!QDBusConnection::sessionBus().isConnected()) {
            qInfo("glimfen-desktop: already running");
            return 0;
        }
        qWarning("glimfen-desktop: another instance holds the name but does not answer (%s)", qPrintable(why));
        return 1;
    }
    case ControlService::Claim::noBusLock:
        qInfo("glimfen-desktop: no session bus: later starts cannot reach this one");
        break;
    case ControlService::Claim::claimed:
        break;
    }

    DesktopRefusal refusal;
    std::optional<DesktopPlatform> platform = makeDesktopPlatform(session, {options.webRenderer}, &refusal);
    if (!platform)
        return refuse(refusal);

    int code = 0;
    {
        // Before the windows are made: a stop signal while the program starts (a session
        // ending at once) is then handled once the event loop runs, not the default kill.
        base::quitOnStopSignals(DefaultsStore::flushAll);
        AppShell shell(control, options, session, std::move(*platform));
        shell.launch();
        code = app.exec();
        DefaultsStore::flushAll();
    }
    DefaultsStore::flushAll();
    return code;
}

} // namespace glimfen
