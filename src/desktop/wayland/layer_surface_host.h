#pragma once
// One output's desktop window on Wayland: a wlr-layer-shell surface on the background
// layer of that output, anchored to all four edges (the compositor sizes it to the
// output), exclusive zone -1 (other surfaces' zones do not move it), no keyboard
// interactivity and an empty input region (every click goes to what is below: the
// compositor's own desktop), namespace "glimfen-desktop".
//
// The surface is made by orderFront(): an initial commit without a buffer, then nothing
// is drawn until the compositor's first configure gives the size. When the compositor
// closes the surface every native object is dropped at once. If its output went away,
// the controller's next rebuild drops the window; while the output is still there (it
// was switched off and on, the compositor reloaded), the surface is made again after a
// wait that doubles from half a second, a few times at most: a compositor that closes it
// every time gets no new surface after the last try, until the output changes.

#include <cstdint>
#include <functional>
#include <memory>

#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include "desktop/desktop_window.h"

struct wl_callback;
struct wl_egl_window;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace glimfen {

class WaylandConnection;
class WaylandEglContext;

class LayerSurfaceHost final : public WindowHost {
public:
    // outputName: the wl_output global's name (the screen's displayID).
    LayerSurfaceHost(std::shared_ptr<WaylandConnection> connection, WaylandEglContext* context,
                     std::uint32_t outputName, const QRect& geometry);
    ~LayerSurfaceHost() override;

    void place(const QRect& geometry) override;
    QRect geometry() const override { return m_geometry; }
    // A surface the compositor closed counts as shown while it is made again (the host
    // does that itself), and after the last try (the controller must not loop on it).
    bool isVisible() const override { return m_layer != nullptr || m_closed || m_reopen.isActive() || m_gaveUp; }
    void orderFront() override;
    void close() override;
    bool isExposed() const override { return m_configured && m_layer; }

    // For the view on this surface.
    // Size in points (the last configure; the screen's size before it).
    QSize size() const;
    int scale() const { return m_scale; }
    const QString& outputLabel() const { return m_label; }
    // The device's context current on this surface (its EGL surface made on first use);
    // false before the first configure, after closing, or on failure.
    bool makeCurrent();
    // Asks for the compositor's next frame callback, carried by the next swap.
    void requestFrame(std::function<void()> done);
    bool framePending() const { return m_frame != nullptr; }
    // Shows the back buffer (commits the surface).
    void swap();
    // The surface was configured (first time or new size): the view repaints.
    std::function<void()> onConfigured;

    // Protocol listener entry points.
    void configure(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void closedByCompositor();
    void frameDone();

private:
    void destroyNative();
    void reopen();

    std::shared_ptr<WaylandConnection> m_connection;
    WaylandEglContext* m_context;
    std::uint32_t m_outputName;
    QRect m_geometry;
    QString m_label;  // the output's connector name, for logs
    int m_scale = 1;

    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    wl_egl_window* m_eglWindow = nullptr;
    void* m_eglSurface = nullptr;
    wl_callback* m_frame = nullptr;
    std::function<void()> m_frameDone;
    QSize m_size;  // configured, points
    bool m_configured = false;
    bool m_closed = false;

    // Making the surface again after the compositor closed it: the wait, and the tries
    // left (a surface that lasts a minute earns them back).
    QTimer m_reopen;
    int m_reopens = 0;          // tries since the last surface that lasted
    bool m_gaveUp = false;      // after the last try, until the output changes
    std::int64_t m_madeAt = 0;  // when the surface was made, steady-clock milliseconds

public:
    static constexpr int maxReopens = 5;
    static constexpr int firstReopenDelayMs = 500;
};

} // namespace glimfen
