#pragma once
// What shows the background in one desktop window, as the window and the controller drive
// it. Two kinds stand behind it: the native renderer (a BackgroundRenderer, which a host
// makes over render::NativeBackground with a view on its window: NativeRenderer) and the
// web page (WebBackground, which alone speaks the page's call protocol).

#include "engine/catalogue.h"
#include "settings/edge_strips.h"

namespace glimfen {

class Background {
public:
    virtual ~Background() = default;
    // The native renderer draws one frame at once when paused.
    virtual void setStrips(const EdgeStrips& strips) = 0;
    virtual bool running() const = 0;
    // The native renderer resets its frame clock on a change and pauses or unpauses its
    // view; the page is told every time.
    virtual void setRunning(bool running) = 0;
    // Points from the window's top-left corner, y down; -9999 = not on this screen.
    virtual void setMouse(double x, double y) = 0;
    // The CPU budget's level: the drawable at `scale` times the style's render scale and
    // at most `fpsCap` frames a second (1 and 0: as the settings say). The page has no
    // budget.
    virtual void setQuality(double scale, int fpsCap)
    {
        (void)scale;
        (void)fpsCap;
    }
};

// The native renderer.
class BackgroundRenderer : public Background {
public:
    virtual void apply(const NativeSettings& settings) = 0;
};

} // namespace glimfen
