/*
 * Turns the raw values of the desktop store into usable settings and packs them for the native
 * renderer and the engine page. Getters read the store afresh, replace missing or unsuitable
 * values with defaults and bring numbers into range; most setters store what they are given, so
 * the checks belong to reading. Palettes are kept per style and strips per screen, by adding an id
 * to the setting's key. style() therefore comes first: it decides which palette key is read and
 * which native entry applies.
 */
#include "settings/prefs.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace glimfen {

namespace {

std::string keyOf(SettingKey k) { return std::string(settingRow(k).name); }

// The id follows the row's name with no separator, so changing either one orphans values already
// stored.
std::string keyOf(SettingKey k, const std::string& id) { return keyOf(k) + id; }

std::string defaultText(SettingKey k) { return std::string(settingRow(k).text); }

} // namespace

const std::vector<Prefs::Style>& Prefs::styles() { return styleChoices(); }

Prefs& Prefs::shared()
{
    // The store's static is complete before this one, so it is destroyed later and stays valid for
    // as long as prefs does.
    static Prefs prefs(DefaultsStore::shared(DefaultsStore::Domain::desktop));
    return prefs;
}

double Prefs::number(SettingKey k) const
{
    const double fallback = settingRow(k).number;
    return clampSetting(k, m_defaults.number(keyOf(k)).value_or(fallback), fallback);
}

void Prefs::setNumber(SettingKey k, double v) { m_defaults.setNumber(keyOf(k), v); }

bool Prefs::boolean(SettingKey k) const { return m_defaults.boolean(keyOf(k)).value_or(settingRow(k).number != 0); }

void Prefs::setBoolean(SettingKey k, bool on) { m_defaults.setBoolean(keyOf(k), on); }

std::string Prefs::style() const
{
    const std::string fallback = defaultText(SettingKey::style);
    const std::string stored = m_defaults.text(keyOf(SettingKey::style)).value_or(fallback);
    // An id that is no longer offered reads as the default but stays in the store, so it takes
    // effect again if the style returns.
    for (const Style& s : styles())
        if (s.id == stored)
            return stored;
    return fallback;
}

void Prefs::setStyle(const std::string& id) { m_defaults.setText(keyOf(SettingKey::style), id); }

std::string Prefs::palette() const
{
    const std::string s = style();
    const std::string fallback = defaultText(SettingKey::palette);
    const std::string stored = m_defaults.text(keyOf(SettingKey::palette, s)).value_or(fallback);
    const NativeStyle* entry = NativeStyle::find(s);
    // Without a native entry there is no palette list to check against, so the stored id is
    // returned as it is.
    if (!entry)
        return stored;
    for (const std::string& offered : entry->palettes)
        if (offered == stored)
            return stored;
    return fallback;
}

// The key follows the style as it reads now, so a palette chosen right after a style
// change belongs to the new style.
void Prefs::setPalette(const std::string& id) { m_defaults.setText(keyOf(SettingKey::palette, style()), id); }

double Prefs::budgetPercent(bool softwareGl) const
{
    // The automatic value is 0 unless GL runs in software. Then a stored number 0 or below gives
    // defaultSoftwareBudget, while the text "off" gives 0.
    const double automatic = softwareGl ? defaultSoftwareBudget : 0;
    const std::string key = keyOf(SettingKey::budget);
    std::optional<double> n = m_defaults.number(key);
    if (!n) {
        // Anything but "off" or a number, "auto" among them, is automatic.
        const std::optional<std::string> t = m_defaults.text(key);
        if (t && *t == "off")
            return 0;
        if (t && !t->empty()) {
            char* end = nullptr;
            const double v = std::strtod(t->c_str(), &end);
            // The whole text must be a number: "25" gives 25, but "25%" stops at the percent sign
            // and stays automatic. strtod also accepts "inf" and "nan", which the isfinite test
            // below turns away.
            if (end && *end == '\0')
                n = v;
        }
    }
    if (n && std::isfinite(*n) && *n > 0)
        return *n;
    return automatic;
}

EdgeStrips Prefs::strips(const std::string& screenId) const
{
    const auto stored = m_defaults.data(keyOf(SettingKey::strips, screenId));
    if (!stored)
        return EdgeStrips();
    // Decoding is all or nothing, so one missing field resets all four edges to the default
    // strips. A record that decodes is then brought into range field by field.
    EdgeStrips strips = EdgeStrips::decode(*stored).value_or(EdgeStrips());
    for (EdgeStrips::Edge e : EdgeStrips::allCases) {
        EdgeStrips::Strip& s = strips[e];
        s.width = clampStripField(StripField::width, s.width, EdgeStrips::Strip().width);
        s.fade = clampStripField(StripField::fade, s.fade, EdgeStrips::Strip().fade);
        s.darkness = clampStripField(StripField::darkness, s.darkness, EdgeStrips::Strip().darkness);
    }
    return strips;
}

void Prefs::setStrips(const EdgeStrips& strips, const std::string& screenId)
{
    // A number that is not finite yields no record, so nothing is written and the screen's earlier
    // strips remain.
    if (const auto record = strips.encoded())
        m_defaults.setData(keyOf(SettingKey::strips, screenId), *record);
}

Prefs::Fps Prefs::fps() const
{
    const double fallback = settingRow(SettingKey::fps).number;
    // One reading of the stored value, taken as a number for the page and as a whole number
    // for the renderer, each then in the range: 30.5 and 240.5 give the renderer the default.
    const std::optional<QJsonValue> stored = m_defaults.object(keyOf(SettingKey::fps));
    const double page = clampSetting(SettingKey::fps, DefaultsStore::numberOf(stored).value_or(fallback), fallback);
    const std::optional<std::int64_t> whole = DefaultsStore::integerOf(stored);
    // The value is brought into range before it is narrowed to int, because a stored 64-bit number
    // may not fit one.
    return Fps{page, whole ? int(clampSetting(SettingKey::fps, double(*whole), fallback)) : int(fallback)};
}

std::optional<NativeSettings> Prefs::nativeSettings() const
{
    const NativeStyle* entry = NativeStyle::find(style());
    if (!entry)
        return std::nullopt;
    // The values are matched by position, so their order must follow NativeSettings. The user's
    // speed is multiplied by the style's own: 0.5 with a style speed of 2 gives 1.
    return NativeSettings{
        *entry,
        speed() * entry->speed,
        brightness(),
        density(),
        Palette::find(palette()),
        breathe(),
        mouse(),
        fps().renderer,
    };
}

QVariantMap Prefs::engineSettings() const
{
    // Speed goes out here without the style's factor, and fps keeps a fraction such as 30.5. No
    // native entry is needed, so this map exists for any style.
    return QVariantMap{
        {QStringLiteral("style"), QString::fromStdString(style())},
        {QStringLiteral("speed"), speed()},
        {QStringLiteral("bright"), brightness()},
        {QStringLiteral("dens"), density()},
        {QStringLiteral("mouse"), mouse()},
        {QStringLiteral("fps"), fps().page},
        {QStringLiteral("dpr"), number(SettingKey::dpr)},
    };
}

} // namespace glimfen
