#pragma once
// A frame read back from GL, shown stretched over an X11 window by the X server: the frame
// goes into a server-side pixmap at its own size, and the RENDER extension composites it
// over the window with a scale and a bilinear filter (edges padded). The process keeps no
// window-sized image: what it holds is the frame itself. Where the server has a GPU
// (glamor), the stretch runs there.

#include <cstdint>
#include <memory>

#include <QSize>

class QImage;

namespace glimfen {

class XRenderStretch {
public:
    // Null where the window system is not X11, or the server cannot do this (no RENDER
    // extension, or image formats other than 32-bit little-endian pixels).
    static std::unique_ptr<XRenderStretch> make();
    ~XRenderStretch();
    XRenderStretch(const XRenderStretch&) = delete;
    XRenderStretch& operator=(const XRenderStretch&) = delete;

    // Shows `frame` (Format_RGB32; a null image shows black) stretched over the window's
    // `size` device pixels. False when the window's visual has no RENDER format.
    bool show(std::uint32_t window, const QSize& size, const QImage& frame);

private:
    struct Connection;
    explicit XRenderStretch(std::unique_ptr<Connection> connection);
    void upload(const QImage& frame);
    void releaseSource();
    void releaseTarget();

    std::unique_ptr<Connection> m_x;
    std::uint32_t m_window = 0;        // the window the target picture is on
    std::uint32_t m_target = 0;        // its picture
    std::uint32_t m_pixmap = 0;        // the frame's pixmap, at the frame's size
    std::uint32_t m_gc = 0;
    std::uint32_t m_source = 0;        // its picture (filter, transform, padded edges)
    QSize m_frameSize;
    QSize m_scaledTo;                  // the window size the transform scales to
};

} // namespace glimfen
