#pragma once
// The screens as Qt sees them (one QScreen per RandR monitor on X11, per output on
// Wayland), primary first, with their identities; changes (added, removed, moved, resized, a new primary) arrive together
// at most once per pass of the event loop.
//
// Qt does not always say when a RandR monitor changes: a monitor taken away and set again
// at another size before Qt looked keeps its QScreen, with the old geometry and no signal.
// Where the server can be asked (monitorRectOf), a screen's rectangle comes from the
// server itself, and recheck() (called on the server's RandR notifications) reports the
// screens as changed when their rectangles differ from the ones last seen.
//
// A screen whose display id cannot be found (0 from displayIdOf: no RandR answer) gets
// one of its own, kept per screen name for the life of the process, so every screen
// still has its own window. These ids start at 0xF0000000, above any X resource id or
// atom (whose top three bits are zero), so they never meet a RandR id.

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QTimer>

#include "desktop/platform_sources.h"

namespace glimfen {

class QtScreenSource : public QObject, public ScreenSource {
    Q_OBJECT
public:
    using DisplayIdOf = std::function<std::uint32_t(const QScreen&)>;
    using MonitorRectOf = std::function<std::optional<QRect>(std::uint32_t displayID)>;
    explicit QtScreenSource(DisplayIdOf displayIdOf, MonitorRectOf monitorRectOf = {});
    std::vector<ScreenInfo> screens() override;
    void recheck();

private:
    void watch(QScreen* screen);
    void changed();
    std::vector<std::pair<std::uint32_t, QRect>> layout(const std::vector<ScreenInfo>& list) const;
    DisplayIdOf m_displayIdOf;
    MonitorRectOf m_monitorRectOf;
    std::vector<std::pair<std::uint32_t, QRect>> m_seen; // as of the last change reported
    std::map<QString, std::uint32_t> m_fallbackIDs;
    QTimer m_coalesce;
};

// The pointer from QCursor::pos(), in the controller's y-up space.
class QtPointerSource : public PointerSource {
public:
    GlobalPoint position() override;
};

} // namespace glimfen
