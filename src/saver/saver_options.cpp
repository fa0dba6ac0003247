/*
 * Supplies the pickers' lists and keeps the palette within what the chosen style offers.
 * saverPalettes() is the source both for the list shown and for the check in setStyle(), so the
 * two agree.
 */
#include "saver/saver_options.h"

#include <algorithm>

#include "engine/catalogue.h"
#include "settings/prefs.h"

namespace glimfen::saver {

const std::vector<SaverOptions::Item>& SaverOptions::styles()
{
    // Built once, on the first call, and shared by later callers; styles that NativeStyle cannot
    // find are left out.
    static const std::vector<Item> list = [] {
        std::vector<Item> out;
        for (const Prefs::Style& s : Prefs::styles())
            if (NativeStyle::find(s.id))
                out.push_back({s.id, s.name});
        return out;
    }();
    return list;
}

std::vector<SaverOptions::Item> SaverOptions::palettes() const
{
    std::vector<Item> out;
    for (const std::string& id : saverPalettes(m_s.style))
        out.push_back({id, id == "own" ? "Own" : Palette::find(id).name});
    return out;
}

void SaverOptions::setStyle(const std::string& id)
{
    m_s.style = id;
    const std::vector<std::string> offered = saverPalettes(id);
    if (std::find(offered.begin(), offered.end(), m_s.palette) == offered.end())
        m_s.palette = "own";
}

std::string SaverOptions::save(DefaultsStore& store) const
{
    std::string reason;
    if (m_s.save(store, &reason))
        return {};
    return "Couldn't save the screen saver settings: " + reason;
}

} // namespace glimfen::saver
