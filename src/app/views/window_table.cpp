// The window table: a window of the app is its feature's views/ folder plus its row here.
#include "app/views/window_kind.h"

#include "app/panel/views/panel_window.h"
#include "app/strips/views/strips_window.h"

namespace glimfen {

const std::vector<const WindowKind*>& windowTable()
{
    static const std::vector<const WindowKind*> table{
        &panelWindowKind,
        &stripsWindowKind,
    };
    return table;
}

} // namespace glimfen
