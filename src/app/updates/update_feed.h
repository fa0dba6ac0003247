#pragma once
// What the program knows about updates without checking: its version and where the feed is.
// The checks themselves (updates.h) live in a library of their own that the program opens
// only when it checks (updates_library.h).

#include <QLoggingCategory>
#include <QString>

namespace glimfen {

class DefaultsStore;

// The update checks' log lines ("glimfen.updates").
Q_DECLARE_LOGGING_CATEGORY(glimfenUpdates)

// The version the program reports and compares against the feed (the CMake project
// version).
const char* appVersion();

// The feed address chosen when the program was built (the CMake cache entry
// GLIMFEN_UPDATE_FEED; empty by default: updates come with the package manager).
QString builtInUpdateFeed();

// The feed address now: the store's "updateFeed" text when there is one (an empty text
// turns checks off), else `builtIn`. Read from the store at every call.
QString updateFeedAddress(const DefaultsStore& store, const QString& builtIn);

} // namespace glimfen
