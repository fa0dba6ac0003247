// The update checks' library: its entry points (app/updates/updates_library.h).
#include "app/updates/checks/updates_library.h"

#include <type_traits>

#include "app/updates/checks/updates.h"

// Exports the library's two entry points under unmangled names, each forwarding to the shared
// Updates object.
extern "C" __attribute__((visibility("default"))) void glimfen_check_for_updates()
{
    // Stops the build if the signature drifts from the pointer type.
    static_assert(std::is_same_v<decltype(&glimfen_check_for_updates), glimfen::UpdatesEntry>);
    glimfen::Updates::shared().checkForUpdates();
}

extern "C" __attribute__((visibility("default"))) void glimfen_start_updater()
{
    glimfen::Updates::shared().startUpdater();
}
