#pragma once
// The renderer's view on a Wallpaper item: frames come from a precise timer at the
// preferred rate while unpaused (no timer at all while paused); each finished frame is
// read back at the drawable's size and handed to the item, whose scene graph stretches
// it over the screen. Our context is released after every frame, so that the thread is
// left as Qt Quick had it.

#include <QPointer>
#include <QTimer>

#include "render/render_view.h"

namespace glimfen::plasma {

class ModuleGlContext;
class WallpaperItem;

class ItemView final : public render::RenderView {
public:
    ItemView(WallpaperItem& item, ModuleGlContext& context);
    ~ItemView() override;

    render::SizeF bounds() const override;
    double backingScale() const override;
    void setPaused(bool paused) override;
    void setPreferredFps(int fps) override;
    void drawNow() override;
    void present(render::Texture& drawable) override;

private:
    void frame();

    QPointer<WallpaperItem> m_item;
    ModuleGlContext& m_context;
    QTimer m_timer;
};

} // namespace glimfen::plasma
