#pragma once
// One screen's desktop window: the borderless window at desktop level that shows the
// background through the native renderer or, where that cannot run, the web engine page.
// The window system (an X11 window, later perhaps a layer-shell surface), the renderer
// and the page each sit behind a small interface, so that this state machine and the
// controller above it are the same everywhere.
//
//   Empty       no renderer, no page          created for a screen
//   Native      renderer                      useNative()
//   Web loading page, not loaded              showWeb() from Empty or Native
//   Web loaded  page, loaded                  the page reports it finished loading

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QRect>
#include <QString>

#include "settings/edge_strips.h"
#include "desktop/global_space.h"
#include "engine/catalogue.h"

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
    // Unmap and destroy the native window.
    virtual void close() = 0;
    // Some of the window can be seen as far as the window system tells (mapped, not
    // fully obscured).
    virtual bool isExposed() const = 0;
    // The window a renderer's view shows frames in; none where frames cannot be shown
    // (a host without a window system window, as in tests).
    virtual ViewSurface* surface() { return nullptr; }
    std::function<void()> onExposureChanged;
};

// The native renderer as the host drives it.
class BackgroundRenderer {
public:
    virtual ~BackgroundRenderer() = default;
    virtual void apply(const NativeSettings& settings) = 0;
    // Draws one frame at once when paused.
    virtual void setStrips(const EdgeStrips& strips) = 0;
    virtual bool running() const = 0;
    // A change resets the frame clock and pauses or unpauses the view.
    virtual void setRunning(bool running) = 0;
    // Points from the window's top-left corner, y down; -9999 = not on this screen.
    virtual void setMouse(double x, double y) = 0;
    // The CPU budget's level: the drawable at `scale` times the style's render scale and
    // at most `fpsCap` frames a second (1 and 0: as the settings say).
    virtual void setQuality(double scale, int fpsCap)
    {
        (void)scale;
        (void)fpsCap;
    }
};

// The web engine page in a window.
class WebPage {
public:
    virtual ~WebPage() = default;
    // Evaluate a script in the loaded page; the result and any error are ignored.
    virtual void evaluate(const QString& script) = 0;
    // Set by the window: the page finished loading.
    std::function<void()> onLoaded;
    // Set by the window: the page cannot load (its file is missing, the load failed).
    std::function<void()> onFailed;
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
    BackgroundRenderer* renderer() { return m_renderer.get(); }
    WebPage* page() { return m_web.get(); }
    bool loaded() const { return m_loaded; }
    const std::vector<QString>& pending() const { return m_pending; }
    const EdgeStrips& strips() const { return m_strips; }

    // The controller's native path for this window: drop any page (and what was queued
    // for it), make the renderer if there is none and hand it the current strips.
    void useNative(const RendererFactory& makeRenderer);
    // Switch to the web page (if not there yet) and send it the settings and strips.
    // Without a page factory the window keeps nothing on it and the calls are dropped.
    void showWeb(const QString& json, const PageFactory& makePage);
    void setStrips(const EdgeStrips& strips);
    // Evaluate a script call on the page now, or queue it until the page has loaded;
    // dropped when there is no page.
    void run(const QString& script);
    // The page reports that it finished loading.
    void pageLoaded();
    // The page reports that it cannot load: what was queued goes, and nothing more is.
    void pageFailed();
    // Unmap and close the native window (the controller drops the object after this).
    void close();

private:
    std::uint32_t m_screenID;
    GlobalFrame m_frame;
    std::unique_ptr<WindowHost> m_host;
    std::unique_ptr<WebPage> m_web;
    std::unique_ptr<BackgroundRenderer> m_renderer;
    bool m_loaded = false;
    bool m_pageFailed = false;
    std::vector<QString> m_pending;
    EdgeStrips m_strips;
};

// The page form of the strips, as a script argument.
QString pageText(const EdgeStrips& strips);

} // namespace glimfen
