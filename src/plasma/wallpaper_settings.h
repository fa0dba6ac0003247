#pragma once
// The QML type WallpaperSettings (import com.glimfen.wallpaper): Glimfen Desktop's own
// settings for the wallpaper's page in Plasma's dialog (config.qml), the same file the
// panel uses. Reading, as everywhere in plasmashell, is off the GUI thread and never
// touches the file (SettingsReader); a change is written by `glimfen-desktop defaults
// write`, a process of its own started without waiting, so the settings' lock and disk
// are never plasmashell's. A value set here shows at once; what the file then holds
// (also when another program changed it) follows.

#include <deque>
#include <memory>

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QFileSystemWatcher;

namespace glimfen {
class DefaultsStore;
class Prefs;
}

namespace glimfen::plasma {

class SettingsReader;

class WallpaperSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Every style a user can pick, in the panel's order: {id, name, thumbnail} (a file URL,
    // empty without one).
    Q_PROPERTY(QVariantList styles READ styles CONSTANT)
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY changed)
    // The current style's palettes: {id, name, c1, c2, bg}.
    Q_PROPERTY(QVariantList palettes READ palettes NOTIFY changed)
    Q_PROPERTY(QString palette READ palette WRITE setPalette NOTIFY changed)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY changed)
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY changed)
    Q_PROPERTY(double density READ density WRITE setDensity NOTIFY changed)
    // The file has been read once (before, the values are the defaults).
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // Why a change could not be handed on (no glimfen-desktop found, or it failed); empty when all went.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    explicit WallpaperSettings(QObject* parent = nullptr);
    ~WallpaperSettings() override;

    QVariantList styles() const;
    QString style() const;
    void setStyle(const QString& id);
    QVariantList palettes() const;
    QString palette() const;
    void setPalette(const QString& id);
    double speed() const;
    void setSpeed(double v);
    double brightness() const;
    void setBrightness(double v);
    double density() const;
    void setDensity(double v);
    bool loaded() const { return m_loaded; }
    QString problem() const { return m_problem; }

    // Glimfen Desktop's panel, for everything this page does not show.
    Q_INVOKABLE void openPanel();

signals:
    void changed();
    void problemChanged();

private:
    // key, typed value words for `defaults write` ("-float", "0.5").
    void write(const QString& key, const QStringList& value);
    void runNext();
    void watch();
    void setProblem(const QString& problem);

    std::unique_ptr<DefaultsStore> m_store; // read-only: the reader's readings
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<SettingsReader> m_reader;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QTimer m_settle;
    bool m_loaded = false;
    QString m_program;
    std::deque<QStringList> m_queue; // `defaults write` commands not yet run
    QProcess* m_running = nullptr;
    QString m_problem;
};

} // namespace glimfen::plasma
