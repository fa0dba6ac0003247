#pragma once
// What our GNOME Shell extension reports on the session bus (object
// /com/glimfen/Desktop/Shell on org.gnome.Shell): per monitor, its rectangle and whether a
// window covers it (fullscreen, or maximised and not minimised, on the active workspace,
// Wayland and X11 windows alike), whether the screens are locked, and the pointer. The
// state is read again each time the extension says it changed.

#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QRect>

#include "desktop/platform_sources.h"

namespace glimfen {

struct ShellMonitor {
    QRect geometry;  // logical pixels, the shell's global space (Qt's on Wayland)
    bool covered = false;
};

// Covered when the screens are locked, or when the monitor of this geometry is covered.
bool shellCovers(const std::vector<ShellMonitor>& monitors, bool locked, const QRect& geometry);

class GnomeShellSource : public QObject, public CoverageSource {
    Q_OBJECT
public:
    explicit GnomeShellSource(const QDBusConnection& bus);
    bool covered(const QRect& geometry) override;
    // The pointer in the y-up global space (where the shell does not answer: the origin).
    GlobalPoint position();

private Q_SLOTS:
    void stateChanged();

private:
    QDBusConnection m_bus;
    std::vector<ShellMonitor> m_monitors;
    bool m_locked = false;
};

} // namespace glimfen
