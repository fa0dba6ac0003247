/*
 * Supplies the version and feed address from build-time macros, with a stored address taking
 * precedence.
 */
#include "app/updates/update_feed.h"

#include "settings/defaults_store.h"
#include "settings/setting_table.h"

namespace glimfen {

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
    // A stored empty or blank text still counts, giving an empty address rather than builtIn.
    if (const auto stored = store.text(std::string(settingRow(SettingKey::updateFeed).name)))
        return QString::fromStdString(*stored).trimmed();
    return builtIn.trimmed();
}

} // namespace glimfen
