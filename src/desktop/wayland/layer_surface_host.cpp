/*
 * Keeps one layer-shell surface on an output and lends it to an EGL renderer. orderFront() creates
 * the Wayland objects and commits; the compositor's configure then sets the size and m_configured,
 * after which makeCurrent() can build the EGL surface and swap() can show frames. When the
 * compositor closes the surface, destroyNative() drops these objects and a timer leads back to
 * orderFront(), until the tries run out and place() starts them anew. The listeners hold the host
 * as a bare pointer, so the native objects must not outlive it.
 */
#include "desktop/wayland/layer_surface_host.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <wayland-client.h>
#include <wayland-egl.h>

#include "base/foreign_text.h"
#include "desktop/wayland/wayland_connection.h"
#include "desktop/wayland/wayland_egl_context.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace glimfen {

namespace {

LayerSurfaceHost* hostOf(void* data)
{
    return static_cast<LayerSurfaceHost*>(data);
}

void layerConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w, std::uint32_t h)
{
    hostOf(data)->configure(serial, w, h);
}

void layerClosed(void* data, zwlr_layer_surface_v1*)
{
    hostOf(data)->closedByCompositor();
}

const zwlr_layer_surface_v1_listener layerListener = {layerConfigure, layerClosed};

void frameCallbackDone(void* data, wl_callback*, std::uint32_t)
{
    hostOf(data)->frameDone();
}

const wl_callback_listener frameListener = {frameCallbackDone};

constexpr const char* layerNamespace = "glimfen-desktop";

// A surface that lasted this long was not closed by a compositor that closes every one.
constexpr std::int64_t lastedMs = 60'000;

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

LayerSurfaceHost::LayerSurfaceHost(std::shared_ptr<WaylandConnection> connection, WaylandEglContext* context,
                                   std::uint32_t outputName, const QRect& geometry)
    : m_connection(std::move(connection)), m_context(context), m_outputName(outputName), m_geometry(geometry)
{
    if (const WaylandOutput* o = m_connection->output(m_outputName)) {
        // The compositor's name for the output: for the log.
        m_label = o->name.isEmpty() ? QString::number(m_outputName) : base::foreignText(o->name, 64);
        m_scale = o->scale;
    }
    m_reopen.setSingleShot(true);
    QObject::connect(&m_reopen, &QTimer::timeout, [this] { reopen(); });
}

LayerSurfaceHost::~LayerSurfaceHost()
{
    destroyNative();
}

void LayerSurfaceHost::place(const QRect& geometry)
{
    // The compositor sizes the surface (anchored to every edge); a new size arrives as a
    // configure. Only the scale is ours to follow.
    m_geometry = geometry;
    // This comes before the scale check: orderFront() reads the output's current scale itself, so
    // after a successful reopen the check below finds nothing to do.
    if (m_gaveUp && !m_closed) {
        // The output changed since the last try: it may take a surface now.
        m_gaveUp = false;
        m_reopens = 0;
        reopen();
    }
    if (const WaylandOutput* o = m_connection->output(m_outputName); o && o->scale != m_scale && m_surface) {
        m_scale = o->scale;
        wl_surface_set_buffer_scale(m_surface, m_scale);
        // The EGL window is sized in buffer pixels, not points: 1920x1080 points at scale 2 need
        // 3840x2160.
        if (m_eglWindow)
            wl_egl_window_resize(m_eglWindow, size().width() * m_scale, size().height() * m_scale, 0, 0);
        if (m_configured && onConfigured)
            onConfigured();
    }
}

QSize LayerSurfaceHost::size() const
{
    return m_configured ? m_size : m_geometry.size();
}

void LayerSurfaceHost::orderFront()
{
    // A second call while the layer surface exists does nothing, so the controller and the reopen
    // timer can both end up here without making two.
    if (m_layer || m_closed || !m_connection->layerShell())
        return;
    const WaylandOutput* o = m_connection->output(m_outputName);
    if (!o) {
        // The output went between the screen list and this call: the next rebuild drops us.
        m_closed = true;
        return;
    }
    m_scale = o->scale;
    m_surface = wl_compositor_create_surface(m_connection->compositor());
    wl_surface_set_buffer_scale(m_surface, m_scale);
    // Nothing of the surface takes input; all of it is opaque.
    wl_region* none = wl_compositor_create_region(m_connection->compositor());
    wl_surface_set_input_region(m_surface, none);
    wl_region_destroy(none);
    wl_region* all = wl_compositor_create_region(m_connection->compositor());
    // The size is not known yet, so the region is 1048576 points a side; the part outside the
    // surface is ignored.
    wl_region_add(all, 0, 0, 1 << 20, 1 << 20);
    wl_surface_set_opaque_region(m_surface, all);
    wl_region_destroy(all);

    m_layer = zwlr_layer_shell_v1_get_layer_surface(m_connection->layerShell(), m_surface, o->output,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, layerNamespace);
    zwlr_layer_surface_v1_add_listener(m_layer, &layerListener, this);
    // Zero leaves both dimensions to the compositor, which the protocol allows only when opposite
    // edges are anchored, as the next call does.
    zwlr_layer_surface_v1_set_size(m_layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(m_layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(m_layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The first commit carries no buffer; the compositor answers with a configure.
    wl_surface_commit(m_surface);
    m_madeAt = steadyMs();
    m_connection->flush();
}

void LayerSurfaceHost::close()
{
    // Read before destroyNative() clears m_configured, after which the answer would be false in
    // every case. The timer is stopped as well, so that a waiting reopen cannot bring the surface
    // back.
    const bool wasExposed = isExposed();
    m_reopen.stop();
    destroyNative();
    m_closed = true;
    if (wasExposed && onExposureChanged)
        onExposureChanged();
}

void LayerSurfaceHost::configure(std::uint32_t serial, std::uint32_t width, std::uint32_t height)
{
    // The acknowledgement has to reach the compositor before the commit that answers this
    // configure, so it comes before the callbacks below, which may draw.
    zwlr_layer_surface_v1_ack_configure(m_layer, serial);
    QSize size{int(width), int(height)};
    // A zero in either dimension leaves the choice to the client: the output's logical size is
    // taken, or the last placed size if the output is gone.
    if (size.isEmpty()) {
        const WaylandOutput* o = m_connection->output(m_outputName);
        size = o ? o->logicalGeometry().size() : m_geometry.size();
    }
    const bool first = !m_configured;
    m_size = size.expandedTo(QSize(1, 1));
    m_configured = true;
    if (m_eglWindow)
        wl_egl_window_resize(m_eglWindow, m_size.width() * m_scale, m_size.height() * m_scale, 0, 0);
    // Only the first configure of a surface changes the exposure; later ones just resize and
    // repaint.
    if (first && onExposureChanged)
        onExposureChanged();
    if (onConfigured)
        onConfigured();
}

void LayerSurfaceHost::closedByCompositor()
{
    // A surface that lived for at least 60000 ms clears the count, so occasional closes over a
    // long session never add up to giving up.
    if (steadyMs() - m_madeAt >= lastedMs)
        m_reopens = 0;
    const bool wasExposed = isExposed();
    destroyNative();
    // With maxReopens at 5, five closes in quick succession each start a wait; the sixth ends here
    // and is logged as 6 times.
    if (m_reopens >= maxReopens) {
        qInfo("glimfen-desktop: the compositor closed the desktop surface on %s %d times; not making it again "
              "until the output changes",
              qPrintable(m_label), m_reopens + 1);
        m_gaveUp = true;
    } else {
        // The waits for counts 0 to 4 are 500, 1000, 2000, 4000 and 8000 ms.
        const int wait = firstReopenDelayMs << m_reopens;
        ++m_reopens;
        qInfo("glimfen-desktop: the compositor closed the desktop surface on %s; making it again in %d ms",
              qPrintable(m_label), wait);
        // Started before the exposure is told, so that the host counts as shown meanwhile.
        m_reopen.start(wait);
    }
    if (wasExposed && onExposureChanged)
        onExposureChanged();
}

void LayerSurfaceHost::reopen()
{
    // The surface may have been closed for good or already made by a direct orderFront() while the
    // timer ran.
    if (m_closed || m_layer)
        return;
    // Gone with its output: the controller's rebuild for the new output list drops us.
    if (!m_connection->output(m_outputName)) {
        m_closed = true;
        return;
    }
    orderFront();
}

bool LayerSurfaceHost::makeCurrent()
{
    if (!m_configured || !m_layer || !m_context)
        return false;
    // Made on first use because the size is known only after a configure. If the EGL surface
    // fails, the EGL window is kept and the next call tries again with it.
    if (!m_eglSurface) {
        if (!m_eglWindow)
            m_eglWindow = wl_egl_window_create(m_surface, m_size.width() * m_scale, m_size.height() * m_scale);
        m_eglSurface = m_eglWindow ? m_context->createSurface(m_eglWindow) : nullptr;
        if (!m_eglSurface)
            return false;
    }
    return m_context->makeCurrentOn(m_eglSurface);
}

void LayerSurfaceHost::requestFrame(std::function<void()> done)
{
    if (!m_surface)
        return;
    // While a callback is pending no second one is requested; only the function to run is
    // replaced, so the latest caller wins.
    if (!m_frame) {
        m_frame = wl_surface_frame(m_surface);
        wl_callback_add_listener(m_frame, &frameListener, this);
    }
    m_frameDone = std::move(done);
}

void LayerSurfaceHost::swap()
{
    if (m_eglSurface)
        m_context->swapBuffers(m_eglSurface);
}

void LayerSurfaceHost::frameDone()
{
    // The callback is destroyed and m_frame cleared before done() runs, so a requestFrame() made
    // inside it asks for a new callback instead of finding the spent one.
    wl_callback_destroy(m_frame);
    m_frame = nullptr;
    if (auto done = std::move(m_frameDone))
        done();
}

void LayerSurfaceHost::destroyNative()
{
    // A callback still pending is destroyed here, so frameDone() is not called for a surface that
    // is gone. Each pointer is cleared after use, which lets close() be followed by the
    // destructor.
    if (m_frame) {
        wl_callback_destroy(m_frame);
        m_frame = nullptr;
    }
    m_frameDone = nullptr;
    // Inner to outer: the EGL surface and its window before the wl_surface under them.
    if (m_eglSurface && m_context)
        m_context->destroySurface(m_eglSurface);
    m_eglSurface = nullptr;
    if (m_eglWindow)
        wl_egl_window_destroy(m_eglWindow);
    m_eglWindow = nullptr;
    if (m_layer)
        zwlr_layer_surface_v1_destroy(m_layer);
    m_layer = nullptr;
    if (m_surface)
        wl_surface_destroy(m_surface);
    m_surface = nullptr;
    m_configured = false;
    // The destroy requests only sit in the client's buffer until flushed; without this the old
    // surface could stay on screen until something else is sent.
    m_connection->flush();
}

} // namespace glimfen
