/*
 * Passes the settings flush to the base handler as its work before quitting.
 */
#include "settings/stop_signals.h"

#include "base/stop_signals.h"
#include "settings/defaults_store.h"

namespace glimfen {

bool quitOnStopSignals()
{
    return base::quitOnStopSignals(DefaultsStore::flushAll);
}

} // namespace glimfen
