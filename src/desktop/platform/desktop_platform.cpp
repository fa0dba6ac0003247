#include "desktop/platform/desktop_platform.h"

#include <string_view>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QOpenGLContext>

#include "base/program_library.h"
#include "desktop/gnome/gnome_extension.h"
#include "desktop/gnome/gnome_platform.h"
#include "desktop/gnome/gnome_through_xwayland.h"
#include "desktop/plasma/plasma_offers.h"
#include "desktop/plasma/plasma_platform.h"
#include "desktop/plasma_wallpaper.h"
#include "desktop/wayland/wayland_platform.h"
#include "desktop/web/web_plugin.h"
#include "desktop/x11/x11_platform.h"

// QtGui's global share context, which QGuiApplication makes at start when asked to
// (Qt::AA_ShareOpenGLContexts); exported by QtGui, declared in its private headers.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace glimfen {

namespace {

// Nothing can show a background here (a Wayland compositor without layer-shell), or our
// GNOME Shell extension runs the desktop (this start hands over: desktopRunsInExtension).
std::optional<DesktopPlatform> refuseNoLayerShell(const HostOptions&, DesktopRefusal* refusal)
{
    *refusal = noLayerShellRefusal();
    return std::nullopt;
}

// The hosts, asked in this order; the last takes every session.
const DesktopHost hosts[] = {
    // KDE Plasma 6 with our wallpaper plugin: plasmashell draws its desktop in a window that
    // covers whatever is put below it, so the plugin draws there (once the user chose it)
    // and we show no windows of our own.
    {"plasma", [](const SessionFacts& f) { return f.plasmaPlugin; }, nullptr, false, makePlasmaHost, makePlasmaOffers},
    // X11 desktop windows on an X11 session (or forced through Xwayland).
    {"x11", [](const SessionFacts& f) { return !f.wayland || f.forceX11; }, "xcb", false, makeX11Host, nullptr},
    // One window per output, shown as the background by our GNOME Shell extension.
    {"gnome", [](const SessionFacts& f) { return f.fromExtension; }, "wayland", false, makeGnomeHost, nullptr},
    // Layer-shell surfaces (wlroots compositors).
    {"layer-shell", [](const SessionFacts& f) { return f.layerShell; }, "wayland;xcb", false, makeLayerShellHost,
     nullptr},
    // The extension runs the desktop: hand over to the instance it started.
    {"hand-over", [](const SessionFacts& f) { return f.extensionEnabled; }, "xcb", false, refuseNoLayerShell, nullptr},
    // X11 desktop windows through Xwayland (GNOME without the extension): Wayland windows
    // do not pause it.
    {"xwayland", [](const SessionFacts& f) { return f.xwayland; }, "xcb", true,
     [](const HostOptions& options, DesktopRefusal* refusal) {
         std::optional<DesktopPlatform> p = makeX11Host(options, refusal);
         if (p)
             noteGnomeThroughXwayland(*p);
         return p;
     },
     gnomeExtensionOffers},
    // Nothing can show a background here.
    {"none", [](const SessionFacts&) { return true; }, "wayland;xcb", false, refuseNoLayerShell, nullptr},
};

bool is(const DesktopSession& s, std::string_view name)
{
    return s.host && s.host->name == name;
}

// A compositor is named and the session (or Qt's platform, when chosen) is Wayland's; a
// session of unknown type with a compositor counts as Wayland too.
bool waylandSession()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    return type == "wayland" || qgetenv("QT_QPA_PLATFORM").startsWith("wayland") || type.isEmpty();
}

// The web host's library (desktop/web/web_plugin.h): its page factory, none when it cannot
// be opened.
DesktopWindow::PageFactory openWebLibrary()
{
    // Qt WebEngine shares its GL resources through QtGui's global share context and looks
    // for it as its library loads. The application is not asked for one at start
    // (Qt::AA_ShareOpenGLContexts: a GL context of its own, and memory, in every run that
    // never shows the page): it is made here, as the application would have made it.
    if (!QOpenGLContext::globalShareContext()) {
        auto* share = new QOpenGLContext(qApp);
        share->create();
        qt_gl_set_global_share_context(share);
    }
    std::string why;
    void* entry = base::programLibraryEntry(webPluginFile, webPluginEntry, &why);
    if (!entry) {
        qWarning("glimfen-desktop: the web page cannot be shown: %s", why.c_str());
        return {};
    }
    DesktopWindow::PageFactory pages;
    reinterpret_cast<MakeWebPagesEntry>(entry)(pages);
    return pages;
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

// What can be known before the application object exists (the extension's state is asked
// on the session bus later). A compositor that cannot be reached counts as offering
// layer-shell: that host then says why it cannot connect.
SessionFacts sessionFacts()
{
    SessionFacts f;
    f.wayland = waylandSession();
    f.forceX11 = !qEnvironmentVariableIsEmpty("GLIMFEN_ALLOW_XWAYLAND");
    f.fromExtension = qgetenv(gnomeExtensionVariable) == "1";
    // The extension hands its client a connection of its own (WAYLAND_SOCKET), which the
    // first connection made takes: that must be Qt's, so nothing is asked here then.
    if (f.wayland && !f.forceX11 && !f.fromExtension)
        f.layerShell = waylandOffersLayerShell().value_or(true);
    f.xwayland = !qEnvironmentVariableIsEmpty("DISPLAY");
    f.plasmaPlugin = plasmaPluginSession();
    f.desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return f;
}

} // namespace

std::span<const DesktopHost> desktopHosts()
{
    return hosts;
}

DesktopSession prepareDesktopPlatform()
{
    DesktopSession s;
    s.facts = sessionFacts();
    s.host = &chooseHost(s.facts, hosts);
    if (const char* platform = qtPlatformFor(*s.host, s.facts, !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")))
        qputenv("QT_QPA_PLATFORM", platform);
    // Qt WebEngine's GL share context is made when its library is opened (openWebLibrary).
    return s;
}

bool desktopRunsInExtension(const DesktopSession& s)
{
    if (!is(s, "xwayland") && !is(s, "none"))
        return false;
    SessionFacts f = s.facts;
    f.extensionEnabled = gnomeExtensionState(QDBusConnection::sessionBus()).enabled;
    return std::string_view(chooseHost(f, hosts).name) == "hand-over";
}

bool desktopFromExtension(const DesktopSession& s)
{
    return is(s, "gnome");
}

bool gnomeSession(const DesktopSession& s)
{
    if (!s.gnome)
        s.gnome = s.facts.desktops.contains(QLatin1String("GNOME")) || is(s, "gnome") ||
                  (is(s, "xwayland") && gnomeExtensionState(QDBusConnection::sessionBus()).shell);
    return *s.gnome;
}

std::optional<DesktopPlatform> makeDesktopPlatform(const DesktopSession& s, const DesktopPlatformOptions& options,
                                                   DesktopRefusal* refusal)
{
    return s.host->make({options.webRenderer, webPagesOnDemand()}, refusal);
}

std::unique_ptr<HostOffers> hostOffers(const DesktopSession& s)
{
    return s.host->offers ? s.host->offers() : nullptr;
}

} // namespace glimfen
