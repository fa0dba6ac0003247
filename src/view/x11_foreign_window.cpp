/*
 * Opens a separate X connection to a window made by another program, follows its size and
 * destruction, and draws into it with GLX or with plain X images. Drawing calls check m_gone,
 * which is set from two sides: by the DestroyNotify that processEvents() reads, and by the error
 * handler in XErrors, which can run inside whichever Xlib call reads the error. The handlers are
 * process-wide, so they reach the window through a static pointer. A GlxWindowContext borrows the
 * window and its display and must be destroyed before the X11ForeignWindow is.
 */
#include "view/x11_foreign_window.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "render/extension_list.h"

namespace glimfen {

namespace {

// GLX_ARB_create_context(_profile), spelled out so no glxext.h version matters.
constexpr int kContextMajor = 0x2091;
constexpr int kContextMinor = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextCoreProfileBit = 0x0001;
using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapInterval = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned int);
using render::hasExtension;

} // namespace

// The process's X error handler while a foreign window is open. Errors naming the window
// (BadWindow, BadDrawable, GLXBadDrawable after it was destroyed) mark it gone; every
// error is counted so a step can tell whether it failed.
struct XErrors {
    static inline X11ForeignWindow* watched = nullptr;
    static inline int count = 0;
    static inline XErrorHandler previous = nullptr;

    // Xlib calls this when it reads the error, often well after the request that failed; code that
    // must know its own outcome calls XSync first and then compares count. Xlib ignores the
    // returned value.
    static int handle(Display*, XErrorEvent* e)
    {
        ++count;
        if (watched && e->resourceid == watched->m_window)
            watched->m_gone = true;
        return 0;
    }
    // The connection itself is lost (the X server went away): nothing can be shown any more.
    static int handleIo(Display*)
    {
        std::fprintf(stderr, "glimfen-saver: the X server connection was lost\n");
        std::fflush(stderr);
        // Xlib would end the process anyway if this returned. _Exit also skips static destructors
        // and exit handlers, which could otherwise touch the dead connection.
        std::_Exit(0);
    }
};

std::unique_ptr<X11ForeignWindow> X11ForeignWindow::open(unsigned long id, std::string* why)
{
    auto fail = [&](std::string reason) {
        if (why)
            *why = std::move(reason);
        return std::unique_ptr<X11ForeignWindow>();
    };
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail("cannot open the X display");
    // From here the object owns the connection, so a failure below puts back the error handler and
    // closes the display through the destructor.
    std::unique_ptr<X11ForeignWindow> w(new X11ForeignWindow);
    w->m_display = display;
    w->m_window = id ? id : DefaultRootWindow(display);
    // The pointer and the handler are set before the first request that names the window; under
    // Xlib's default handler a bad id would end the process.
    XErrors::watched = w.get();
    XErrors::previous = XSetErrorHandler(XErrors::handle);
    XSetIOErrorHandler(XErrors::handleIo);

    // Structure events tell us the window's size and its destruction; select them before
    // reading the size, so a change in between is not missed.
    XSelectInput(display, w->m_window, StructureNotifyMask);
    XWindowAttributes attrs{};
    const Status ok = XGetWindowAttributes(display, w->m_window, &attrs);
    XSync(display, False);
    if (!ok || w->m_gone) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", w->m_window);
        return fail(std::string("there is no window ") + hex);
    }
    w->m_width = attrs.width;
    w->m_height = attrs.height;
    w->m_scale = desktopScale(XResourceManagerString(display));
    if (w->m_scale != 1)
        std::fprintf(stderr, "glimfen-saver: drawing at the desktop's scale, %g pixels per point\n", w->m_scale);
    return w;
}

// Walks the text line by line without changing it. A line "Xft.dpi:" with the value 144 gives 144
// / 96 = 1.5; 960 would give 10 and is cut to 8.
double desktopScale(const char* resources)
{
    if (!resources)
        return 1;
    // Lines "name:\tvalue"; the last Xft.dpi counts, as for the resource database.
    double dpi = 0;
    for (const char* line = resources; *line;) {
        const char* end = std::strchr(line, '\n');
        const std::size_t n = end ? std::size_t(end - line) : std::strlen(line);
        constexpr std::string_view key = "Xft.dpi:";
        if (n > key.size() && std::string_view(line, key.size()) == key) {
            // The copy ends where the line does, so strtod cannot run on into the next line;
            // strtod itself skips the tab before the number.
            const std::string value(line + key.size(), n - key.size());
            char* stop = nullptr;
            const double v = std::strtod(value.c_str(), &stop);
            while (stop && (*stop == ' ' || *stop == '\t'))
                ++stop;
            // Trailing blanks are allowed, other text is not: "120 " counts as 120 and "120x" as
            // 0. A bad or non-positive value also replaces an earlier good one, because the last
            // line counts.
            dpi = stop && stop != value.c_str() && *stop == '\0' && v > 0 ? v : 0;
        }
        line += n + (end ? 1 : 0);
    }
    if (!(dpi > 0))
        return 1;
    return std::min(dpi / 96.0, 8.0);
}

X11ForeignWindow::~X11ForeignWindow()
{
    if (m_gc)
        XFreeGC(m_display, static_cast<GC>(m_gc));
    if (XErrors::watched == this)
        XErrors::watched = nullptr;
    XSetErrorHandler(XErrors::previous);
    XCloseDisplay(m_display);
}

int X11ForeignWindow::connectionFd() const { return ConnectionNumber(m_display); }

void X11ForeignWindow::processEvents()
{
    // XPending sends what is buffered and does not wait for input, and XNextEvent cannot block
    // while an event is pending, so this returns once the queue is empty.
    while (!m_gone && XPending(m_display) > 0) {
        XEvent e;
        XNextEvent(m_display, &e);
        if (e.type == DestroyNotify && e.xdestroywindow.window == m_window) {
            m_gone = true;
        } else if (e.type == ConfigureNotify && e.xconfigure.window == m_window) {
            m_width = e.xconfigure.width;
            m_height = e.xconfigure.height;
        }
    }
}

void X11ForeignWindow::fillBlack()
{
    if (m_gone)
        return;
    const int screen = DefaultScreen(m_display);
    GC gc = XCreateGC(m_display, m_window, 0, nullptr);
    XSetForeground(m_display, gc, BlackPixel(m_display, screen));
    XFillRectangle(m_display, m_window, gc, 0, 0, unsigned(m_width), unsigned(m_height));
    XFreeGC(m_display, gc);
    XFlush(m_display);
}

bool X11ForeignWindow::putImage(const void* rows, int width, int height, int bytesPerLine)
{
    if (m_gone || m_raster == Raster::unusable)
        return false;
    // Looks at the visual on the first call and keeps the verdict. A window that passes has red in
    // bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so the caller's pixels need no
    // conversion.
    if (m_raster == Raster::unknown) {
        XWindowAttributes attrs{};
        const bool rgb = XGetWindowAttributes(m_display, m_window, &attrs) && attrs.visual &&
                         attrs.visual->c_class == TrueColor && (attrs.depth == 24 || attrs.depth == 32) &&
                         attrs.visual->red_mask == 0xff0000 && attrs.visual->green_mask == 0xff00 &&
                         attrs.visual->blue_mask == 0xff;
        m_raster = rgb ? Raster::usable : Raster::unusable;
        if (!rgb)
            return false;
        m_visual = attrs.visual;
        m_depth = attrs.depth;
        m_gc = XCreateGC(m_display, m_window, 0, nullptr);
    }
    // The XImage borrows the rows and XPutImage copies them into the request, so the caller may
    // reuse them on return.
    XImage* image = XCreateImage(m_display, static_cast<Visual*>(m_visual), unsigned(m_depth), ZPixmap, 0,
                                 static_cast<char*>(const_cast<void*>(rows)), unsigned(width), unsigned(height), 32,
                                 bytesPerLine);
    if (!image)
        return false;
    // The rows are in this machine's byte order; Xlib swaps for a server of the other.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(m_display, m_window, static_cast<GC>(m_gc), image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    // XDestroyImage frees the data pointer too if it is not null.
    image->data = nullptr; // the caller's
    XDestroyImage(image);
    XFlush(m_display);
    return true;
}

std::unique_ptr<GlxWindowContext> X11ForeignWindow::makeGlContext(std::string* why)
{
    auto fail = [&](std::string reason) {
        if (why)
            *why = std::move(reason);
        return std::unique_ptr<GlxWindowContext>();
    };
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(m_display, &errorBase, &eventBase))
        return fail("the X server has no GLX");
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(m_display, m_window, &attrs))
        return fail("the window went away");
    const int screen = XScreenNumberOfScreen(attrs.screen);
    // Checked before the lookup because glXGetProcAddressARB may return a pointer even for a
    // function that is not supported.
    if (!hasExtension(glXQueryExtensionsString(m_display, screen), "GLX_ARB_create_context_profile"))
        return fail("GLX cannot make core profile contexts");
    const auto createContext =
        reinterpret_cast<CreateContextAttribs>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!createContext)
        return fail("glXCreateContextAttribsARB is missing");

    // A config of the window's own visual, double-buffered if there is one.
    const VisualID visual = XVisualIDFromVisual(attrs.visual);
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(m_display, screen, &count);
    GLXFBConfig chosen = nullptr;
    bool chosenDouble = false;
    for (int i = 0; i < count; ++i) {
        int vid = 0, render = 0, drawable = 0, doubled = 0;
        glXGetFBConfigAttrib(m_display, configs[i], GLX_VISUAL_ID, &vid);
        glXGetFBConfigAttrib(m_display, configs[i], GLX_RENDER_TYPE, &render);
        glXGetFBConfigAttrib(m_display, configs[i], GLX_DRAWABLE_TYPE, &drawable);
        glXGetFBConfigAttrib(m_display, configs[i], GLX_DOUBLEBUFFER, &doubled);
        if (VisualID(vid) != visual || !(render & GLX_RGBA_BIT) || !(drawable & GLX_WINDOW_BIT))
            continue;
        // The first match is taken and then replaced at most once, by the first double-buffered
        // one: single, double, double picks the second.
        if (!chosen || (doubled && !chosenDouble)) {
            chosen = configs[i];
            chosenDouble = doubled != 0;
        }
    }
    // This frees the array; the chosen handle stays valid.
    if (configs)
        XFree(configs);
    if (!chosen) {
        char text[96];
        std::snprintf(text, sizeof text, "the window's visual 0x%lx has no OpenGL config", visual);
        return fail(text);
    }

    const int attribs[] = {kContextMajor, 3, kContextMinor, 3, kContextProfileMask, kContextCoreProfileBit, None};
    // A refused context can show as an X error rather than a null result, so the count is compared
    // after XSync has brought in the errors.
    const int errorsBefore = XErrors::count;
    GLXContext context = createContext(m_display, chosen, nullptr, True, attribs);
    XSync(m_display, False);
    if (!context || XErrors::count != errorsBefore) {
        if (context)
            glXDestroyContext(m_display, context);
        return fail("no OpenGL 3.3 core context for the window's visual");
    }
    // Must come before the swap interval and glGetString below: the MESA call and glGetString act
    // on the current context.
    if (!glXMakeCurrent(m_display, m_window, context)) {
        glXDestroyContext(m_display, context);
        return fail("cannot draw into the window with OpenGL");
    }
    // Frames are paced by the saver's timer, not by the display's refresh.
    const char* exts = glXQueryExtensionsString(m_display, screen);
    if (hasExtension(exts, "GLX_EXT_swap_control")) {
        if (auto set = reinterpret_cast<SwapInterval>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
            set(m_display, m_window, 0);
    } else if (hasExtension(exts, "GLX_MESA_swap_control")) {
        if (auto set = reinterpret_cast<SwapIntervalMesa>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
            set(0);
    }

    std::unique_ptr<GlxWindowContext> c(new GlxWindowContext);
    c->m_window = this;
    c->m_context = context;
    c->m_doubleBuffered = chosenDouble;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    char vid[32];
    std::snprintf(vid, sizeof vid, "0x%lx", visual);
    c->m_name = std::string("GLX on visual ") + vid + ": " + (renderer ? renderer : "?");
    return c;
}

GlxWindowContext::~GlxWindowContext() { release(); }

bool GlxWindowContext::makeCurrent()
{
    if (m_released || m_window->gone())
        return false;
    auto* context = static_cast<GLXContext>(m_context);
    // Comparing the context is enough because this class binds it to one window only. The early
    // return saves the flush that glXMakeCurrent brings.
    if (glXGetCurrentContext() == context)
        return true;
    return glXMakeCurrent(m_window->display(), m_window->id(), context);
}

void GlxWindowContext::swapBuffers()
{
    if (m_released || m_window->gone())
        return;
    if (m_doubleBuffered)
        glXSwapBuffers(m_window->display(), m_window->id());
    else
        glFlush();
}

void GlxWindowContext::release()
{
    if (m_released)
        return;
    // Makes the destructor's later call do nothing, and makeCurrent() and swapBuffers() refuse
    // from now on.
    m_released = true;
    Display* display = m_window->display();
    // GLX puts off destroying a context while it is current, so it is let go first.
    if (glXGetCurrentContext() == static_cast<GLXContext>(m_context))
        glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, static_cast<GLXContext>(m_context));
    // Makes errors about a window already destroyed arrive here, while the handler is still in
    // place.
    XSync(display, False);
}

} // namespace glimfen
