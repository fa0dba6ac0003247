/*
 * Follows the active profile under two bus names and reduces them to m_saver, calling onChanged
 * only when that flips. Answers to read(), property signals and owner changes each edit one entry
 * of m_names, after which update() works out the result. The entry's asked counter puts them in
 * order: a new question, a signal that carries the value or a lost owner raises it, and an answer
 * with an older number does not touch the entry.
 */
#include "desktop/power_profiles_source.h"

#include <QDBusMessage>
#include <QDebug>

#include "desktop/dbus_calls.h"

namespace glimfen {

namespace {
struct Daemon {
    const char* service; // also the interface
    const char* path;
};
// Newer daemons own both names; the first one present is used.
const Daemon daemons[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
};
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProfile = QStringLiteral("ActiveProfile");
} // namespace

PowerProfilesSource::PowerProfilesSource(const QDBusConnection& bus) : m_bus(bus)
{
    if (!m_bus.isConnected()) {
        qInfo("glimfen-desktop: no system bus: the power-saver profile is not followed");
        return;
    }
    m_watcher.setConnection(m_bus);
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& service, const QString&, const QString& newOwner) {
                ownerChanged(service, newOwner);
            });
    // The same index is used for daemons and for m_names, which has two entries, so both tables
    // must keep the same length.
    for (std::size_t i = 0; i < std::size(daemons); ++i) {
        const QString service = QString::fromLatin1(daemons[i].service);
        m_watcher.addWatchedService(service);
        // Signals follow whichever process owns the name.
        m_bus.connect(service, QString::fromLatin1(daemons[i].path), propertiesInterface,
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        // Asking after subscribing means that a change in between is still reported by the signal.
        read(i);
    }
}

void PowerProfilesSource::read(std::size_t index)
{
    const QString service = QString::fromLatin1(daemons[index].service);
    QDBusMessage call = propertyGet(service, QString::fromLatin1(daemons[index].path), service, activeProfile);
    // Asking must not start a daemon that is not running.
    call.setAutoStartService(false);
    // If question 1 is out and a signal brings the value, asked becomes 2; the answer to 1 then no
    // longer matches and cannot overwrite the newer value.
    const unsigned asked = ++m_names[index].asked;
    callThen(m_bus, call, this, [this, index, asked](const QDBusMessage& reply) {
        Name& n = m_names[index];
        // Even an outdated or failed first answer is counted, otherwise update() could wait
        // forever to report that no daemon is there. The outdated case calls update() for the same
        // reason.
        if (asked == 1)
            ++m_firstAnswers;
        if (asked != n.asked) {
            update();
            return;
        }
        const QVariant value = propertyValue(reply);
        // Errors other than an absent service, such as a timeout, match neither branch and leave
        // the last known state in place.
        if (value.isValid()) {
            n.present = true;
            n.saver = value.toString() == QLatin1String("power-saver");
        } else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                   reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            n.present = false;
            n.saver = false;
        }
        update();
    });
}

void PowerProfilesSource::ownerChanged(const QString& service, const QString& newOwner)
{
    for (std::size_t i = 0; i < std::size(daemons); ++i) {
        if (service != QLatin1String(daemons[i].service))
            continue;
        if (newOwner.isEmpty()) {
            // Gone: no restriction from it, and an answer still on its way is dropped.
            ++m_names[i].asked;
            // The counter is carried over into the cleared entry. Starting again from zero would
            // let an old answer match a new question and count a first answer twice.
            m_names[i] = Name{false, false, m_names[i].asked};
            update();
        } else {
            read(i);
        }
    }
}

void PowerProfilesSource::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated)
{
    for (std::size_t i = 0; i < std::size(daemons); ++i) {
        if (interface != QLatin1String(daemons[i].service))
            continue;
        if (changed.contains(activeProfile)) {
            ++m_names[i].asked; // newer than any answer still on its way
            m_names[i].present = true;
            m_names[i].saver = changed.value(activeProfile).toString() == QLatin1String("power-saver");
            update();
        } else if (invalidated.contains(activeProfile)) {
            // The signal named the property without its value, so it has to be asked for.
            read(i);
        }
    }
}

void PowerProfilesSource::update()
{
    bool saver = false;
    bool any = false;
    // The first name present decides alone: if it reports no saver while the second does, the
    // result is false. With none present the result is also false.
    for (const Name& n : m_names)
        if (n.present) {
            saver = n.saver;
            any = true;
            break;
        }
    // Said once, when the first questions to every name have been answered.
    if (!any && !m_told && m_firstAnswers == int(std::size(daemons))) {
        m_told = true;
        qInfo("glimfen-desktop: no power-profiles-daemon: the power-saver profile is not followed");
    }
    if (saver == m_saver)
        return;
    // Stored before the callback, so powerSaver() already returns the new value inside it.
    m_saver = saver;
    if (onChanged)
        onChanged();
}

} // namespace glimfen
