#pragma once
// The application's typed view of its settings. It keeps no copy of any value: every
// getter reads the store afresh and applies its reading rule (defaults for anything
// absent or of the wrong kind, every number taken in its range), and every setter writes
// its value through unchanged. The keys, their kinds, defaults and ranges are the rows of
// setting_table.h; the generic number() and boolean() read any row of their kind.
// Also turns the stored values into the two renderer inputs: nativeSettings for the
// native renderer and engineSettings for the engine page.

#include <optional>
#include <string>
#include <vector>

#include <QVariantMap>

#include "engine/catalogue.h"
#include "settings/defaults_store.h"
#include "settings/edge_strips.h"
#include "settings/setting_table.h"

namespace glimfen {

class Prefs {
public:
    using Style = StyleChoice;

    // The 24 styles a user can pick, in the order offered.
    static const std::vector<Style>& styles();
    // The application's instance over the desktop domain, created on first use.
    static Prefs& shared();

    // A view of `store` (the shared instance uses DefaultsStore::shared(desktop)).
    explicit Prefs(DefaultsStore& store) : m_defaults(store) {}

    DefaultsStore& defaults() const { return m_defaults; }

    // "style": one of the ids of styles(), exactly; anything else reads as "aurora".
    std::string style() const;
    void setStyle(const std::string& id);
    // "palette." + the current style: a palette the style offers, else "own".
    std::string palette() const;
    void setPalette(const std::string& id);
    // A number row (setting_table.h): the stored number taken in its range, else its default.
    double number(SettingKey k) const;
    void setNumber(SettingKey k, double v);
    // A boolean row: the boolean reading of the store, else its default.
    bool boolean(SettingKey k) const;
    void setBoolean(SettingKey k, bool on);

    double speed() const { return number(SettingKey::speed); }
    void setSpeed(double v) { setNumber(SettingKey::speed, v); }
    double brightness() const { return number(SettingKey::brightness); }
    void setBrightness(double v) { setNumber(SettingKey::brightness, v); }
    double density() const { return number(SettingKey::density); }
    void setDensity(double v) { setNumber(SettingKey::density, v); }
    bool breathe() const { return boolean(SettingKey::breathe); }
    void setBreathe(bool on) { setBoolean(SettingKey::breathe, on); }
    bool mouse() const { return boolean(SettingKey::mouse); }
    void setMouse(bool on) { setBoolean(SettingKey::mouse, on); }
    bool paused() const { return boolean(SettingKey::paused); }
    void setPaused(bool on) { setBoolean(SettingKey::paused, on); }
    // "saverWanted": the user once asked for the screen saver; from then on every launch
    // brings the installed copy up to date. Nothing sets it back.
    bool saverWanted() const { return boolean(SettingKey::saverWanted); }
    void setSaverWanted(bool on) { setBoolean(SettingKey::saverWanted, on); }

    // "budget": the desktop's CPU budget in percent of one core, 0 meaning none. "auto"
    // (and anything absent or unreadable) is 25 on a software GL rasterizer and none on a
    // GPU; "off" is none; a number above 0 (stored as a number or as its text) is that
    // percent on any GL.
    double budgetPercent(bool softwareGl) const;
    static constexpr double defaultSoftwareBudget = 25;

    // "strips." + the screen's stable id; the defaults when absent or not decodable.
    EdgeStrips strips(const std::string& screenId) const;
    // Stores nothing when the record cannot be encoded (a number that is not finite).
    void setStrips(const EdgeStrips& strips, const std::string& screenId);

    // "fps", read once for both renderers: the engine page takes any stored number, the
    // native renderer only a whole one (30 or 30.0; 30.5 gives it the default), each taken
    // in the range.
    struct Fps {
        double page;
        int renderer;
    };
    Fps fps() const;

    // The native renderer's input; absent when the style has no catalogue entry.
    std::optional<NativeSettings> nativeSettings() const;
    // The engine page's seven settings: "style" (text), "speed", "bright", "dens", "fps",
    // "dpr" (doubles) and "mouse" (boolean).
    QVariantMap engineSettings() const;

private:
    DefaultsStore& m_defaults;
};

} // namespace glimfen
