#include "desktop/desktop_platform.h"

#include <dlfcn.h>

#include <filesystem>

#include <QCoreApplication>
#include <QGuiApplication>

#include "base/resource_path.h"
#include "desktop/wayland/wayland_platform.h"
#include "desktop/web/web_plugin.h"
#include "desktop/x11/x11_platform.h"

namespace glimfen {

namespace {

bool g_wayland = false;

// A compositor is named and the session (or Qt's platform, when chosen) is Wayland's; a
// session of unknown type with a compositor counts as Wayland too.
bool waylandSession()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    return type == "wayland" || qgetenv("QT_QPA_PLATFORM").startsWith("wayland") || type.isEmpty();
}

// The web host's library (desktop/web/web_plugin.h), beside the program or in
// <prefix>/lib/glimfen-desktop/: its page factory, none when it cannot be opened.
DesktopWindow::PageFactory openWebLibrary()
{
    const std::filesystem::path dir = base::programFile().parent_path();
    for (const std::filesystem::path& file : {dir / webPluginFile, dir / "../lib/glimfen-desktop" / webPluginFile}) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            continue;
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* entry = library ? dlsym(library, webPluginEntry) : nullptr;
        if (!entry) {
            qWarning("glimfen-desktop: the web page cannot be shown: %s", dlerror());
            return {};
        }
        DesktopWindow::PageFactory pages;
        reinterpret_cast<MakeWebPagesEntry>(entry)(pages);
        return pages;
    }
    qWarning("glimfen-desktop: the web page cannot be shown: %s is missing beside the program and in "
             "../lib/glimfen-desktop/",
             webPluginFile);
    return {};
}

// Pages from the web host's library, opened when the first one is asked for (never, on the
// native renderer). Without it the windows stay black.
DesktopWindow::PageFactory webPagesOnDemand()
{
    return [](WindowHost& host) -> std::unique_ptr<WebPage> {
        static const DesktopWindow::PageFactory pages = openWebLibrary();
        return pages ? pages(host) : nullptr;
    };
}

} // namespace

void prepareDesktopPlatform()
{
    g_wayland = waylandSession() && qEnvironmentVariableIsEmpty("GLIMFEN_ALLOW_XWAYLAND");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", g_wayland ? "wayland;xcb" : "xcb");
    // What Qt WebEngine needs set before the application object is made, should the web
    // page be shown later; the rest of its set-up comes with its library.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

std::optional<DesktopPlatform> makeDesktopPlatform(const DesktopPlatformOptions& options, DesktopRefusal* refusal)
{
    if (g_wayland) {
        QString why;
        bool noLayerShell = false;
        std::optional<DesktopPlatform> p = makeWaylandPlatform(&why, &noLayerShell);
        if (noLayerShell)
            *refusal = {QStringLiteral("Glimfen Desktop needs a compositor with the layer-shell protocol (sway, KDE "
                                       "Plasma, Hyprland\u2026); GNOME on Wayland does not offer it. Log in to an "
                                       "X11 session to use it there."),
                        true};
        else if (!p)
            *refusal = {why, false};
        return p;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        *refusal = {QStringLiteral("needs an X11 display (the platform is \"%1\")").arg(QGuiApplication::platformName()),
                    false};
        return std::nullopt;
    }
    DesktopPlatform p = makeX11Platform(!options.webRenderer);
    p.makePage = webPagesOnDemand();
    return p;
}

} // namespace glimfen
