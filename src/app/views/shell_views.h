#pragma once
// The panel's and the editor's windows, each with its QML engine, as the shell sees them:
// made on first use by the views' library (views_library.h), which alone links Qt Quick,
// drawn by Qt Quick's software renderer, and released once they have stayed closed for
// releaseAfterMs.

#include <functional>
#include <memory>

#include <QRect>

class QWindow;

namespace glimfen {

class PanelActions;
class PanelModel;
class StripsModel;

class ShellViews {
public:
    struct Setup {
        PanelModel* panel = nullptr;
        std::function<StripsModel&()> strips; // the editor's model, made on first use
        PanelActions* actions = nullptr;
        bool dark = false;                    // the appearance chosen at start-up
        std::function<void()> onQuit;         // Ctrl+Q in the panel
        std::function<void()> onReleased;     // both windows are released (none is made)
    };

    virtual ~ShellViews() = default;

    // How long a closed panel or editor keeps its window and QML engine; the next showing
    // makes them again.
    static constexpr int releaseAfterMs = 30000;

    // The windows while made (null before, and once released).
    virtual QWindow* panel() const = 0;
    virtual QWindow* strips() const = 0;
    // The panel's window, made on first use.
    virtual QWindow& makePanel() = 0;
    // Shows the panel at the anchor (panel_window.h), raised and focused.
    virtual void showPanelAt(const QRect& anchor) = 0;
    // The panel hid itself on a focus loss within the last moment (panel_window.h).
    virtual bool panelJustHidByFocusLoss() const = 0;
    // Shows the editor (made on first use), raised and focused.
    virtual void presentStrips() = 0;
};

// In the views' library.
std::unique_ptr<ShellViews> makeShellViews(const ShellViews::Setup& setup);

} // namespace glimfen
