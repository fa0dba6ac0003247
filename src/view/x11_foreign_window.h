#pragma once
// A window of another program that the screen saver draws into (XScreenSaver's window,
// the root window, a test's window): our own X connection to it, its size as it changes,
// its going away, and a GLX context whose config matches the window's own visual. The
// window is never mapped, moved or changed by us; we only watch its structure events.
//
// X errors about the window (it was destroyed while we drew) are caught here and count as
// the window going away; they never end the process the way Xlib's default handler would.
// One instance per process.

#include <memory>
#include <string>

#include "render/gl_context.h"

typedef struct _XDisplay Display;

namespace glimfen {

class GlxWindowContext;

class X11ForeignWindow {
public:
    // The window with this id, or the default screen's root window when id is 0, on the
    // display of $DISPLAY. nullptr, with `why` set, when there is no display or no such
    // window.
    static std::unique_ptr<X11ForeignWindow> open(unsigned long id, std::string* why);
    ~X11ForeignWindow();
    X11ForeignWindow(const X11ForeignWindow&) = delete;
    X11ForeignWindow& operator=(const X11ForeignWindow&) = delete;

    unsigned long id() const { return m_window; }
    Display* display() const { return m_display; }
    // The size in pixels, as of the last processEvents().
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Pixels per point of the desktop on this display (see desktopScale), read when the
    // window was opened.
    double scale() const { return m_scale; }
    // The window was destroyed (or an X error said it no longer exists).
    bool gone() const { return m_gone; }
    // The X connection's socket: readable when events may be waiting.
    int connectionFd() const;
    // Reads every event waiting: size changes and the window's destruction.
    void processEvents();

    // A GL 3.3 core context for drawing into the window, with a config of the window's
    // visual; nullptr, with `why` set, when the display or the visual has none.
    std::unique_ptr<GlxWindowContext> makeGlContext(std::string* why);
    // Paints the window black with plain X (for when there is no GL).
    void fillBlack();
    // Puts rows of 32-bit pixels 0xffRRGGBB (native byte order) at the window's top-left
    // corner with plain X; false when the window's visual is not 24-bit TrueColor with
    // the usual red, green and blue masks (draw with GL then) or the window is gone.
    bool putImage(const void* rows, int width, int height, int bytesPerLine);

private:
    X11ForeignWindow() = default;
    friend struct XErrors;

    Display* m_display = nullptr;
    unsigned long m_window = 0;
    int m_width = 0, m_height = 0;
    double m_scale = 1;
    bool m_gone = false;
    // putImage's: the window's visual, checked once, and the GC it draws with.
    enum class Raster { unknown, usable, unusable };
    Raster m_raster = Raster::unknown;
    void* m_visual = nullptr; // Visual*
    int m_depth = 0;
    void* m_gc = nullptr; // GC
};

// The desktop's pixels per point from the X resources (the RESOURCE_MANAGER text):
// Xft.dpi / 96, as Qt scales the desktop's own windows on X11 (it takes no other source
// there: without Xft.dpi it works at 96 dpi, whatever size the monitors report). 1 when
// Xft.dpi is absent or not a number; at most 8.
double desktopScale(const char* resources);

// The render device's context when the saver draws into a foreign window: a GLX context
// current on that window for all the device's work (it only draws into framebuffer
// objects) and for presenting.
class GlxWindowContext final : public render::GlContext {
public:
    ~GlxWindowContext() override;
    bool makeCurrent() override;
    const char* name() const override { return m_name.c_str(); }

    bool doubleBuffered() const { return m_doubleBuffered; }
    // Shows the back buffer (or flushes a single-buffered window).
    void swapBuffers();
    // Leaves the window for good (it is going away): later makeCurrent() calls fail.
    void release();

private:
    friend class X11ForeignWindow;
    GlxWindowContext() = default;

    X11ForeignWindow* m_window = nullptr;
    void* m_context = nullptr; // GLXContext
    bool m_doubleBuffered = true;
    bool m_released = false;
    std::string m_name;
};

} // namespace glimfen
