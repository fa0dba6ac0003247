#pragma once
// What the renderer draws through: the view a host shows. Implementations:
//  - HeadlessView (render/headless_view.h): an offscreen colour target only, for tests
//    and glimfen-render;
//  - QtWindowView (view/qt_window_view.h): a Qt window (the X11 desktop windows), paced
//    by a timer at the preferred rate while unpaused;
//  - LayerSurfaceView (desktop/wayland/layer_surface_view.h): a wlr-layer-shell surface,
//    paced by the compositor's frame callbacks and the preferred rate;
//  - ForeignWindowView (view/foreign_window_view.h): the screen saver's view on a window
//    of another program, drawn only when the saver asks.
// The window views present by making the device's context current on their window and
// stretching the colour target over it (linear filter). The colour target's row 0 is the
// top of the picture, so a window blit flips it (source rows 0..h go to window rows h..0
// in GL's bottom-up window coordinates).
//
// The base class owns the colour target ("the drawable"): a device texture of format 80
// at the drawable size the renderer sets, remade when that size changes. Frames are
// drawn by the delegate (the renderer's render()) when the view asks for one: from its
// own timer while unpaused, or at once through drawNow().

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "render/gpu_resources.h"

namespace glimfen::render {

struct SizeF {
    double width = 0, height = 0;
};

class RenderView {
public:
    virtual ~RenderView();

    // The view's size in points (Qt's device-independent pixels).
    virtual SizeF bounds() const = 0;
    // Pixels per point of the screen the view's window is on; 1 when it has no window.
    virtual double backingScale() const = 0;

    // The drawable's size in pixels, set by the renderer (it is not resized by the view).
    void setDrawableSize(int w, int h);
    int drawableWidth() const { return m_drawableW; }
    int drawableHeight() const { return m_drawableH; }

    bool paused() const { return m_paused; }
    virtual void setPaused(bool paused) { m_paused = paused; }
    // The preferred rate, taken between minFps and maxFps frames a second.
    int preferredFps() const { return m_fps; }
    virtual void setPreferredFps(int fps) { m_fps = std::clamp(fps, minFps, maxFps); }
    static constexpr int minFps = 1;
    static constexpr int maxFps = 240;
    // The frame interval of a timer-paced view for a rate (taken between minFps and
    // maxFps), rounded to the nearest millisecond: 24 fps gives 42 ms, 23.8 frames a
    // second; truncated, 41 ms would give 24.4.
    static std::chrono::milliseconds frameInterval(int fps)
    {
        const int rate = std::clamp(fps, minFps, maxFps);
        return std::chrono::milliseconds((2000 + rate) / (2 * rate));
    }

    // Who draws a frame when the view wants one.
    void setDelegate(std::function<void()> draw) { m_delegate = std::move(draw); }
    // Draws one frame now (synchronously, through the delegate).
    virtual void drawNow();

    // For the delegate, during a frame: the colour target at the drawable size, made or
    // remade as needed; nullptr when it cannot be had (the frame is then skipped).
    Texture* currentDrawable();
    // The last colour target (for read-back); may be null.
    const std::shared_ptr<Texture>& drawable() const { return m_drawable; }
    // Shows the finished frame. Headless: nothing to show.
    virtual void present(Texture& drawable);

protected:
    void callDelegate()
    {
        if (m_delegate)
            m_delegate();
    }

private:
    std::function<void()> m_delegate;
    std::shared_ptr<Texture> m_drawable;
    int m_drawableW = 1, m_drawableH = 1;
    bool m_paused = true;
    int m_fps = 60;
};

} // namespace glimfen::render
