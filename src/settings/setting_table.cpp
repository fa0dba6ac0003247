/*
 * Looks up settings by name and takes numbers into their ranges, using the tables of the header.
 * Both clamps index a table directly by the enumeration's value, which is right only while rows
 * and enumerators share one order. wellFormed() proves that and the other row rules at compile
 * time, so a misplaced or inconsistent row stops the build.
 */
#include "settings/setting_table.h"

#include <algorithm>
#include <cmath>

namespace glimfen {

namespace {

constexpr bool numberRow(const SettingRow& r)
{
    // A default inside the range, a slider's range inside the range.
    if (!(r.min < r.max) || r.number < r.min || r.number > r.max)
        return false;
    // The slider may be narrower than the range but not wider: brightness slides from 0.4 to 1.0
    // inside 0 to 4.
    return r.control != SettingRow::Control::slider || (r.min <= r.from && r.from < r.to && r.to <= r.max);
}

constexpr bool wellFormed()
{
    for (std::size_t i = 0; i < settingTable.size(); ++i) {
        const SettingRow& r = settingTable[i];
        if (std::size_t(r.key) != i || r.name.empty() || r.perId != r.name.ends_with('.'))
            return false;
        // Comparing with the earlier rows only is enough to meet each pair once.
        for (std::size_t j = 0; j < i; ++j)
            if (settingTable[j].name == r.name)
                return false;
        // Rows of other kinds must leave min and max at 0, so clampSetting() is meaningful for
        // number rows only: elsewhere it turns any number into 0.
        if (r.kind == SettingRow::Kind::number ? !numberRow(r) : (r.min != 0 || r.max != 0))
            return false;
        // A slider sets a number, a toggle a boolean; the panel keeps no per-id setting.
        if (r.control == SettingRow::Control::slider && r.kind != SettingRow::Kind::number)
            return false;
        if (r.control == SettingRow::Control::toggle && r.kind != SettingRow::Kind::boolean)
            return false;
        if (r.control != SettingRow::Control::none && r.perId)
            return false;
        if (r.kind == SettingRow::Kind::boolean && r.number != 0 && r.number != 1)
            return false;
    }
    for (std::size_t i = 0; i < stripFieldRanges.size(); ++i)
        if (std::size_t(stripFieldRanges[i].field) != i || !(stripFieldRanges[i].min < stripFieldRanges[i].max))
            return false;
    return true;
}
static_assert(wellFormed(), "one row per key in SettingKey's order, unique names, every number row a range "
                            "holding its default and its slider, each control of its row's kind");

} // namespace

// Per-id rows are skipped, so "palette." gives nothing, as does a full key such as
// "palette.aurora".
std::optional<SettingKey> settingNamed(std::string_view name)
{
    for (const SettingRow& r : settingTable)
        if (!r.perId && r.name == name)
            return r.key;
    return std::nullopt;
}

double clampSetting(SettingKey k, double v, double fallback)
{
    if (std::isnan(v))
        return fallback;
    const SettingRow& r = settingRow(k);
    return std::clamp(v, r.min, r.max);
}

// A width of 3000 becomes 2800 and a darkness of -1 becomes 0.
double clampStripField(StripField f, double v, double fallback)
{
    if (std::isnan(v))
        return fallback;
    const StripFieldRange& r = stripFieldRanges[std::size_t(f)];
    return std::clamp(v, r.min, r.max);
}

} // namespace glimfen
