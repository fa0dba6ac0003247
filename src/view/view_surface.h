#pragma once
// A Qt window a view shows frames in (the X11 desktop windows; the web page's window is
// made inside one) and the hook through which the window asks the view to paint.
// Layer-shell surfaces are not Qt windows and the screen saver's window is another
// program's: their views do without this.

#include <functional>

class QWindow;

namespace glimfen {

class ViewSurface {
public:
    virtual ~ViewSurface() = default;
    virtual QWindow& window() = 0;
    // Set by the view showing frames here: the window was exposed or resized, repaint now
    // (the last frame, or black before the first).
    std::function<void()> onPaint;
};

} // namespace glimfen
