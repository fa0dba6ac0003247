#pragma once
// The state behind the control panel: one copy of every setting the panel shows, loaded
// from the store when the model is made. Each assignment from the panel writes through to
// the store and asks the desktops to follow at once (a slider being dragged assigns many
// times, and each assignment does this). The model never re-reads the store by itself,
// except through reload(), which the shell calls when another process changed the
// settings. Main thread only.
//
// The plain settings (every row of setting_table.h with a control: the sliders and the
// switches) are not written out one by one: `settings` holds their values by store key,
// assign() sets one, range() gives a slider's range, and a change of any of them is
// announced by settingChanged(key) and settingsChanged(). The style and the palette, which
// drive the lists, have properties of their own; so has `paused`, which the run switch and
// the tray show.

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "app/panel/choice_list.h"
#include "settings/setting_table.h"

namespace glimfen {

class Prefs;

// What the panel asks of the desktops.
class PanelDesktop {
public:
    virtual ~PanelDesktop() = default;
    // Push the settings into every desktop window.
    virtual void applyPrefs() = 0;
    // Decide again which windows run (after a pause change).
    virtual void updateRunning() = 0;
    // Why screens stand still although nothing is paused: one line per screen (or for all
    // screens), empty when every screen runs.
    virtual QStringList stillReasons() { return {}; }
};

// Start at login: whether the program is registered, and the two requests (each may fail).
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool enabled() const = 0;
    virtual bool enable(QString* why) = 0;
    virtual bool disable(QString* why) = 0;
};

class PanelModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(QString palette READ palette WRITE setPalette NOTIFY paletteChanged)
    // The plain settings' values by store key ("speed": 0.9, "breathe": false, ...): a map,
    // handed to QML as a plain JavaScript object (`panel.settings.speed`).
    Q_PROPERTY(QVariant settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool startAtLogin READ startAtLogin NOTIFY startAtLoginChanged)
    // The lists the view chooses from, the chosen row marked: the style grid, the
    // desktop-only styles, and the chosen style's colours ("Own" for its own).
    Q_PROPERTY(glimfen::ChoiceList* nativeStyles READ nativeStyles CONSTANT)
    Q_PROPERTY(glimfen::ChoiceList* otherStyles READ otherStyles CONSTANT)
    Q_PROPERTY(glimfen::ChoiceList* palettes READ palettes CONSTANT)
    // The chosen style offers more than its own colours: the Colours block shows.
    Q_PROPERTY(bool offersPalettes READ offersPalettes NOTIFY styleChanged)
    // The desktop-only button: "Desktop only", or "Desktop only: NAME" while one is chosen.
    Q_PROPERTY(QString otherStylesTitle READ otherStylesTitle NOTIFY styleChanged)
    // What the run switch does now: its tooltip and accessible name.
    Q_PROPERTY(QString runSwitchText READ runSwitchText NOTIFY pausedChanged)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY statusDetailChanged)

public:
    PanelModel(Prefs& prefs, PanelDesktop& desktop, std::unique_ptr<LoginItem> login);
    ~PanelModel() override;

    QString style() const { return m_style; }
    void setStyle(const QString& v);
    QString palette() const { return m_palette; }
    void setPalette(const QString& v);
    QVariant settings() const { return m_settings; }
    // A plain setting's value (a double or a bool); invalid for a key without a control.
    QVariant setting(const QString& key) const { return m_settings.value(key); }
    // Assigns a plain setting: the copy, the view, the store, then what its row affects
    // (the desktops take the settings again, or decide again which of them run). A key
    // without a control, or a value not of its kind, is refused (one log line).
    Q_INVOKABLE void assign(const QString& key, const QVariant& value);
    // A slider's range: a map {"from": ..., "to": ...}, empty for a key without a slider.
    Q_INVOKABLE static QVariant range(const QString& key);
    bool paused() const { return setting(QStringLiteral("paused")).toBool(); }
    void setPaused(bool on) { assign(QStringLiteral("paused"), on); }
    bool startAtLogin() const { return m_startAtLogin; }

    ChoiceList* nativeStyles() { return &m_nativeStyles; }
    ChoiceList* otherStyles() { return &m_otherStyles; }
    ChoiceList* palettes() { return &m_palettes; }
    bool offersPalettes() const { return m_palettes.count() >= 2; }
    QString otherStylesTitle() const;
    QString runSwitchText() const;
    // The pill's tooltip while running: which screens stand still and why.
    QString statusDetail() const { return m_statusDetail; }

    // Registers or unregisters start at login; the switch then shows what took effect.
    Q_INVOKABLE void setStartAtLogin(bool on);
    // Reads every field from the store again (another process changed it); runs no
    // change handler.
    Q_INVOKABLE void reload();
    // Reads the desktops' reasons for standing still again (the view asks when the
    // pill's tooltip is about to show).
    Q_INVOKABLE void refreshStatus();

    // View helpers: "63%" for 0.625 (value × 100 rounded, halves away from zero).
    Q_INVOKABLE static QString percentText(double value);
    // The swatch colours of a style ("bg", "c1", "c2"): its catalogue colours, or black,
    // white and grey for a style without an entry.
    Q_INVOKABLE static QVariantMap styleColours(const QString& style);
    // A palette's swatch colours for the current style ("own" takes the style's own).
    QVariantMap paletteColours(const QString& palette) const;
    // The display name of a style id.
    Q_INVOKABLE static QString styleName(const QString& style);

Q_SIGNALS:
    void styleChanged();
    void paletteChanged();
    // Every change of a plain setting, from the panel or from reload(), comes through here.
    void settingChanged(const QString& key);
    void settingsChanged();
    void pausedChanged();
    void startAtLoginChanged();
    void statusDetailChanged();

private:
    void load();
    // The stored value of a plain setting's row.
    QVariant stored(const SettingRow& row) const;
    // Keeps `value` as the setting's copy and announces it.
    void show(const SettingRow& row, const QVariant& value);
    // The lists follow the style and the palette.
    void showChoices();

    Prefs& m_prefs;
    PanelDesktop& m_desktop;
    std::unique_ptr<LoginItem> m_login;
    QString m_style;
    QString m_palette;
    QVariantMap m_settings;
    bool m_startAtLogin = false;
    QString m_statusDetail;
    ChoiceList m_nativeStyles;
    ChoiceList m_otherStyles;
    ChoiceList m_palettes;
    QString m_palettesFor; // the style m_palettes lists
};

// Start at login through the user's XDG autostart entry for this program.
std::unique_ptr<LoginItem> autostartLoginItem(const QString& program);

} // namespace glimfen
