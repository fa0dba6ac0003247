#include "desktop/desktop_platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QOpenGLContext>

#include "base/program_library.h"
#include "desktop/gnome/gnome_extension.h"
#include "desktop/gnome/gnome_platform.h"
#include "desktop/host_choice.h"
#include "desktop/plasma/plasma_platform.h"
#include "desktop/plasma_wallpaper.h"
#include "desktop/wayland/wayland_platform.h"
#include "desktop/web/web_plugin.h"
#include "desktop/x11/display_claim.h"
#include "desktop/x11/x11_platform.h"

// QtGui's global share context, which QGuiApplication makes at start when asked to
// (Qt::AA_ShareOpenGLContexts); exported by QtGui, declared in its private headers.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace glimfen {

namespace {

HostChoice g_host = HostChoice::x11;
// The extension is installed but unknown to the running shell (makeDesktopPlatform).
bool g_loginNeeded = false;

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
    return f;
}

// What the X11 host cannot see through Xwayland, said once in the log and in the panel.
const char xwaylandNote[] =
    "GNOME on Wayland without the Glimfen Desktop extension: the background runs through XWayland, so "
    "fullscreen Wayland windows do not pause it and the overview shows the stock wallpaper. The GNOME "
    "Shell extension gives the full picture.";

DesktopRefusal noLayerShellRefusal()
{
    return {QStringLiteral("Glimfen Desktop needs a compositor with the layer-shell protocol (sway, KDE Plasma, "
                           "Hyprland\u2026); GNOME on Wayland does not offer it. Log in to an X11 session to use "
                           "it there."),
            true};
}

DesktopPlatform x11Platform(const DesktopPlatformOptions& options)
{
    DesktopPlatform p = makeX11Platform(!options.webRenderer);
    p.makePage = webPagesOnDemand();
    return p;
}

} // namespace

void prepareDesktopPlatform()
{
    g_host = chooseHost(sessionFacts());
    const bool wayland = g_host == HostChoice::layerShell || g_host == HostChoice::gnome || g_host == HostChoice::none;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || g_host == HostChoice::xwayland)
        qputenv("QT_QPA_PLATFORM", g_host == HostChoice::gnome ? "wayland" : wayland ? "wayland;xcb" : "xcb");
    // Qt WebEngine's GL share context is made when its library is opened (openWebLibrary).
}

bool desktopRunsInExtension()
{
    if (g_host != HostChoice::xwayland && g_host != HostChoice::none)
        return false;
    SessionFacts f = sessionFacts();
    f.extensionEnabled = gnomeExtensionState(QDBusConnection::sessionBus()).enabled;
    return chooseHost(f) == HostChoice::handOver;
}

bool desktopFromExtension()
{
    return g_host == HostChoice::gnome;
}

bool gnomeExtensionOffered()
{
    if (g_host != HostChoice::xwayland)
        return false;
    const GnomeExtensionState state = gnomeExtensionState(QDBusConnection::sessionBus());
    return state.installed && !state.enabled;
}

bool gnomeSession()
{
    static const bool gnome = [] {
        if (qgetenv("XDG_CURRENT_DESKTOP").split(':').contains("GNOME") || g_host == HostChoice::gnome)
            return true;
        return g_host == HostChoice::xwayland && gnomeExtensionState(QDBusConnection::sessionBus()).shell;
    }();
    return gnome;
}

bool gnomeExtensionNeedsLogin()
{
    return g_loginNeeded;
}

bool useGnomeExtension(QString* why)
{
    return enableGnomeExtension(QDBusConnection::sessionBus(), why);
}

std::optional<DesktopPlatform> makeDesktopPlatform(const DesktopPlatformOptions& options, DesktopRefusal* refusal)
{
    // KDE Plasma 6 with our wallpaper plugin: plasmashell draws its desktop in a window that
    // covers whatever is put below it, so the plugin draws there (once the user chose it)
    // and we show no windows of our own.
    if (plasmaPluginSession())
        return makePlasmaPlatform();
    switch (g_host) {
    case HostChoice::layerShell: {
        QString why;
        bool noLayerShell = false;
        std::optional<DesktopPlatform> p = makeWaylandPlatform(&why, &noLayerShell);
        if (noLayerShell)
            *refusal = noLayerShellRefusal();
        else if (!p)
            *refusal = {why, false};
        return p;
    }
    case HostChoice::none:
    case HostChoice::handOver:
        *refusal = noLayerShellRefusal();
        return std::nullopt;
    case HostChoice::gnome: {
        DesktopPlatform p = makeGnomePlatform(!options.webRenderer);
        p.makePage = webPagesOnDemand();
        return p;
    }
    case HostChoice::xwayland:
    case HostChoice::x11:
        break;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        *refusal = {QStringLiteral("needs an X11 display (the platform is \"%1\")").arg(QGuiApplication::platformName()),
                    false};
        return std::nullopt;
    }
    // One instance draws a display, whichever session bus it runs with.
    QString why;
    std::shared_ptr<DisplayClaim> claim = DisplayClaim::take(&why);
    if (!claim) {
        *refusal = {why, false};
        return std::nullopt;
    }
    claim->onLost = [] {
        qWarning("glimfen-desktop: another Glimfen Desktop took over the desktop of this display: this one stops");
        QCoreApplication::exit(1);
    };
    DesktopPlatform p = x11Platform(options);
    p.displayClaim = std::move(claim);
    if (g_host == HostChoice::xwayland) {
        qInfo("glimfen-desktop: %s", xwaylandNote);
        p.note = QString::fromUtf8(xwaylandNote);
        const GnomeExtensionState state = gnomeExtensionState(QDBusConnection::sessionBus());
        if (state.shell && !state.installed && gnomeExtensionOnDisk()) {
            qInfo("glimfen-desktop: %s", gnomeExtensionLoginText);
            p.note = QString::fromUtf8(gnomeExtensionLoginText);
            g_loginNeeded = true;
        }
    }
    return p;
}

} // namespace glimfen
