#include "app/desktop_app.h"

#include <QGuiApplication>
#include <QTimer>

#include "app/single_instance.h"
#include "desktop/desktop_controller.h"
#include "desktop/shared_prefs.h"
#include "desktop/x11_platform.h"
#include "view/gl_setup.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"
#include "settings/stop_signals.h"

namespace glimfen {

int runDesktop(int argc, char** argv)
{
    // The desktop windows are X11 windows (on Wayland, through Xwayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("glimfen-desktop"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.acquire()) {
        if (instance.tell(SingleInstance::Request::open))
            return 0;
        qWarning("glimfen-desktop: another instance holds the lock but does not answer");
        return 1;
    }
    instance.onRequest = [](SingleInstance::Request) {
        // The panel opens here once the application has one.
        qInfo("glimfen-desktop: started again: already running");
    };

    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        qWarning("glimfen-desktop: needs an X11 display (the platform is \"%s\")",
                 qPrintable(QGuiApplication::platformName()));
        return 1;
    }

    // The render device draws with the windows' GL context; without one the windows
    // cannot show the native renderer.
    QtGlContext* context = startRendering("glimfen-desktop");

    SharedPrefs prefs(Prefs::shared());
    DesktopController controller(prefs, makeX11Platform(context));
    controller.start();
    // Once launching is over, decide again what runs (windows are mapped by now).
    QTimer::singleShot(0, &app, [&controller] { controller.updateRunning(); });

    quitOnStopSignals();
    const int code = app.exec();
    DefaultsStore::flushAll();
    return code;
}

} // namespace glimfen
