/*
 * Talks to plasmashell by sending it small scripts over D-Bus and turning the answers into a
 * state. Both requests go through call(), which hands the outcome to a callback once the reply, an
 * error or the timeout arrives. refresh() stores the state and emits changed() only when it
 * differs; use() writes the configuration, emits used() and then refreshes, so listeners hear the
 * result before any state change that follows from it.
 */
#include "desktop/plasma/plasma_desktops.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "base/foreign_text.h"
#include "desktop/plasma_wallpaper.h"

namespace glimfen {

PlasmaWallpaper::PlasmaWallpaper(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void PlasmaWallpaper::call(const QString& script, std::function<void(bool ok, const QString& output)> done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"),
                                                          QStringLiteral("/PlasmaShell"),
                                                          QStringLiteral("org.kde.PlasmaShell"),
                                                          QStringLiteral("evaluateScript"));
    message << script;
    // After 10000 ms without an answer the call finishes as an error, so done still runs with ok
    // false. As a child of this object the watcher goes with it, and then done never runs.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusPendingReply<QString> reply = *watcher;
        if (reply.isError())
            done(false, base::foreignText(reply.error().message())); // plasmashell's words
        else
            done(true, reply.value());
    });
}

void PlasmaWallpaper::refresh()
{
    // Each question takes a new number: if a second refresh() makes m_asked 2, the answer to
    // question 1 no longer matches and is dropped, whichever arrives first.
    const unsigned asked = ++m_asked;
    // every() is true for an empty list, so the length test makes a shell without desktops answer
    // "theirs".
    const QString script = QStringLiteral(
        "var all = desktops(); print(all.length > 0 && all.every(function (d) { "
        "return d.wallpaperPlugin == \"%1\"; }) ? \"ours\" : \"theirs\");")
                               .arg(QLatin1String(plasmaWallpaperPlugin));
    call(script, [this, asked](bool ok, const QString& output) {
        if (asked != m_asked)
            return;
        const State was = m_state;
        if (!ok)
            m_error = output;
        m_state = !ok ? State::noShell : output.trimmed() == QLatin1String("ours") ? State::ours : State::theirs;
        if (m_state != was)
            Q_EMIT changed();
    });
}

void PlasmaWallpaper::use()
{
    // One arg() call fills both places of %1, the plugin's name and its configuration group.
    const QString script = QStringLiteral(
        "desktops().forEach(function (d) { d.wallpaperPlugin = \"%1\"; "
        "d.currentConfigGroup = [\"Wallpaper\", \"%1\", \"General\"]; d.reloadConfig(); });")
                               .arg(QLatin1String(plasmaWallpaperPlugin));
    call(script, [this](bool ok, const QString& output) {
        if (!ok)
            m_error = output;
        Q_EMIT used(ok);
        refresh();
    });
}

} // namespace glimfen
