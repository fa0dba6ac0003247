#pragma once
// What the desktop controller needs to know about the machine, each behind a small
// interface: the screens, the power profile, whether the displays sleep, whether our
// login session is the active one, which screens are covered, and where the pointer is.
// The D-Bus implementations live beside this file, the X11 and Wayland ones in x11/ and
// wayland/; the controller's tests use fakes. A source that has nothing to report (no
// power-profiles-daemon, no logind) means "no restriction".
//
// Change callbacks are set by the controller, which owns the sources; they are called on
// the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QRect>
#include <QString>

#include "desktop/global_space.h"

class QScreen;

namespace glimfen {

struct ScreenInfo {
    std::uint32_t displayID = 0;  // matches a window to its screen while it stays connected
    QString stableID;             // key of the screen's stored strips, kept across reconnections
    QRect geometry;               // Qt global coordinates (y down), device-independent pixels
    GlobalFrame frame;            // the same rectangle in the controller's y-up space
    double backingScale = 1;      // device pixels per point
    QScreen* screen = nullptr;    // the Qt screen behind it (absent in tests)
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // The connected screens, primary first.
    virtual std::vector<ScreenInfo> screens() = 0;
    // Screens added or removed, or one changed its geometry.
    std::function<void()> onChanged;
};

class PowerSource {
public:
    virtual ~PowerSource() = default;
    // The power-saver profile is active.
    virtual bool powerSaver() = 0;
    std::function<void()> onChanged;
};

class SleepSource {
public:
    virtual ~SleepSource() = default;
    // The controller says whether any window runs: a source that must poll (DPMS) does so
    // only then.
    virtual void setPolling(bool) {}
    // The displays sleep already when the controller starts.
    virtual bool asleep() const { return false; }
    std::function<void()> onSleep;
    std::function<void()> onWake;
};

class SessionSource {
public:
    virtual ~SessionSource() = default;
    // The session is the active one (also when the controller starts).
    virtual bool active() const { return true; }
    std::function<void()> onResignActive;
    std::function<void()> onBecomeActive;
};

// A file manager's desktop window, which draws the desktop's icons, hides a whole screen.
struct IconCover {
    QString program;               // its name, as in "xfdesktop"
    bool needsCompositing = false; // see-through, but nothing composites it
    // The window manager keeps our window above these icons whatever it is asked: ours
    // gives way (is taken off the screen) while they are there, so the icons show.
    bool givesWay = false;
    friend bool operator==(const IconCover&, const IconCover&) = default;
};

class CoverageSource {
public:
    virtual ~CoverageSource() = default;
    // A window of another program covers the whole screen of this geometry (Qt global).
    virtual bool covered(const QRect& geometry) = 0;
    // The icons over the whole screen of this geometry, when they hide it.
    virtual std::optional<IconCover> iconsOver(const QRect&) { return std::nullopt; }
    std::function<void()> onChanged;
};

class PointerSource {
public:
    virtual ~PointerSource() = default;
    // The pointer in the y-up global space.
    virtual GlobalPoint position() = 0;
};

} // namespace glimfen
