/*
 * Keeps the panel's copy of the settings, the store and the desktops in step. An assignment from
 * the view travels one way: the copy changes, the view is told, the store is written, and then the
 * desktops are asked to follow. A slot connected to a change signal therefore sees the new copy
 * while the store may still hold the old value. reload() runs the opposite way, from the store to
 * the copy and the view, without writing the store or calling the desktops. The palette list
 * depends on the style, so the style must be in place before the lists are refreshed.
 */
#include "app/panel/panel_model.h"

#include <cmath>

#include <QLoggingCategory>
#include <QVariantMap>

#include "app/panel/autostart_entry.h"
#include "app/look/brand.h"
#include "engine/catalogue.h"
#include "settings/prefs.h"

Q_LOGGING_CATEGORY(glimfenPanel, "glimfen.panel", QtInfoMsg)
// The status pill's tooltip each time it changes (off unless asked for: the end-to-end
// tests read it here).
Q_LOGGING_CATEGORY(glimfenPanelStatus, "glimfen.panel.status", QtWarningMsg)

namespace glimfen {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The length is passed along, so the name needs no terminating zero.
QString nameOf(const SettingRow& row) { return QString::fromLatin1(row.name.data(), qsizetype(row.name.size())); }

// The rows the panel keeps a copy of: those with a control.
template <typename F>
void forEachPlainRow(F f)
{
    for (const SettingRow& row : settingTable)
        if (row.control != SettingRow::Control::none)
            f(row);
}

// QML hands a slider's value as a double, or as an integer when it is whole.
bool isNumber(const QVariant& v)
{
    // A bool has its own type id and falls to the default, as does text such as "0.5", although
    // QVariant could convert both.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// Null both for an unknown name and for a row without a control. The test matches
// forEachPlainRow(), so assign() accepts just the keys that load() put into the copy.
const SettingRow* plainRow(const QString& key)
{
    const std::optional<SettingKey> k = settingNamed(key.toStdString());
    if (!k || settingRow(*k).control == SettingRow::Control::none)
        return nullptr;
    return &settingRow(*k);
}

class AutostartLogin final : public LoginItem {
public:
    explicit AutostartLogin(const QString& program) : m_entry(program) {}
    bool enabled() const override { return m_entry.enabled(); }
    bool enable(QString* why) override { return m_entry.enable(why); }
    bool disable(QString* why) override { return m_entry.disable(why); }

private:
    AutostartEntry m_entry;
};

QVariantMap colours(const std::string& bg, const std::string& c1, const std::string& c2)
{
    return QVariantMap{{QStringLiteral("bg"), Brand::hex(q(bg))},
                       {QStringLiteral("c1"), Brand::hex(q(c1))},
                       {QStringLiteral("c2"), Brand::hex(q(c2))}};
}

// Takes the map colours() builds; a key absent from it would give an invalid QColor.
ChoiceList::Choice choice(const QString& id, const QString& name, const QString& caption, const QVariantMap& c)
{
    return {id,
            name,
            caption,
            c.value(QStringLiteral("bg")).value<QColor>(),
            c.value(QStringLiteral("c1")).value<QColor>(),
            c.value(QStringLiteral("c2")).value<QColor>()};
}

std::vector<ChoiceList::Choice> styleChoices(bool native)
{
    std::vector<ChoiceList::Choice> out;
    for (const StyleChoice& s : Prefs::styles()) {
        // A style with a NativeStyle entry belongs to the native list, one without to the other.
        // The two calls, with true and with false, thus place each style in exactly one list.
        if ((NativeStyle::find(s.id) != nullptr) != native)
            continue;
        out.push_back(choice(q(s.id), q(s.name), q(s.name), PanelModel::styleColours(q(s.id))));
    }
    return out;
}

} // namespace

std::unique_ptr<LoginItem> autostartLoginItem(const QString& program)
{
    return std::make_unique<AutostartLogin>(program);
}

// Both references are kept, so the store and the desktop must outlive the model. A null login item
// is allowed and reads as "not registered". The style lists are filled here once; later only their
// selection moves.
PanelModel::PanelModel(Prefs& prefs, PanelDesktop& desktop, std::unique_ptr<LoginItem> login)
    : m_prefs(prefs), m_desktop(desktop), m_login(std::move(login))
{
    m_startAtLogin = m_login && m_login->enabled();
    m_nativeStyles.setChoices(styleChoices(true));
    m_otherStyles.setChoices(styleChoices(false));
    load();
}

PanelModel::~PanelModel() = default;

// Emits none of the model's own signals, since nothing can be connected to it while its
// constructor runs.
void PanelModel::load()
{
    m_style = q(m_prefs.style());
    m_palette = q(m_prefs.palette());
    forEachPlainRow([this](const SettingRow& row) { m_settings.insert(nameOf(row), stored(row)); });
    showChoices();
}

QVariant PanelModel::stored(const SettingRow& row) const
{
    if (row.kind == SettingRow::Kind::boolean)
        return m_prefs.boolean(row.key);
    return m_prefs.number(row.key);
}

void PanelModel::show(const SettingRow& row, const QVariant& value)
{
    const QString key = nameOf(row);
    // The copy is replaced before the signals go out, so a slot that reads settings() or paused()
    // gets the new value.
    m_settings.insert(key, value);
    Q_EMIT settingChanged(key);
    Q_EMIT settingsChanged();
    if (row.key == SettingKey::paused)
        Q_EMIT pausedChanged();
}

void PanelModel::showChoices()
{
    m_nativeStyles.setSelected(m_style);
    m_otherStyles.setSelected(m_style);
    // The rows are rebuilt only for another style, so choosing a palette just moves the mark. The
    // count test forces the first build even if the style id is empty and so equals the initial
    // m_palettesFor.
    if (m_palettesFor != m_style || m_palettes.count() == 0) {
        m_palettesFor = m_style;
        // A style without an entry offers its own colours alone: one row, so offersPalettes() is
        // false.
        std::vector<std::string> ids{"own"};
        if (const NativeStyle* entry = NativeStyle::find(m_style.toStdString()))
            ids = entry->palettes;
        std::vector<ChoiceList::Choice> list;
        for (const std::string& id : ids) {
            const Palette& p = Palette::find(id);
            list.push_back(choice(q(p.id), q(p.name), p.id == "own" ? QStringLiteral("Own") : q(p.name),
                                  paletteColours(q(p.id))));
        }
        m_palettes.setChoices(std::move(list));
    }
    m_palettes.setSelected(m_palette);
}

void PanelModel::reload()
{
    m_style = q(m_prefs.style());
    m_palette = q(m_prefs.palette());
    // Comes before styleChanged(), because offersPalettes() is announced by that signal and counts
    // the rows rebuilt here.
    showChoices();
    Q_EMIT styleChanged();
    Q_EMIT paletteChanged();
    forEachPlainRow([this](const SettingRow& row) {
        const QVariant now = stored(row);
        // Only settings that differ are announced, unlike the style and the palette above, which
        // are announced on each reload.
        if (now != m_settings.value(nameOf(row)))
            show(row, now);
    });
    const bool login = m_login && m_login->enabled();
    if (login != m_startAtLogin) {
        m_startAtLogin = login;
        Q_EMIT startAtLoginChanged();
    }
}

// Every assignment notifies the view and then runs the field's handler, also when the
// value is the same (the handlers decide what that means).

void PanelModel::setStyle(const QString& v)
{
    m_style = v;
    // Still marks the previous palette; setPalette() below moves the mark once the store has
    // answered for the new style.
    showChoices();
    Q_EMIT styleChanged();
    m_prefs.setStyle(v.toStdString());
    // The palette this style last used; its handler finds the store holding it already.
    setPalette(q(m_prefs.palette()));
    // Needed although setPalette() can do the same: it returns early when the store already holds
    // the palette, and the new style would not reach the desktops.
    m_desktop.applyPrefs();
}

void PanelModel::setPalette(const QString& v)
{
    m_palette = v;
    m_palettes.setSelected(v);
    Q_EMIT paletteChanged();
    // The comparison is with the store, as m_palette has just been overwritten and would always
    // match.
    if (q(m_prefs.palette()) == v)
        return;
    m_prefs.setPalette(v.toStdString());
    m_desktop.applyPrefs();
}

void PanelModel::assign(const QString& key, const QVariant& value)
{
    const SettingRow* row = plainRow(key);
    const bool number = row && row->kind == SettingRow::Kind::number;
    // The value must fit the row's kind before anything changes: a number row takes integers and
    // floating-point values, any other row only a bool.
    if (!row || !(number ? isNumber(value) : value.typeId() == QMetaType::Bool)) {
        qCInfo(glimfenPanel, "no setting %s takes a value of type %s", qPrintable(key),
               value.isValid() ? value.metaType().name() : "none");
        return;
    }
    if (number) {
        // A whole value arriving as the integer 1 is kept as 1.0.
        const double v = value.toDouble();
        show(*row, v);
        m_prefs.setNumber(row->key, v);
    } else {
        const bool on = value.toBool();
        show(*row, on);
        m_prefs.setBoolean(row->key, on);
    }
    // Runs after the store is written, since neither desktop call carries the value. The status is
    // refreshed after updateRunning(), so that it reflects the new decision.
    switch (row->affects) {
    case SettingRow::Affects::picture: m_desktop.applyPrefs(); break;
    case SettingRow::Affects::running:
        m_desktop.updateRunning();
        refreshStatus();
        break;
    case SettingRow::Affects::nothing: break;
    }
}

QVariant PanelModel::range(const QString& key)
{
    const SettingRow* row = plainRow(key);
    if (!row || row->control != SettingRow::Control::slider)
        return QVariantMap{};
    return QVariantMap{{QStringLiteral("from"), row->from}, {QStringLiteral("to"), row->to}};
}

void PanelModel::setStartAtLogin(bool on)
{
    QString why;
    // Without a login item nothing is attempted and the switch stays off. A failure is only
    // logged; if enabling fails, enabled() still says false and the signal below, sent even for an
    // unchanged value, lets the view's switch fall back.
    if (m_login && !(on ? m_login->enable(&why) : m_login->disable(&why)))
        qCInfo(glimfenPanel, "start at login could not be %s: %s", on ? "switched on" : "switched off",
               qPrintable(why));
    // The switch shows what took effect.
    m_startAtLogin = m_login && m_login->enabled();
    Q_EMIT startAtLoginChanged();
}

void PanelModel::refreshStatus()
{
    const QString detail = m_desktop.stillReasons().join(QLatin1Char('\n'));
    if (detail == m_statusDetail)
        return;
    m_statusDetail = detail;
    // replace() edits in place, so it works on a copy; two lines "a" and "b" are logged as "a |
    // b".
    qCDebug(glimfenPanelStatus).noquote() << QString(detail).replace(QLatin1Char('\n'), QLatin1String(" | "));
    Q_EMIT statusDetailChanged();
}

QString PanelModel::otherStylesTitle() const
{
    if (m_otherStyles.contains(m_style))
        return QStringLiteral("Desktop only: ") + styleName(m_style);
    return QStringLiteral("Desktop only");
}

QString PanelModel::runSwitchText() const
{
    return paused() ? QStringLiteral("Start the background moving") : QStringLiteral("Pause the background");
}

QString PanelModel::percentText(double value)
{
    // std::round rounds halves away from zero: 62.5 → 63.
    return QString::number(std::round(value * 100), 'f', 0) + QLatin1Char('%');
}

QVariantMap PanelModel::styleColours(const QString& style)
{
    if (const NativeStyle* entry = NativeStyle::find(style.toStdString()))
        return colours(entry->bg, entry->c1, entry->c2);
    return colours("#000000", "#ffffff", "#888888");
}

QVariantMap PanelModel::paletteColours(const QString& palette) const
{
    // "own" is resolved through m_style and not through Palette::find(), so its result changes
    // with the style.
    if (palette == QLatin1String("own")) {
        if (const NativeStyle* entry = NativeStyle::find(m_style.toStdString()))
            return colours(entry->bg, entry->c1, entry->c2);
        return colours("#000000", "#ffffff", "#888888");
    }
    const std::string id = palette.toStdString();
    const Palette& p = Palette::find(id);
    return colours(p.bg, p.c1, p.c2);
}

QString PanelModel::styleName(const QString& style)
{
    for (const StyleChoice& s : Prefs::styles())
        if (q(s.id) == style)
            return q(s.name);
    // An unknown id is shown as it is, so a label built from it still names the style.
    return style;
}

} // namespace glimfen
