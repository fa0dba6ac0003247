#pragma once
// Every key of the desktop's settings domain, once: its name, the kind of value stored, the
// default when it is absent or unreadable, the range a number is taken in, what the
// desktops must do when it changes, and the panel control that sets it. Prefs reads and
// clamps through this table, the panel model keeps a copy of every row that has a control
// and takes the sliders' ranges from it. Adding a setting is one row here plus its control
// in the panel (docs/ARCHITECTURE.md, "How to add a setting").
//
// Ranges: the store may hold any number at all (another program, a hand edit, `defaults
// write`): a value inside its range goes through unchanged, one outside is taken at the
// nearer end, and one that is not a number (NaN, which a JSON file cannot hold but a caller
// may pass) reads as the key's default. Every range holds its slider's range with room to
// spare, so a value set from outside a little beyond a slider still shows and works as
// itself: speed up to ten times the slider's top (beyond it the picture is a blur;
// engine/catalogue.h), brightness and amount up to four times. fps and dpr have no control:
// their ranges are the views' (1 to 240 frames a second) and the engine page's (0.25 to 4).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/catalogue.h"

namespace glimfen {

enum class SettingKey : std::uint8_t {
    style, palette, speed, brightness, density, breathe, mouse, paused, fps, dpr, strips,
    saverWanted, openOnLaunch, updateFeed, budget,
};

struct SettingRow {
    // What the store holds: text, a number, the boolean reading (DefaultsStore::boolean),
    // a record (data), or a word or a number (budget: "auto", "off" or a percent).
    enum class Kind : std::uint8_t { text, number, boolean, data, wordOrNumber };
    // What the desktops must do after a change: take the settings again (the picture
    // depends on it), decide again which of them run, or nothing.
    enum class Affects : std::uint8_t { picture, running, nothing };
    // The panel's control of the setting, if any; a slider's from and to.
    enum class Control : std::uint8_t { none, slider, toggle };

    SettingKey key;
    // The store key; for a per-id setting the prefix the id follows ("palette." + style id).
    std::string_view name;
    bool perId;
    Kind kind;
    // The default of a number (a boolean's: 0 or 1); of a text or a word.
    double number;
    std::string_view text;
    // A number is taken in [min, max] where it is read.
    double min, max;
    Affects affects;
    Control control;
    double from, to;
};

namespace settings_table_detail {
using K = SettingKey;
using R = SettingRow;
inline constexpr R::Kind text = R::Kind::text, number = R::Kind::number, boolean = R::Kind::boolean,
                         data = R::Kind::data, word = R::Kind::wordOrNumber;
inline constexpr R::Affects picture = R::Affects::picture, running = R::Affects::running,
                            nothing = R::Affects::nothing;
inline constexpr R::Control none = R::Control::none, slider = R::Control::slider, toggle = R::Control::toggle;
} // namespace settings_table_detail

// The rows in the order of SettingKey (checked where the table is compiled).
inline constexpr std::array<SettingRow, 15> settingTable = [] {
    using namespace settings_table_detail;
    // Text defaults not listed are empty: "openOnLaunch" is absent unless asked for, an
    // absent "updateFeed" is the build's feed address; a strips record's default is
    // EdgeStrips().
    return std::array<SettingRow, 15>{{
        // key            name            per id kind     number text      min   max            affects  control from  to
        {K::style,        "style",        false, text,    0,     "aurora", 0,    0,             picture, none,   0,    0},
        {K::palette,      "palette.",     true,  text,    0,     "own",    0,    0,             picture, none,   0,    0},
        {K::speed,        "speed",        false, number,  0.9,   "",       0,    maxUserSpeed,  picture, slider, 0.3,  1.0},
        {K::brightness,   "brightness",   false, number,  0.8,   "",       0,    4,             picture, slider, 0.4,  1.0},
        {K::density,      "density",      false, number,  0.7,   "",       0,    maxUserAmount, picture, slider, 0.4,  1.0},
        {K::breathe,      "breathe",      false, boolean, 0,     "",       0,    0,             picture, toggle, 0,    0},
        {K::mouse,        "mouse",        false, boolean, 0,     "",       0,    0,             picture, toggle, 0,    0},
        {K::paused,       "paused",       false, boolean, 0,     "",       0,    0,             running, toggle, 0,    0},
        {K::fps,          "fps",          false, number,  NativeSettings::defaultFps, "", 1, 240, picture, none, 0,    0},
        {K::dpr,          "dpr",          false, number,  1.0,   "",       0.25, 4,             picture, none,   0,    0},
        {K::strips,       "strips.",      true,  data,    0,     "",       0,    0,             picture, none,   0,    0},
        {K::saverWanted,  "saverWanted",  false, boolean, 0,     "",       0,    0,             nothing, none,   0,    0},
        {K::openOnLaunch, "openOnLaunch", false, text,    0,     "",       0,    0,             nothing, none,   0,    0},
        {K::updateFeed,   "updateFeed",   false, text,    0,     "",       0,    0,             nothing, none,   0,    0},
        {K::budget,       "budget",       false, word,    0,     "auto",   0,    0,             picture, none,   0,    0},
    }};
}();

constexpr const SettingRow& settingRow(SettingKey k)
{
    return settingTable[std::size_t(k)];
}

// The row whose store key is `name` (a per-id row's prefix alone does not match).
std::optional<SettingKey> settingNamed(std::string_view name);

// `v` taken in the setting's range; `fallback` when it is not a number.
double clampSetting(SettingKey k, double v, double fallback);

// The fields of a stored strips record, taken in their ranges where the record is read: a
// strip up to four times its editor slider's top in width and fade (wider than half of any
// screen) and at most full darkness.
enum class StripField : std::uint8_t { width, fade, darkness };

struct StripFieldRange {
    StripField field;
    std::string_view name; // the field in the record
    double min, max;
};

inline constexpr std::array<StripFieldRange, 3> stripFieldRanges{{
    {StripField::width, "width", 0, 4 * 700},
    {StripField::fade, "fade", 0, 4 * 300},
    {StripField::darkness, "darkness", 0, 1},
}};

double clampStripField(StripField f, double v, double fallback);

} // namespace glimfen
