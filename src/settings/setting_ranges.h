#pragma once
// The range each stored number is taken in where it is read. The store may hold any number
// at all (another program, a hand edit, `defaults write`): a value inside its range goes
// through unchanged, one outside is taken at the nearer end, and one that is not a number
// (NaN, which a JSON file cannot hold but a caller may pass) reads as the key's default.
// Every range holds its slider's range with room to spare, so a value set from outside a
// little beyond a slider still shows and works as itself: speed up to ten times the
// slider's top (beyond it the picture is a blur; engine/catalogue.h), brightness and amount
// up to four times, a strip up to four times its slider's top in width and fade (wider
// than half of any screen) and at most full darkness. fps and dpr have no control: their
// ranges are the views' (1 to 240 frames a second) and the engine page's (0.25 to 4).

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/catalogue.h"

namespace glimfen {

enum class Setting { speed, brightness, density, fps, dpr, stripWidth, stripFade, stripDarkness };

struct SettingRange {
    Setting setting;
    std::string_view key;  // the store key, or the strip record's field
    double min;
    double max;
};

inline constexpr std::array<SettingRange, 8> settingRanges{{
    {Setting::speed, "speed", 0, maxUserSpeed},
    {Setting::brightness, "brightness", 0, 4},
    {Setting::density, "density", 0, maxUserAmount},
    {Setting::fps, "fps", 1, 240},
    {Setting::dpr, "dpr", 0.25, 4},
    {Setting::stripWidth, "width", 0, 4 * 700},
    {Setting::stripFade, "fade", 0, 4 * 300},
    {Setting::stripDarkness, "darkness", 0, 1},
}};

constexpr const SettingRange& rangeOf(Setting s)
{
    return settingRanges[std::size_t(s)];
}

// `v` taken in the setting's range; `fallback` when it is not a number.
double clampSetting(Setting s, double v, double fallback);

} // namespace glimfen
