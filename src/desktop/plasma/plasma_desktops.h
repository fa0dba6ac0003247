#pragma once
// What plasmashell shows on its desktops, and the request to show our wallpaper plugin
// there, through plasmashell's scripting interface (org.kde.PlasmaShell.evaluateScript).

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace glimfen {

// What plasmashell shows on its desktops, asked of plasmashell itself (its scripting
// interface), never read from its layout file, which it writes some seconds after a
// change. Every call is asynchronous: the program's event loop never waits for plasmashell.
class PlasmaWallpaper final : public QObject {
    Q_OBJECT
public:
    enum class State {
        asking,  // no answer yet
        ours,    // every desktop shows our plugin
        theirs,  // a desktop shows another wallpaper
        noShell, // plasmashell did not answer (not running, or refused scripting)
    };

    explicit PlasmaWallpaper(const QDBusConnection& bus, QObject* parent = nullptr);

    State state() const { return m_state; }
    // plasmashell's error, plain text, when the state is noShell or the last use() failed.
    const QString& error() const { return m_error; }
    // Asks plasmashell again which plugin its desktops use.
    void refresh();
    // Makes the plugin every desktop's wallpaper, then asks again; used() tells the result.
    void use();

Q_SIGNALS:
    void changed();
    void used(bool ok);

private:
    void call(const QString& script, std::function<void(bool ok, const QString& output)> done);

    QDBusConnection m_bus;
    State m_state = State::asking;
    QString m_error;
    unsigned m_asked = 0; // answers to older questions are dropped
};

} // namespace glimfen
