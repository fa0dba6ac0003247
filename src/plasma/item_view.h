#pragma once
// The renderer's view on a Wallpaper item, on the module's render thread (render_thread.h):
// frames come from a precise timer at the preferred rate while unpaused (no timer at all
// while paused); each finished frame is read back at the drawable's size and put in the
// item's FrameHandover, from which the item takes the latest one on the GUI thread. The
// view knows the item only by the size and scale the GUI thread last posted: it never
// touches the item. Our context is released after every frame.

#include <memory>
#include <mutex>

#include <QImage>
#include <QPointer>
#include <QTimer>

#include "render/render_view.h"

namespace glimfen::plasma {

class ModuleGlContext;
class WallpaperItem;

// One item's frames, from the render thread to the GUI thread. The render thread puts each
// finished frame in and, when none is waiting yet, posts the GUI thread word of it; the
// GUI thread takes the latest then (frames put in meanwhile replace each other). The lock
// guards a picture's handle only, never a copy or an allocation, and the GUI thread only
// tries it: when the render thread holds it, the GUI thread comes back from its event
// loop rather than wait.
class FrameHandover : public std::enable_shared_from_this<FrameHandover> {
public:
    // Made on the GUI thread, held by a shared pointer (word of a frame holds it too).
    explicit FrameHandover(WallpaperItem& item);

    // Render thread.
    void put(QImage frame);
    // The view paused or went on: the item is told after the frames put in before.
    void running(bool running);

    // GUI thread: the frame put in last, shown on the item; and no more of them (the
    // renderer is gone, and frames still on their way are not shown).
    void take();
    void detach() { m_item = nullptr; }

private:
    QPointer<WallpaperItem> m_item; // GUI thread only
    std::mutex m_lock;
    QImage m_frame;
    bool m_told = false;
};

class ItemView final : public render::RenderView {
public:
    ItemView(std::shared_ptr<FrameHandover> frames, ModuleGlContext& context, render::SizeF bounds, double scale);
    ~ItemView() override;

    render::SizeF bounds() const override { return m_bounds; }
    double backingScale() const override { return m_scale; }
    // The item's size in points and its window's pixels per point, as the GUI thread saw them.
    void setPlacement(render::SizeF bounds, double scale);
    void setPaused(bool paused) override;
    void setPreferredFps(int fps) override;
    void drawNow() override;
    void present(render::Texture& drawable) override;

private:
    void frame();

    std::shared_ptr<FrameHandover> m_frames;
    ModuleGlContext& m_context;
    render::SizeF m_bounds;
    double m_scale;
    QTimer m_timer;
};

} // namespace glimfen::plasma
