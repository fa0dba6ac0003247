#pragma once
// The edge-strips editor's window.

#include <QQuickView>

#include "app/views/window_kind.h"

namespace glimfen {

// The edge-strips window: titled "Edge Strips", closable only (fixed size, no minimise or
// maximise); hidden when closed, and released by the views after a while (views/shell_views.h).
class StripsWindow final : public QQuickView {
public:
    StripsWindow();
    // Shows it centred on the primary screen the first time, raised and focused.
    void present();

private:
    void fitContent();
    bool m_placed = false;
};

// The editor's row of the window table ("strips"): StripsView.qml over the models "editor"
// and "actions".
extern const WindowKind stripsWindowKind;

} // namespace glimfen
