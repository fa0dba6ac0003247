#pragma once
// The screens as Qt sees them (one QScreen per RandR monitor on X11), with their
// identities; changes (added, removed, moved, resized, a new primary) arrive together
// at most once per pass of the event loop.

#include <functional>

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
    QTimer m_coalesce;
};

// The pointer from QCursor::pos(), in the controller's y-up space.
class QtPointerSource : public PointerSource {
public:
    GlobalPoint position() override;
};

} // namespace glimfen
