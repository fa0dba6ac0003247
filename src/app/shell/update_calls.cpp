#include "app/shell/update_calls.h"

#include <string>

#include "app/shell/shell_log.h"
#include "app/updates/checks/updates_library.h"
#include "base/program_library.h"

namespace glimfen {

// Calls an entry of the update checks' library, opened on first use.
void runUpdates(const char* entry)
{
    std::string why;
    if (void* call = base::programLibraryEntry(updatesLibraryFile, entry, &why))
        reinterpret_cast<UpdatesEntry>(call)();
    else
        qCWarning(glimfenShell, "updates cannot be checked: %s", why.c_str());
}

} // namespace glimfen
