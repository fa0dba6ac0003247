/*
 * Asks GNOME Shell over D-Bus about the extension and switches it on or off, with blocking calls
 * that can each hold the calling thread for up to three seconds. State reads and switches go to
 * the shell's extension service, while the retired check also introspects the object path the
 * extension answers on. Nothing is kept between calls, so a state read earlier may be out of date.
 * The check for files on disk uses no bus.
 */
#include "desktop/gnome/gnome_extension.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStandardPaths>
#include <QVariantMap>

#include "base/foreign_text.h"

namespace glimfen {

namespace {
constexpr int callTimeoutMs = 3000;
// The shell's ExtensionState: ENABLED is 1 in every version that has the service.
constexpr int stateEnabled = 1;

QDBusMessage extensionsCall(const char* method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"),
                                          QStringLiteral("/org/gnome/Shell"),
                                          QStringLiteral("org.gnome.Shell.Extensions"), QLatin1String(method));
}
} // namespace

// The fields build on each other: without a valid reply all three stay false, so a failed call and
// a missing shell look the same to the caller.
GnomeExtensionState gnomeExtensionState(const QDBusConnection& bus)
{
    GnomeExtensionState state;
    if (!bus.isConnected())
        return state;
    QDBusMessage call = extensionsCall("GetExtensionInfo");
    call << QString::fromLatin1(gnomeExtensionUuid);
    const QDBusReply<QVariantMap> reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (!reply.isValid())
        return state;
    state.shell = true;
    const QVariantMap info = reply.value();
    // An unknown extension comes back as an empty map.
    state.installed = info.contains(QStringLiteral("uuid"));
    // A missing state converts to 0 and counts as not enabled.
    state.enabled = state.installed && info.value(QStringLiteral("state")).toInt() == stateEnabled;
    return state;
}

bool gnomeExtensionOnDisk()
{
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("gnome-shell/extensions/%1/metadata.json")
                                       .arg(QLatin1String(gnomeExtensionUuid)))
                .isEmpty();
}

namespace {
// Fails in two ways, a call that fails or a shell that answers false, and fills *why in both, so
// why must not be null. On success *why is left untouched.
bool switchExtension(const QDBusConnection& bus, bool on, QString* why)
{
    QDBusMessage call = extensionsCall(on ? "EnableExtension" : "DisableExtension");
    call << QString::fromLatin1(gnomeExtensionUuid);
    const QDBusReply<bool> reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (!reply.isValid()) {
        *why = base::foreignText(reply.error().message()); // the shell's words
        return false;
    }
    if (!reply.value()) {
        *why = on ? QStringLiteral("GNOME Shell did not enable it") : QStringLiteral("GNOME Shell did not disable it");
        return false;
    }
    return true;
}
} // namespace

bool enableGnomeExtension(const QDBusConnection& bus, QString* why)
{
    return switchExtension(bus, true, why);
}

bool disableGnomeExtension(const QDBusConnection& bus, QString* why)
{
    return switchExtension(bus, false, why);
}

// Only an enabled extension can be retired, so a disabled or unknown one gives false before the
// second call. After that, any failed introspection counts as retired, a timeout included.
bool gnomeExtensionRetired(const QDBusConnection& bus)
{
    if (!gnomeExtensionState(bus).enabled)
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QLatin1String(gnomeShellObjectPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusReply<QString> reply = bus.call(call, QDBus::Block, callTimeoutMs);
    // Nothing registered there: an error, or a description without the interface.
    return !reply.isValid() || !reply.value().contains(QLatin1String(gnomeShellInterface));
}

// A failed disable stops here with its reason in *why, and enable is not asked for. If the enable
// fails instead, the disable has already been accepted and is not undone.
bool restartGnomeExtension(const QDBusConnection& bus, QString* why)
{
    return switchExtension(bus, false, why) && switchExtension(bus, true, why);
}

} // namespace glimfen
