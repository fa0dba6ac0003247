#include "app/desktop_app.h"

#include <QGuiApplication>
#include <QTimer>

#include "app/single_instance.h"
#include "desktop/desktop_controller.h"
#include "desktop/qt_gl_context.h"
#include "desktop/shared_prefs.h"
#include "desktop/x11_platform.h"
#include "render/device.h"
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
    std::unique_ptr<QtGlContext> made = QtGlContext::create();
    QtGlContext* context = made.get();
    if (!made)
        qWarning("glimfen-desktop: no OpenGL 3.3 core context for the desktop windows");
    else if (!render::Device::useContext(std::move(made)))
        context = nullptr;

    if (context && render::Device::available())
        qInfo("glimfen-desktop: drawing with %s", render::Device::shared()->name());
    else if (context)
        qWarning("glimfen-desktop: the renderer cannot run (no device or shader library)");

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
