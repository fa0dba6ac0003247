/*
 * Builds the screen list from Qt's screens and reports changes to it. Signals for screens coming,
 * going, changing geometry or becoming primary all start one timer, so a burst of them ends in a
 * single onChanged; screens() reads Qt's screens afresh on each call and keeps only the fallback
 * numbers.
 */
#include "desktop/x11/qt_screen_source.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "desktop/screen_identity.h"

namespace glimfen {

QtScreenSource::QtScreenSource(DisplayIdOf displayIdOf) : m_displayIdOf(std::move(displayIdOf))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        if (onChanged)
            onChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtScreenSource::changed);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &QtScreenSource::changed);
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
}

void QtScreenSource::watch(QScreen* screen)
{
    // Qt drops this connection when the screen object is destroyed, so a removed screen needs no
    // unwatching.
    connect(screen, &QScreen::geometryChanged, this, &QtScreenSource::changed);
}

void QtScreenSource::changed()
{
    m_coalesce.start();
}

std::vector<ScreenInfo> QtScreenSource::screens()
{
    std::vector<ScreenInfo> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return list;
    const GlobalSpace space(primary->geometry());
    for (QScreen* s : QGuiApplication::screens()) {
        ScreenInfo info;
        info.displayID = m_displayIdOf ? m_displayIdOf(*s) : 0;
        if (info.displayID == 0) {
            // Screens without an ID are numbered by name: the first gets 0xF0000000, the second
            // 0xF0000001. try_emplace keeps the number a name already has, so it stays the same
            // across calls.
            const std::uint32_t next = 0xF0000000u + std::uint32_t(m_fallbackIDs.size());
            info.displayID = m_fallbackIDs.try_emplace(s->name(), next).first->second;
        }
        info.stableID = stableID(*s, info.displayID);
        info.geometry = s->geometry();
        info.frame = space.frame(info.geometry);
        info.backingScale = s->devicePixelRatio();
        info.screen = s;
        list.push_back(info);
    }
    return list;
}

GlobalPoint QtPointerSource::position()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    // With no primary screen, an empty rectangle takes the place of its geometry.
    return GlobalSpace(primary ? primary->geometry() : QRect()).pointer(QCursor::pos());
}

} // namespace glimfen
