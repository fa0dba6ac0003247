#pragma once
// A window a view shows frames in: a Qt window of any kind (a desktop window, a
// layer-shell surface, a window of another program wrapped by the screen saver) and the
// hook through which the window asks the view to paint.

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
