#include "desktop/desktop_platform.h"

#include <QGuiApplication>

#include "desktop/plasma_wallpaper.h"
#include "desktop/wayland/wayland_platform.h"
#include "desktop/web/web_platform.h"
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

} // namespace

void prepareDesktopPlatform()
{
    g_wayland = waylandSession() && qEnvironmentVariableIsEmpty("GLIMFEN_ALLOW_XWAYLAND");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", g_wayland ? "wayland;xcb" : "xcb");
    prepareWebEngine();
}

std::optional<DesktopPlatform> makeDesktopPlatform(const DesktopPlatformOptions& options, DesktopRefusal* refusal)
{
    // KDE Plasma whose desktop shows our wallpaper plugin: plasmashell draws, we show no
    // windows of our own.
    if (plasmaSession() && plasmaWallpaperChosen(plasmaLayoutFile()))
        return makePlasmaPlatform();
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
    p.makePage = makeWebPages();
    return p;
}

} // namespace glimfen
