/*
 * Sends frames to the X server at their own size and has its Render extension scale them onto a
 * window. make() checks that the server takes rows in Qt's layout unchanged. show() then keeps two
 * sets of server objects: a picture of the window, replaced when the window changes, and a pixmap
 * with its own picture, replaced when the frame size changes. upload() fills that pixmap in bands,
 * and one composite request draws it stretched. The pixmap stays between calls, so an empty frame
 * size shows the previous frame again.
 */
#include "view/xrender_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QGuiApplication>

#include <xcb/render.h>
#include <xcb/xcb.h>

namespace glimfen {

// The connection belongs to the Qt application and is not closed here. The visuals list pairs a
// window's visual with the Render format its picture needs.
struct XRenderStretch::Connection {
    xcb_connection_t* c = nullptr;
    xcb_render_pictformat_t rgb24 = 0; // x8r8g8b8: QImage::Format_RGB32 on a little-endian server
    std::vector<std::pair<xcb_visualid_t, xcb_render_pictformat_t>> visuals;
};

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// 32 bits a pixel, 32-bit scanline padding, least significant byte first: a QImage row as is.
bool imagesAsQt(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

// Render's 16.16 fixed point: 1 becomes 65536 and 0.5 becomes 32768.
xcb_render_fixed_t fixed(double v)
{
    return xcb_render_fixed_t(std::lround(v * 65536.0));
}

// Frees a resource that may already be gone with its window, without an error event.
void freePicture(xcb_connection_t* c, xcb_render_picture_t picture)
{
    // The error of a checked request is kept for its sequence number instead of going to the event
    // queue, and discarding the reply drops it.
    xcb_discard_reply(c, xcb_render_free_picture_checked(c, picture).sequence);
}

} // namespace

std::unique_ptr<XRenderStretch> XRenderStretch::make()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !imagesAsQt(c))
        return nullptr;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_render_id);
    if (!ext || !ext->present)
        return nullptr;
    auto version = owned(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
    auto formats = owned(xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!version || !formats)
        return nullptr;
    auto x = std::make_unique<Connection>();
    x->c = c;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& f = *it.data;
        const xcb_render_directformat_t& d = f.direct;
        // The masks apply after the shift, so 0xff at shift 16 is red in bits 16 to 23.
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 24 && d.alpha_mask == 0 && d.red_shift == 16 &&
            d.red_mask == 0xff && d.green_shift == 8 && d.green_mask == 0xff && d.blue_shift == 0 &&
            d.blue_mask == 0xff)
            x->rgb24 = f.id;
    }
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats.get()); s.rem;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                x->visuals.emplace_back(v.data->visual, v.data->format);
    if (!x->rgb24)
        return nullptr;
    return std::unique_ptr<XRenderStretch>(new XRenderStretch(std::move(x)));
}

XRenderStretch::XRenderStretch(std::unique_ptr<Connection> connection) : m_x(std::move(connection)) {}

XRenderStretch::~XRenderStretch()
{
    releaseSource();
    releaseTarget();
    // xcb queues requests, so without the flush the frees could wait until something else sends
    // the queue.
    xcb_flush(m_x->c);
}

void XRenderStretch::releaseSource()
{
    xcb_connection_t* c = m_x->c;
    if (m_source)
        freePicture(c, m_source);
    if (m_gc)
        xcb_free_gc(c, m_gc);
    if (m_pixmap)
        xcb_free_pixmap(c, m_pixmap);
    // Clearing m_scaledTo below makes the next source picture get its transform even if the window
    // size is unchanged, since a new picture starts with the identity.
    m_source = m_gc = m_pixmap = 0;
    m_frameSize = {};
    m_scaledTo = {};
}

void XRenderStretch::releaseTarget()
{
    if (m_target)
        freePicture(m_x->c, m_target);
    m_target = 0;
    m_window = 0;
}

// False comes back only while the window's picture is being set up; after that, a frame that is
// too large or cannot be read shows black and still returns true.
bool XRenderStretch::show(std::uint32_t window, const QSize& size, const QSize& frame, const ReadRows& read)
{
    xcb_connection_t* c = m_x->c;
    if (window != m_window) {
        releaseTarget();
        auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes)
            return false;
        const auto found = std::find_if(m_x->visuals.begin(), m_x->visuals.end(),
                                        [&](const auto& v) { return v.first == attributes->visual; });
        if (found == m_x->visuals.end())
            return false;
        const xcb_render_picture_t target = xcb_generate_id(c);
        // Waits for the server's answer, which happens only when the window changes. m_target is
        // set on success alone, so a refused id is not freed later.
        if (xcb_generic_error_t* error =
                xcb_request_check(c, xcb_render_create_picture_checked(c, target, window, found->second, 0, nullptr))) {
            std::free(error);
            return false;
        }
        m_target = target;
        m_window = window;
    }
    const xcb_rectangle_t area{0, 0, std::uint16_t(std::clamp(size.width(), 1, 65535)),
                               std::uint16_t(std::clamp(size.height(), 1, 65535))};
    auto black = [&] {
        const xcb_render_color_t colour{0, 0, 0, 0xffff};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, m_target, colour, 1, &area);
        xcb_flush(c);
        return true;
    };
    if (frame.isEmpty() && !m_source)
        return black();
    // The whole part of a 16.16 number and the signed 16-bit row position in upload() both end at
    // 32767.
    if (frame.width() > 32767 || frame.height() > 32767)
        return black();
    if (!frame.isEmpty() && frame != m_frameSize) {
        releaseSource();
        m_pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, 24, m_pixmap, window, std::uint16_t(frame.width()), std::uint16_t(frame.height()));
        m_gc = xcb_generate_id(c);
        xcb_create_gc(c, m_gc, m_pixmap, 0, nullptr);
        m_source = xcb_generate_id(c);
        // Bilinear samples at the border reach past the pixmap; repeating the edge pixels keeps
        // the border from fading.
        const std::uint32_t pad = XCB_RENDER_REPEAT_PAD;
        xcb_render_create_picture(c, m_source, m_pixmap, m_x->rgb24, XCB_RENDER_CP_REPEAT, &pad);
        static const char bilinear[] = "bilinear";
        xcb_render_set_picture_filter(c, m_source, sizeof bilinear - 1, bilinear, 0, nullptr);
        m_frameSize = frame;
    }
    // The transform maps the target back to the source: a frame 960 pixels wide on a window 1920
    // pixels wide has the factor 0.5, stored as 32768.
    if (size != m_scaledTo) {
        // Window pixels to frame pixels.
        const xcb_render_transform_t t{fixed(double(m_frameSize.width()) / area.width), 0, 0,
                                       0, fixed(double(m_frameSize.height()) / area.height), 0,
                                       0, 0, fixed(1)};
        xcb_render_set_picture_transform(c, m_source, t);
        m_scaledTo = size;
    }
    if (!frame.isEmpty() && !upload(read))
        return black();
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, m_source, XCB_RENDER_PICTURE_NONE, m_target, 0, 0, 0, 0, 0, 0,
                         area.width, area.height);
    xcb_flush(c);
    return true;
}

bool XRenderStretch::upload(const ReadRows& read)
{
    xcb_connection_t* c = m_x->c;
    const int width = m_frameSize.width();
    const int height = m_frameSize.height();
    const std::size_t stride = std::size_t(width) * 4;
    // Bands of 64 rows, or fewer where the server takes less in one request (the header
    // counted generously).
    const std::size_t room = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    // The request limit comes in units of 4 bytes. With 65535 units and a width of 1920, room is
    // 262076 and stride 7680, so a band has 34 rows. A low frame is held to its own height, and a
    // band has at least one row.
    const int rows = int(std::clamp<std::size_t>(room / stride, 1, std::size_t(std::min(height, 64))));
    m_band.resize(std::size_t(width) * std::size_t(rows));
    for (int y = 0; y < height; y += rows) {
        const int n = std::min(rows, height - y);
        if (!read(y, n, m_band.data(), int(stride)))
            return false;
        // m_band can be filled again at once, as xcb has copied or sent the bytes when this
        // returns.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, m_gc, std::uint16_t(width), std::uint16_t(n), 0,
                      std::int16_t(y), 0, 24, std::uint32_t(stride * std::size_t(n)), reinterpret_cast<const std::uint8_t*>(m_band.data()));
    }
    return true;
}

} // namespace glimfen
