#pragma once
// What the options window edits: a copy of the saver's settings, the lists its two
// pickers offer, and the rule that ties colours to the style. Nothing is stored until
// save() (the window's OK).

#include <string>
#include <vector>

#include "settings/saver_settings.h"

namespace glimfen {
class DefaultsStore;
}

namespace glimfen::saver {

class SaverOptions {
public:
    struct Item {
        std::string id;
        std::string name;
    };
    // The sliders' ranges. A stored value outside them is kept until its slider is moved.
    static constexpr double speedMin = 0.3, speedMax = 1.0;
    static constexpr double brightnessMin = 0.4, brightnessMax = 1.0;

    explicit SaverOptions(SaverSettings settings) : m_s(std::move(settings)) {}

    const SaverSettings& settings() const { return m_s; }

    // The "Style" picker: every style a user can pick that the catalogue draws, in the
    // order offered.
    static const std::vector<Item>& styles();
    // The "Colours" picker: the palettes the current style offers ("Own" for "own").
    std::vector<Item> palettes() const;
    // The colours picker is only worth using with a choice in it.
    bool coloursEnabled() const { return palettes().size() >= 2; }

    // A new style keeps the colours when it offers them too, else takes "own".
    void setStyle(const std::string& id);
    void setPalette(const std::string& id) { m_s.palette = id; }
    void setSpeed(double v) { m_s.speed = v; }
    void setBrightness(double v) { m_s.brightness = v; }

    // OK: stores the settings on disk. Empty when saved, else the message to show.
    std::string save(DefaultsStore& store) const;

private:
    SaverSettings m_s;
};

} // namespace glimfen::saver
