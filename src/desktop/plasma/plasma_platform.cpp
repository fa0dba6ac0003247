#include "desktop/plasma/plasma_platform.h"

#include "desktop/qt/qt_screen_source.h"

namespace glimfen {

namespace {

// A window that is never shown: plasmashell draws this screen.
class HiddenHost final : public WindowHost {
public:
    explicit HiddenHost(const QRect& geometry) : m_geometry(geometry) {}
    void place(const QRect& geometry) override { m_geometry = geometry; }
    QRect geometry() const override { return m_geometry; }
    bool isVisible() const override { return true; }
    void orderFront() override {}
    void close() override {}
    bool isExposed() const override { return false; }

private:
    QRect m_geometry;
};

} // namespace

DesktopPlatform makePlasmaPlatform()
{
    DesktopPlatform p;
    // Plasma's outputs have no RandR ids on Wayland: each screen gets an id of its own by name.
    p.screens = std::make_unique<QtScreenSource>(nullptr);
    p.makeHost = [](const ScreenInfo& s) -> std::unique_ptr<WindowHost> { return std::make_unique<HiddenHost>(s.geometry); };
    p.nativeAvailable = [] { return false; };
    p.makePage = [](WindowHost&) { return std::unique_ptr<WebPage>(); };
    p.drawnBy = QStringLiteral("Drawn by Plasma\u2019s wallpaper plugin");
    return p;
}

std::optional<DesktopPlatform> makePlasmaHost(const HostOptions&, DesktopRefusal*)
{
    return makePlasmaPlatform();
}

} // namespace glimfen
