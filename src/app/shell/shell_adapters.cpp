#include "app/shell/shell_adapters.h"

#include <QDBusConnection>

#include "app/panel/autostart_entry.h"
#include "app/panel/still_reasons.h"
#include "app/shell/shell_log.h"
#include "desktop/desktop_controller.h"
#include "desktop/gnome/gnome_extension.h"
#include "desktop/host_offers.h"
#include "desktop/plasma_wallpaper.h"
#include "desktop/platform/desktop_platform.h"

namespace glimfen {

namespace {

// Started by GNOME Shell's extension, the program starts at login while the extension is
// enabled: the switch is the extension's own state (a login entry would start a second
// instance, which hands over and ends). Off disables the extension, which ends this
// program, and removes a login entry left from before.
class GnomeExtensionLogin final : public LoginItem {
public:
    explicit GnomeExtensionLogin(const QString& program) : m_entry(program) {}
    bool enabled() const override { return gnomeExtensionState(QDBusConnection::sessionBus()).enabled; }
    bool enable(QString* why) override { return enableGnomeExtension(QDBusConnection::sessionBus(), why); }
    bool disable(QString* why) override
    {
        QString entryWhy;
        if (!m_entry.disable(&entryWhy))
            qCWarning(glimfenShell, "the login entry could not be removed: %s", qPrintable(entryWhy));
        return disableGnomeExtension(QDBusConnection::sessionBus(), why);
    }

private:
    AutostartEntry m_entry;
};

} // namespace

void ShellDesktop::applyPrefs() { m_controller.applyPrefs(); }

void ShellDesktop::updateRunning() { m_controller.updateRunning(); }

QStringList ShellDesktop::stillReasons()
{
    if (const QStringList host = offers ? offers->stillReasons() : QStringList(); !host.isEmpty())
        return host;
    if (!m_controller.drawnBy().isEmpty()) {
        // The plugin's own word when it cannot draw (a shader file missing, no GL).
        const QString plugin = plasmaWallpaperStatus();
        if (!plugin.isEmpty() && plugin != QLatin1String("running"))
            return {plugin};
        return {m_controller.drawnBy()};
    }
    QStringList lines = stillReasonLines(m_controller);
    if (!m_controller.hostNote().isEmpty())
        lines.append(m_controller.hostNote());
    return lines;
}

std::vector<StripsDesktop::Screen> ShellStrips::screens()
{
    std::vector<Screen> out;
    for (const ScreenInfo& s : m_controller.screens())
        out.push_back({s.stableID, s.displayID, s.frame});
    return out;
}

std::optional<GlobalPoint> ShellStrips::pointer() { return m_controller.pointer(); }

std::vector<std::uint32_t> ShellStrips::windowScreens()
{
    std::vector<std::uint32_t> out;
    for (const auto& w : m_controller.windows())
        out.push_back(w->screenID());
    return out;
}

void ShellStrips::setWindowStrips(std::size_t window, const EdgeStrips& strips)
{
    if (window < m_controller.windows().size())
        m_controller.windows()[window]->setStrips(strips);
}

std::unique_ptr<LoginItem> shellLoginItem(const DesktopSession& session, const QString& program)
{
    if (desktopFromExtension(session))
        return std::make_unique<GnomeExtensionLogin>(program);
    return autostartLoginItem(program);
}

} // namespace glimfen
