#pragma once
// The fixed vocabulary of looks: every native style with its shader, colours, tuning,
// passes and simulation; the five palettes; the 24 styles a user can pick. Constant
// data, built once on first use.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/style_model.h"

namespace glimfen {

struct NativeStyle {
    enum class Particles { none, over, add };
    enum class Board { none, trails, fresh };

    std::string id;
    // The name the pickers show; empty for a style they do not offer.
    std::string name;
    std::string fragment;
    std::string c1;
    std::string c2;
    std::string bg;
    double speed = 1.0;
    double density = 50;
    double scale = 1.0;
    double fade = 0.6;
    double size = 1.0;
    double spacing = 14;
    double brightness = 1.0;
    std::int64_t seed = 7;
    double renderScale = 0.5;
    // The smallest effective render scale (render scale x the CPU budget's factor) at
    // which the style still looks like itself: 0.25 for the soft full-screen fields, whose
    // detail is far larger than a pixel; 0.5 for everything with sharp edges, points or
    // lines (cells, dots, stars, glyphs, traces, particles); 0.42 for the three board
    // styles (flow, swirl, coalesce), whose strokes and stamps are drawn soft and glowing
    // and which on a software rasterizer need the smaller drawable to stay inside the
    // budget.
    double budgetFloor = 0.5;
    std::vector<std::string> palettes{"own"};
    Particles particles = Particles::none;
    Board board = Board::none;
    Particles boardBlend = Particles::over;
    bool boardGlow = false;
    std::function<std::unique_ptr<StyleModel>()> makeModel = [] { return std::make_unique<StyleModel>(); };

    // The catalogue's rows in the order the pickers offer them (the styles not offered
    // last): the one list of styles every other list is made from or checked against.
    static const std::vector<NativeStyle>& table();
    // The catalogue: 25 entries keyed by id.
    static const std::map<std::string, NativeStyle>& all();
    // The entry for an id, or nullptr.
    static const NativeStyle* find(const std::string& id);
};

// Case names as the pipeline keys spell them.
const char* name(NativeStyle::Particles p);
const char* name(NativeStyle::Board b);

struct Palette {
    std::string id;
    std::string name;
    std::string c1;
    std::string c2;
    std::string bg;

    static const std::vector<Palette>& all();
    // The palette with exactly this id, else the first one ("own").
    static const Palette& find(const std::string& id);
};

// The renderer's only input.
struct NativeSettings {
    // Frames a second when the settings name none ("fps" unset or unusable).
    static constexpr int defaultFps = 24;

    NativeStyle style;
    double speed;       // user speed x style speed
    double brightness;  // user factor
    double density;     // user amount factor
    Palette palette;
    bool breathe;
    bool mouse;
    int fps;
};

// The user's speed and amount as every reader of them takes them: the store, the saver's
// command line and the tools may hold any number at all. Speed runs from 0 (standing
// still) to 10, ten times the slider's top: beyond that the picture is a blur, and below
// it no simulation makes more than a few elements in one frame and the style time stays
// an exact count of seconds for years. Amount runs from 0 to 4, four times the slider's
// top: every style with a growing element count reaches its own cap well before 4. A
// value that is not a number reads as `fallback`; anything else is clamped, so values
// inside the range (and the sliders' ranges inside it) go through unchanged.
inline constexpr double maxUserSpeed = 10;
inline constexpr double maxUserAmount = 4;
double usableSpeed(double v, double fallback);
double usableAmount(double v, double fallback);

// One row of the list of styles a user can pick, in the order offered: the named rows of
// NativeStyle::table().
struct StyleChoice {
    std::string id;
    std::string name;
};
const std::vector<StyleChoice>& styleChoices();

// The palette a style shows for a stored palette id: the stored one when the style
// offers it, otherwise "own".
const Palette& paletteFor(const NativeStyle& style, const std::string& storedId);

} // namespace glimfen
