#include "app/updates/update_feed.h"

#include <QLoggingCategory>

#include "settings/defaults_store.h"

namespace glimfen {

// The update checks' log lines (here, the notifier's, and the checks' library's).
Q_LOGGING_CATEGORY(glimfenUpdates, "glimfen.updates")

const char* appVersion()
{
    return GLIMFEN_VERSION;
}

QString builtInUpdateFeed()
{
    return QStringLiteral(GLIMFEN_UPDATE_FEED);
}

QString updateFeedAddress(const DefaultsStore& store, const QString& builtIn)
{
    if (const auto stored = store.text("updateFeed"))
        return QString::fromStdString(*stored).trimmed();
    return builtIn.trimmed();
}

} // namespace glimfen
