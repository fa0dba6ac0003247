#pragma once
// A window of the views' library, as its feature folder makes it (FEATURE/views/): one row
// of the window table (window_table.cpp), which the views (shell_views.h) make, show and
// release by it.

#include <initializer_list>
#include <memory>
#include <vector>

#include <QRect>

#include "app/views/shell_views.h"

class QQuickView;

namespace glimfen {

struct WindowKind {
    const char* id;      // what the shell asks for: "panel"
    const char* logName; // in the log: "the panel's window" (was released)
    // Makes the window with its view loaded (loadView).
    std::unique_ptr<QQuickView> (*make)(const ShellViews::Setup& setup);
    // Shows it, raised and focused; `anchor` as in ShellViews::show.
    void (*show)(QQuickView& window, const QRect& anchor);
    // The window hid itself on a focus loss within the last moment (null: never).
    bool (*justHidByFocusLoss)(const QQuickView& window) = nullptr;
    // After the window is released: what only it used goes too (null: nothing).
    void (*released)() = nullptr;
};

// Every window, in the order they are released and hidden at quit.
const std::vector<const WindowKind*>& windowTable();

// Loads `qml` (a file of the Glimfen module, "PanelView.qml") into the window with the
// module's engine set up (prepareEngine) and each of `properties` set to the shell's object
// of that name (ShellViews::Setup::model).
void loadView(QQuickView& window, const ShellViews::Setup& setup, const char* qml,
              std::initializer_list<const char*> properties);

} // namespace glimfen
