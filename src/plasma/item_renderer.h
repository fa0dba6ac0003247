#pragma once
// A Wallpaper item's native renderer as the controller on the GUI thread drives it: every
// call is posted to the module's render thread, where the renderer itself (a
// NativeRenderer over an ItemView) is made, driven and destroyed; nothing here waits for
// it. Whether it runs is answered at once (what was asked last); the item's `running`
// follows when the render thread has paused or unpaused its view, after the frames drawn
// before. The item's size and its window's scale are posted as they change.

#include <memory>

#include <QMetaObject>
#include <QPointer>

#include "desktop/background.h"

namespace glimfen::plasma {

class FrameHandover;
class ModuleGlContext;
class RenderThread;
class WallpaperItem;

class ItemRenderer final : public BackgroundRenderer {
public:
    ItemRenderer(RenderThread& thread, WallpaperItem& item, ModuleGlContext& context);
    ~ItemRenderer() override;

    void apply(const NativeSettings& settings) override;
    void setStrips(const EdgeStrips& strips) override;
    bool running() const override { return m_running; }
    void setRunning(bool running) override;
    void setMouse(double x, double y) override;
    void setQuality(double scale, int fpsCap) override;

    struct Side; // the render thread's part

private:
    void placed();

    RenderThread& m_thread;
    QPointer<WallpaperItem> m_item;
    std::shared_ptr<Side> m_side;
    std::shared_ptr<FrameHandover> m_frames;
    bool m_running = false;
    QMetaObject::Connection m_width, m_height, m_placement;
};

} // namespace glimfen::plasma
