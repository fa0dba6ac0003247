#pragma once
// The renderer's view in a Qt window (a desktop window, a layer-shell surface, a saver's
// window): frames come from a timer at the preferred rate while unpaused; while paused
// there is no timer at all (no wake-ups). The renderer draws into the view's colour
// target at its render scale; presenting stretches that target over the window with a
// linear filter. The backing scale is the window's screen's.

#include <chrono>

#include <QTimer>

#include "render/render_view.h"

class QWindow;

namespace glimfen {

class QtGlContext;
class ViewSurface;

class QtWindowView final : public render::RenderView {
public:
    QtWindowView(ViewSurface& surface, QtGlContext& context);
    ~QtWindowView() override;

    render::SizeF bounds() const override;
    double backingScale() const override;
    void setPaused(bool paused) override;
    void setPreferredFps(int fps) override;
    void present(render::Texture& drawable) override;

    // Frames shown so far.
    long framesShown() const { return m_frames; }
    // The frame timer's interval (a precise timer) for a preferred rate, which is taken
    // between 1 and 240 frames a second.
    static std::chrono::milliseconds frameInterval(int fps);

private:
    void repaint();
    void blit(const render::Texture* drawable);

    ViewSurface& m_surface;
    QWindow& m_window;
    QtGlContext& m_context;
    QTimer m_timer;
    long m_frames = 0;
};

} // namespace glimfen
