#pragma once
// The screens as Qt sees them (one QScreen per RandR monitor on X11), with their
// identities; changes (added, removed, moved, resized, a new primary) arrive together
// at most once per pass of the event loop.
//
// A screen whose display id cannot be found (0 from displayIdOf: no RandR answer) gets
// one of its own, kept per screen name for the life of the process, so every screen
// still has its own window. These ids start at 0xF0000000, above any X resource id or
// atom (whose top three bits are zero), so they never meet a RandR id.

#include <functional>
#include <map>

#include <QObject>
#include <QTimer>

#include "desktop/platform_sources.h"

namespace glimfen {

class QtScreenSource : public QObject, public ScreenSource {
    Q_OBJECT
public:
    using DisplayIdOf = std::function<std::uint32_t(const QScreen&)>;
    explicit QtScreenSource(DisplayIdOf displayIdOf);
    std::vector<ScreenInfo> screens() override;

private:
    void watch(QScreen* screen);
    void changed();
    DisplayIdOf m_displayIdOf;
    std::map<QString, std::uint32_t> m_fallbackIDs;
    QTimer m_coalesce;
};

// The pointer from QCursor::pos(), in the controller's y-up space.
class QtPointerSource : public PointerSource {
public:
    GlobalPoint position() override;
};

} // namespace glimfen
