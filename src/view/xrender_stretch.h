#pragma once
// A frame read back from GL, shown stretched over an X11 window by the X server: the frame
// goes, a band of rows at a time, into a server-side pixmap at its own size, and the RENDER
// extension composites it over the window with a scale and a bilinear filter (edges
// padded). The process holds neither a window-sized image nor the frame: one band. Where
// the server has a GPU (glamor), the stretch runs there.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QSize>

namespace glimfen {

class XRenderStretch {
public:
    // Null where the window system is not X11, or the server cannot do this (no RENDER
    // extension, or image formats other than 32-bit little-endian pixels).
    static std::unique_ptr<XRenderStretch> make();
    ~XRenderStretch();
    XRenderStretch(const XRenderStretch&) = delete;
    XRenderStretch& operator=(const XRenderStretch&) = delete;

    // Reads `count` rows of the frame from row `first` on (row 0 at the top) into `rows`,
    // bytesPerLine apart, as 32-bit words 0xXXRRGGBB in native byte order (Qt's RGB32).
    using ReadRows = std::function<bool(int first, int count, void* rows, int bytesPerLine)>;

    // Shows a frame of `frame` pixels, read through `read`, stretched over the window's
    // `size` device pixels. An empty frame shows the last one again (black before the
    // first); one that cannot be read shows black. False when the window's visual has no
    // RENDER format.
    bool show(std::uint32_t window, const QSize& size, const QSize& frame, const ReadRows& read);

private:
    struct Connection;
    explicit XRenderStretch(std::unique_ptr<Connection> connection);
    bool upload(const ReadRows& read);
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
    std::vector<std::uint32_t> m_band; // rows on their way to the pixmap
};

} // namespace glimfen
