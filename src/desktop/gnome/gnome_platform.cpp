#include "desktop/gnome/gnome_platform.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include "desktop/gnome/gnome_desktop_window.h"
#include "desktop/gnome/gnome_shell_source.h"
#include "desktop/logind_session_source.h"
#include "desktop/power_profiles_source.h"
#include "desktop/screen_sleep_source.h"
#include "desktop/qt/qt_screen_source.h"
#include "desktop/qt/qt_window_renderers.h"

namespace glimfen {

namespace {
// Where the budget counts GNOME Shell's time too: at 10 fps the shell's share alone was
// twice the budget on two 1920 x 1080 monitors on software GL.
constexpr int gnomeBudgetLowestFps = 4;

// The coverage source is the pointer source too: the controller owns both, so the pointer
// side is a thin view of the one the controller holds as coverage.
class ShellPointer final : public PointerSource {
public:
    explicit ShellPointer(GnomeShellSource& shell) : m_shell(shell) {}
    GlobalPoint position() override { return m_shell.position(); }

private:
    GnomeShellSource& m_shell;
};
} // namespace

DesktopPlatform makeGnomePlatform(bool useGl)
{
    QtGlContext* context = startQtWindowRendering(useGl);

    DesktopPlatform p;
    // Wayland outputs have no RandR ids: each screen gets an id of its own by name.
    p.screens = std::make_unique<QtScreenSource>(nullptr);
    p.power = std::make_unique<PowerProfilesSource>(QDBusConnection::systemBus());
    p.sleep = std::make_unique<ScreenSleepSource>(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), nullptr);
    p.session = std::make_unique<LogindSessionSource>(QDBusConnection::systemBus());
    auto shell = std::make_unique<GnomeShellSource>(QDBusConnection::sessionBus());
    p.pointer = std::make_unique<ShellPointer>(*shell);
    p.coverage = std::move(shell);
    p.makeHost = [](const ScreenInfo& s) -> std::unique_ptr<WindowHost> {
        return std::make_unique<GnomeDesktopWindow>(s.screen, s.geometry);
    };
    useQtWindowRenderers(p, context);
    // The shell copies every frame of ours into each monitor's background; on software GL
    // that costs it more than the frame costs us, and the more so the higher the frame rate.
    // The budget holds the two together, and may go down to a few frames a second for it.
    if (p.cpu) {
        const QDBusReply<uint> shell = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.gnome.Shell"));
        if (shell.isValid() && shell.value() > 0) {
            p.cpu = std::make_unique<ProcessAndPeerCpuSource>(long(shell.value()));
            p.budgetLowestFps = gnomeBudgetLowestFps;
            p.budgetAlsoCounts = "GNOME Shell";
        }
    }
    return p;
}

std::optional<DesktopPlatform> makeGnomeHost(const HostOptions& options, DesktopRefusal*)
{
    DesktopPlatform p = makeGnomePlatform(!options.webRenderer);
    p.makePage = options.webPages;
    return p;
}

} // namespace glimfen
