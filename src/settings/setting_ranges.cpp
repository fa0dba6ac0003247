/*
 * Takes a number into its setting's range, with a compile-time check that the enumeration's value
 * can index the range table.
 */
#include "settings/setting_ranges.h"

#include <algorithm>
#include <cmath>

namespace glimfen {

namespace {
constexpr bool inOrder()
{
    for (std::size_t i = 0; i < settingRanges.size(); ++i)
        if (std::size_t(settingRanges[i].setting) != i || !(settingRanges[i].min < settingRanges[i].max))
            return false;
    return true;
}
static_assert(inOrder(), "one row per Setting, in the enumeration's order, each a range");
} // namespace

double clampSetting(Setting s, double v, double fallback)
{
    // NaN compares false with both ends, so std::clamp would hand it back unchanged.
    if (std::isnan(v))
        return fallback;
    const SettingRange& r = rangeOf(s);
    return std::clamp(v, r.min, r.max);
}

} // namespace glimfen
