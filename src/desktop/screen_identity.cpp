/*
 * Builds a screen's storage key from its descriptive texts, trimmed first so that fields of blanks
 * count as missing.
 */
#include "desktop/screen_identity.h"

#include <QScreen>
#include <QStringList>

namespace glimfen {

QString stableID(const QString& manufacturer, const QString& model, const QString& serial, const QString& connector,
                 std::uint32_t displayID)
{
    const QString m = manufacturer.trimmed(), n = model.trimmed(), s = serial.trimmed(), k = connector.trimmed();
    if (!m.isEmpty() || !n.isEmpty() || !s.isEmpty()) {
        QString id = QStringList{m, n, s}.join(QLatin1Char('|'));
        // ACM, X1 and no serial on DP-1 give "ACM|X1|@DP-1"; with serial 42 the key is "ACM|X1|42"
        // on whichever connector.
        if (s.isEmpty() && !k.isEmpty())
            id += QLatin1Char('@') + k;
        return id;
    }
    if (!k.isEmpty())
        return k;
    return QString::number(displayID);
}

QString stableID(const QScreen& screen, std::uint32_t displayID)
{
    return stableID(screen.manufacturer(), screen.model(), screen.serialNumber(), screen.name(), displayID);
}

} // namespace glimfen
