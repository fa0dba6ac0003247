#include "settings/prefs.h"

#include <cmath>
#include <cstdlib>


namespace glimfen {

namespace {

constexpr const char* kDefaultStyle = "aurora";
constexpr const char* kDefaultPalette = "own";

std::string paletteKey(const std::string& style) { return "palette." + style; }

std::string stripsKey(const std::string& screenId) { return "strips." + screenId; }

} // namespace

const std::vector<Prefs::Style>& Prefs::styles() { return styleChoices(); }

Prefs& Prefs::shared()
{
    static Prefs prefs(DefaultsStore::shared(DefaultsStore::Domain::desktop));
    return prefs;
}

double Prefs::storedNumber(const char* key, double fallback) const
{
    return m_defaults.number(key).value_or(fallback);
}

bool Prefs::storedBoolean(const char* key) const { return m_defaults.boolean(key).value_or(false); }

std::string Prefs::style() const
{
    const std::string stored = m_defaults.text("style").value_or(kDefaultStyle);
    for (const Style& s : styles())
        if (s.id == stored)
            return stored;
    return kDefaultStyle;
}

void Prefs::setStyle(const std::string& id) { m_defaults.setText("style", id); }

std::string Prefs::palette() const
{
    const std::string s = style();
    const std::string stored = m_defaults.text(paletteKey(s)).value_or(kDefaultPalette);
    const NativeStyle* entry = NativeStyle::find(s);
    if (!entry)
        return stored;
    for (const std::string& offered : entry->palettes)
        if (offered == stored)
            return stored;
    return kDefaultPalette;
}

// The key follows the style as it reads now, so a palette chosen right after a style
// change belongs to the new style.
void Prefs::setPalette(const std::string& id) { m_defaults.setText(paletteKey(style()), id); }

double Prefs::storedSetting(Setting s, double fallback) const
{
    return clampSetting(s, storedNumber(rangeOf(s).key.data(), fallback), fallback);
}

double Prefs::speed() const { return storedSetting(Setting::speed, 0.9); }
void Prefs::setSpeed(double v) { m_defaults.setNumber("speed", v); }
double Prefs::brightness() const { return storedSetting(Setting::brightness, 0.8); }
void Prefs::setBrightness(double v) { m_defaults.setNumber("brightness", v); }
double Prefs::density() const { return storedSetting(Setting::density, 0.7); }
void Prefs::setDensity(double v) { m_defaults.setNumber("density", v); }
bool Prefs::breathe() const { return storedBoolean("breathe"); }
void Prefs::setBreathe(bool on) { m_defaults.setBoolean("breathe", on); }
bool Prefs::mouse() const { return storedBoolean("mouse"); }
void Prefs::setMouse(bool on) { m_defaults.setBoolean("mouse", on); }
bool Prefs::paused() const { return storedBoolean("paused"); }
void Prefs::setPaused(bool on) { m_defaults.setBoolean("paused", on); }
bool Prefs::saverWanted() const { return storedBoolean("saverWanted"); }
void Prefs::setSaverWanted(bool on) { m_defaults.setBoolean("saverWanted", on); }

double Prefs::budgetPercent(bool softwareGl) const
{
    const double automatic = softwareGl ? defaultSoftwareBudget : 0;
    std::optional<double> n = m_defaults.number("budget");
    if (!n) {
        const std::optional<std::string> t = m_defaults.text("budget");
        if (t && *t == "off")
            return 0;
        if (t && !t->empty()) {
            char* end = nullptr;
            const double v = std::strtod(t->c_str(), &end);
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
    const auto stored = m_defaults.data(stripsKey(screenId));
    if (!stored)
        return EdgeStrips();
    EdgeStrips strips = EdgeStrips::decode(*stored).value_or(EdgeStrips());
    for (EdgeStrips::Edge e : EdgeStrips::allCases) {
        EdgeStrips::Strip& s = strips[e];
        s.width = clampSetting(Setting::stripWidth, s.width, EdgeStrips::Strip().width);
        s.fade = clampSetting(Setting::stripFade, s.fade, EdgeStrips::Strip().fade);
        s.darkness = clampSetting(Setting::stripDarkness, s.darkness, EdgeStrips::Strip().darkness);
    }
    return strips;
}

void Prefs::setStrips(const EdgeStrips& strips, const std::string& screenId)
{
    if (const auto record = strips.encoded())
        m_defaults.setData(stripsKey(screenId), *record);
}

std::optional<NativeSettings> Prefs::nativeSettings() const
{
    const NativeStyle* entry = NativeStyle::find(style());
    if (!entry)
        return std::nullopt;
    // The renderer's fps is a whole number (30.5 reads as absent), taken in its range.
    int fps = NativeSettings::defaultFps;
    if (const auto stored = m_defaults.integer("fps"))
        fps = int(clampSetting(Setting::fps, double(*stored), fps));
    return NativeSettings{
        *entry,
        speed() * entry->speed,
        brightness(),
        density(),
        Palette::find(palette()),
        breathe(),
        mouse(),
        fps,
    };
}

QVariantMap Prefs::engineSettings() const
{
    return QVariantMap{
        {QStringLiteral("style"), QString::fromStdString(style())},
        {QStringLiteral("speed"), speed()},
        {QStringLiteral("bright"), brightness()},
        {QStringLiteral("dens"), density()},
        {QStringLiteral("mouse"), mouse()},
        {QStringLiteral("fps"), storedSetting(Setting::fps, double(NativeSettings::defaultFps))},
        {QStringLiteral("dpr"), storedSetting(Setting::dpr, 1.0)},
    };
}

} // namespace glimfen
