#pragma once
// The app's windows, each with its QML engine, as the shell sees them: made on first use by
// the views' library (views_library.h), which alone links Qt Quick, drawn by Qt Quick's
// software renderer, and released once they have stayed closed for releaseAfterMs. Which
// windows there are is the window table (window_kind.h): the shell asks for one by its id.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QRect>

class QObject;
class QWindow;

namespace glimfen {

class ShellViews {
public:
    struct Setup {
        // The shell's object for a view's `required property` of that name ("panel",
        // "actions", "editor"), made on first use; null for a name it does not know.
        std::function<QObject*(std::string_view name)> model;
        bool dark = false;                // the appearance chosen at start-up
        std::function<void()> onQuit;     // Ctrl+Q in the panel
        std::function<void()> onReleased; // every window is released (none is made)
    };

    virtual ~ShellViews() = default;

    // How long a closed window keeps its QML engine; the next showing makes it again.
    static constexpr int releaseAfterMs = 30000;

    // The window `id` while made (null before, once released, and for an id no row of the
    // window table has).
    virtual QWindow* window(std::string_view id) const = 0;
    // The window `id`, made on first use (null for an id no row has).
    virtual QWindow* make(std::string_view id) = 0;
    // Shows the window `id` (made on first use), raised and focused. The panel opens at the
    // anchor (panel_window.h); the other windows place themselves.
    virtual void show(std::string_view id, const QRect& anchor = {}) = 0;
    // The window hid itself on a focus loss within the last moment (panel_window.h).
    virtual bool justHidByFocusLoss(std::string_view id) const = 0;
    // The windows made, in the table's order.
    virtual std::vector<QWindow*> windows() const = 0;

    // The panel, the window the tray opens and the others are opened from.
    QWindow* panel() const { return window(panelId); }
    static constexpr std::string_view panelId = "panel";
};

// In the views' library.
std::unique_ptr<ShellViews> makeShellViews(const ShellViews::Setup& setup);

} // namespace glimfen
