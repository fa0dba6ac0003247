#pragma once
// One screen's desktop window: the window at desktop level that shows the background
// through the native renderer or, where that cannot run, the web page. The window system
// (an X11 window, a layer-shell surface) sits behind WindowHost and the background behind
// Background, so this state machine and the controller above it are the same on every
// host.
//
//   Empty   no background                 created for a screen
//   Native  a BackgroundRenderer          useNative()
//   Web     a WebBackground (loading,     showWeb() from Empty or Native
//           loaded or failed)

#include <cstdint>
#include <functional>
#include <memory>

#include <QRect>
#include <QString>

#include "desktop/background.h"
#include "desktop/global_space.h"
#include "desktop/web_background.h"
#include "settings/edge_strips.h"

namespace glimfen {

struct ScreenInfo;
class ViewSurface;

// The platform window covering one screen.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Cover this rectangle (Qt global coordinates) and redisplay at once.
    virtual void place(const QRect& geometry) = 0;
    virtual QRect geometry() const = 0;
    virtual bool isVisible() const = 0;
    // Map the window (below everything else, as a desktop window is).
    virtual void orderFront() = 0;
    // Unmap the window, keeping it for a later orderFront. Only the X11 host is ever asked
    // (its window manager may keep ours above the desktop's icons).
    virtual void withdraw() {}
    // Unmap and destroy the native window.
    virtual void close() = 0;
    // Some of the window can be seen as far as the window system tells (mapped, not
    // fully obscured).
    virtual bool isExposed() const = 0;
    // The Qt window a view or a page shows frames in; none where the host has no Qt
    // window (a layer-shell surface, a host in tests).
    virtual ViewSurface* surface() { return nullptr; }
    std::function<void()> onExposureChanged;
};

class DesktopWindow {
public:
    using RendererFactory = std::function<std::unique_ptr<BackgroundRenderer>(WindowHost&)>;
    using PageFactory = std::function<std::unique_ptr<WebPage>(WindowHost&)>;

    DesktopWindow(const ScreenInfo& screen, std::unique_ptr<WindowHost> host);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    std::uint32_t screenID() const { return m_screenID; }
    void setScreenID(std::uint32_t id) { m_screenID = id; }
    // The window's frame in the controller's y-up space.
    const GlobalFrame& frame() const { return m_frame; }
    // Move the window onto a screen: its frame becomes the screen's.
    void moveTo(const ScreenInfo& screen);

    WindowHost& host() { return *m_host; }
    // What shows the background now (none before the first settings, or where neither
    // a renderer nor a page could be made).
    Background* background() { return m_background.get(); }
    // The background when it is the native renderer, or the web page.
    BackgroundRenderer* renderer() { return dynamic_cast<BackgroundRenderer*>(m_background.get()); }
    WebBackground* web() { return dynamic_cast<WebBackground*>(m_background.get()); }
    const EdgeStrips& strips() const { return m_strips; }

    // The controller's native path for this window: drop any page (and what was queued
    // for it), make the renderer if there is none and hand it the current strips.
    void useNative(const RendererFactory& makeRenderer);
    // Switch to the web page (if not there yet) and send it the settings and strips.
    // Without a page factory the window keeps nothing on it.
    void showWeb(const QString& json, const PageFactory& makePage);
    void setStrips(const EdgeStrips& strips);
    // Unmap and close the native window (the controller drops the object after this).
    void close();

private:
    std::uint32_t m_screenID;
    GlobalFrame m_frame;
    std::unique_ptr<WindowHost> m_host;
    std::unique_ptr<Background> m_background;
    EdgeStrips m_strips;
};

} // namespace glimfen
