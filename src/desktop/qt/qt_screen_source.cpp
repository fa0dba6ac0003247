/*
 * Turns Qt's screens into the controller's list and reports when it changes. Screen signals and
 * recheck() end in changed(), which restarts a zero-length timer; when it fires, the layout goes
 * into m_seen before onChanged runs, so later rechecks compare with what was last reported.
 * screens() builds its list afresh on each call and keeps only the fallback ids between calls.
 */
#include "desktop/qt/qt_screen_source.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "desktop/screen_identity.h"

namespace glimfen {

QtScreenSource::QtScreenSource(DisplayIdOf displayIdOf, MonitorRectOf monitorRectOf)
    : m_displayIdOf(std::move(displayIdOf)), m_monitorRectOf(std::move(monitorRectOf))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        m_seen = layout(screens());
        if (onChanged)
            onChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtScreenSource::changed);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &QtScreenSource::changed);
    // Screens connected before this point raise no screenAdded, so they are watched here.
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    m_seen = layout(screens());
}

void QtScreenSource::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &QtScreenSource::changed);
}

void QtScreenSource::changed()
{
    m_coalesce.start();
}

void QtScreenSource::recheck()
{
    if (layout(screens()) != m_seen)
        changed();
}

std::vector<std::pair<std::uint32_t, QRect>> QtScreenSource::layout(const std::vector<ScreenInfo>& list) const
{
    // Order counts too: with several screens, a new primary moves to the front and makes the
    // layouts differ.
    std::vector<std::pair<std::uint32_t, QRect>> ids;
    for (const ScreenInfo& s : list)
        ids.emplace_back(s.displayID, s.geometry);
    return ids;
}

std::vector<ScreenInfo> QtScreenSource::screens()
{
    std::vector<ScreenInfo> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return list;
    QRect primaryGeometry = primary->geometry();
    for (QScreen* s : QGuiApplication::screens()) {
        ScreenInfo info;
        info.displayID = m_displayIdOf ? m_displayIdOf(*s) : 0;
        if (info.displayID == 0) {
            // The computed id is used only for a name not seen before: the first such name gets
            // 0xF0000000, the second 0xF0000001, and asking again returns the stored one.
            const std::uint32_t next = 0xF0000000u + std::uint32_t(m_fallbackIDs.size());
            info.displayID = m_fallbackIDs.try_emplace(s->name(), next).first->second;
        }
        info.stableID = stableID(*s, info.displayID);
        info.backingScale = s->devicePixelRatio();
        info.geometry = s->geometry();
        if (const std::optional<QRect> r = m_monitorRectOf ? m_monitorRectOf(info.displayID) : std::nullopt) {
            // Qt keeps a screen's position in root pixels and divides its size by the ratio.
            const double ratio = info.backingScale > 0 ? info.backingScale : 1.0;
            // With a ratio of 2, a 3840x2160 monitor at (1920, 0) becomes 1920x1080, still at
            // (1920, 0).
            info.geometry = QRect(r->topLeft(), QSize(qRound(r->width() / ratio), qRound(r->height() / ratio)));
        }
        if (s == primary)
            primaryGeometry = info.geometry;
        info.screen = s;
        list.push_back(info);
    }
    // Frames are computed in a second pass because they depend on the primary's final rectangle,
    // which the loop above may have replaced with the server's.
    const GlobalSpace space(primaryGeometry);
    for (ScreenInfo& info : list)
        info.frame = space.frame(info.geometry);
    // Qt lists its primary screen first; the list promises it whatever Qt does.
    std::stable_partition(list.begin(), list.end(), [primary](const ScreenInfo& info) { return info.screen == primary; });
    return list;
}

GlobalPoint QtPointerSource::position()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    return GlobalSpace(primary ? primary->geometry() : QRect()).pointer(QCursor::pos());
}

} // namespace glimfen
