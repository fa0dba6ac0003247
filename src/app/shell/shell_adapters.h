#pragma once
// The shell's adapters: what the panel's and the editor's models see of the desktops, and
// the panel's login switch where GNOME Shell's extension starts the program.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/panel/panel_model.h"
#include "app/strips/strips_model.h"

namespace glimfen {

class DesktopController;
class HostOffers;
struct DesktopSession;

// The panel's view of the desktops.
class ShellDesktop final : public PanelDesktop {
public:
    explicit ShellDesktop(DesktopController& controller) : m_controller(controller) {}
    void applyPrefs() override;
    void updateRunning() override;
    // What the host offers in the panel, with its word on why the picture does not show.
    const HostOffers* offers = nullptr;
    QStringList stillReasons() override;

private:
    DesktopController& m_controller;
};

// The editor's view of the screens and the desktop windows.
class ShellStrips final : public StripsDesktop {
public:
    explicit ShellStrips(DesktopController& controller) : m_controller(controller) {}
    std::vector<Screen> screens() override;
    std::optional<GlobalPoint> pointer() override;
    std::vector<std::uint32_t> windowScreens() override;
    void setWindowStrips(std::size_t window, const EdgeStrips& strips) override;

private:
    DesktopController& m_controller;
};

// The panel's login switch: GNOME Shell's extension's own state where the extension starts
// the program, else the autostart entry.
std::unique_ptr<LoginItem> shellLoginItem(const DesktopSession& session, const QString& program);

} // namespace glimfen
