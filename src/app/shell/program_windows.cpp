/*
 * Looks a window's id up in a table and runs the function in its row, so adding a window means
 * adding a row.
 */
#include "app/shell/program_windows.h"

#include "app/saver_install/saver_installer.h"
#include "app/shell/update_calls.h"
#include "app/shell/window_icon.h"
#include "app/updates/checks/updates_library.h"

namespace glimfen {

namespace {

struct ProgramWindow {
    std::string_view id;
    void (*open)();
};

// One row per window.
constexpr ProgramWindow programWindows[] = {
    {updatesWindowId, [] { runUpdates(checkForUpdatesEntry); }},
    {saverWindowId, [] { SaverInstaller::installAndShow(); }},
};

} // namespace

bool openProgramWindow(std::string_view id)
{
    for (const ProgramWindow& window : programWindows) {
        if (window.id == id) {
            // Set before the window is made, and left alone when no row matches.
            useWindowIcon();
            window.open();
            return true;
        }
    }
    return false;
}

} // namespace glimfen
