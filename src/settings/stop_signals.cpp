/*
 * Registers a stop-signal callback that flushes all settings stores first and only then asks the
 * application to quit.
 */
#include "settings/stop_signals.h"

#include <QCoreApplication>

#include "base/stop_signals.h"
#include "settings/defaults_store.h"

namespace glimfen {

bool quitOnStopSignals()
{
    return base::onStopSignals(
        [](int) {
            DefaultsStore::flushAll();
            QCoreApplication::quit();
        },
        base::AfterFirstSignal::defaultAction);
}

} // namespace glimfen
