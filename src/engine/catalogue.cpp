/*
 * Holds the constant tables of styles and palettes and answers lookups in them. Literal rows pass
 * through entry() into one ordered list; the map keyed by id and the pickers' list are both copied
 * from it, so a style is added or changed in one place. Each table is a function-local static,
 * built by the first call that needs it, and lookups hand out references or pointers into it that
 * stay valid until static destruction at exit. The rest turns stored user values, a palette id or
 * a number, into ones that the styles can use.
 */
#include "engine/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/styles/aurora_mesh_shift.h"
#include "engine/styles/bokeh.h"
#include "engine/styles/circuit.h"
#include "engine/styles/fireflies_stars_snow.h"
#include "engine/styles/flow_swirl_vortex.h"
#include "engine/styles/rain.h"
#include "engine/styles/rays_hex.h"
#include "engine/styles/ripples_glitter_network.h"

namespace glimfen {

namespace {

using P = NativeStyle::Particles;
using B = NativeStyle::Board;

// Wraps a simulation class in a factory, so a row stores how to make its model and not a model.
// Each call gives a new instance, so copies of a NativeStyle share no simulation state. Model has
// to be default-constructible and convertible to StyleModel by pointer.
template <class Model>
std::function<std::unique_ptr<StyleModel>()> model()
{
    return [] { return std::make_unique<Model>(); };
}

// Filled by position from the braces in makeTable(), so the order of the fields is the order of
// the numbers there. Swapping two doubles still compiles, and numbers left off the end become 0
// instead of the defaults in NativeStyle.
struct Tuning {
    double speed, density, scale, fade, size, spacing, brightness;
    std::int64_t seed;
    double renderScale;
    // With renderScale this fixes how far the CPU budget may shrink a style: aurora, at 0.5 with a
    // floor of 0.25, can go down to a factor of 0.5, while silk, at 0.25 with the same floor, has
    // no room at all.
    double budgetFloor;
};

// Also filled by position. boardBlend borrows the Particles enum for its over and add values; it
// says how the board is blended and does not switch particles on.
struct Passes {
    P particles;
    B board;
    P boardBlend;
    bool boardGlow;
};

// Copies the text arguments into std::string, so none may be null: a style that is not offered
// passes "" as its name. A row that gives no factory gets the plain StyleModel.
NativeStyle entry(const char* id, const char* name, const char* fragment, const char* c1, const char* c2, const char* bg,
                  Tuning t, Passes p, std::vector<std::string> palettes,
                  std::function<std::unique_ptr<StyleModel>()> make = model<StyleModel>())
{
    NativeStyle s;
    s.id = id;
    s.name = name;
    s.fragment = fragment;
    s.c1 = c1;
    s.c2 = c2;
    s.bg = bg;
    s.speed = t.speed;
    s.density = t.density;
    s.scale = t.scale;
    s.fade = t.fade;
    s.size = t.size;
    s.spacing = t.spacing;
    s.brightness = t.brightness;
    s.seed = t.seed;
    s.renderScale = t.renderScale;
    s.budgetFloor = t.budgetFloor;
    s.palettes = std::move(palettes);
    s.particles = p.particles;
    s.board = p.board;
    s.boardBlend = p.boardBlend;
    s.boardGlow = p.boardGlow;
    s.makeModel = std::move(make);
    return s;
}

// Shorthands for the rows without a board, differing only in their particles. Rows with a board
// (flow, swirl, coalesce) spell out all four values.
constexpr Passes plain{P::none, B::none, P::over, false};
constexpr Passes over{P::over, B::none, P::over, false};
constexpr Passes add{P::add, B::none, P::over, false};

// One row per style, in the order the pickers offer them; a row without a name is not
// offered.
std::vector<NativeStyle> makeTable()
{
    const std::vector<std::string> all5{"own", "ember", "dusk", "tide", "forest"};
    std::vector<NativeStyle> list{
        //     id     name    fragment   c1         c2         bg         {speed dens scale fade size spac bright seed rScale floor}
        //     passes, palettes, simulation
        entry("flow", "Flow", "f_board", "#ffffff", "#751a41", "#070f22", {1.0, 50, 1.0, 0.65, 0.8, 14, 0.9, 7, 1.0, 0.42},
              {P::none, B::trails, P::over, false}, all5, model<FlowModel>()),
        entry("dots", "Dot wave", "f_dots", "#ff5a5a", "#5a0d16", "#0a0a0b", {0.6, 50, 1.0, 0.7, 0.75, 9, 0.95, 7, 1.0, 0.5}, plain,
              {"own", "ember", "tide", "forest", "dusk"}),
        entry("pixels", "Pixel shimmer", "f_pixels", "#c7a6ff", "#1d1630", "#09070f", {0.5, 40, 1.0, 0.6, 1.0, 22, 1.0, 7, 1.0, 0.5},
              plain, all5),
        entry("gridwarp", "Grid warp", "f_gridwarp", "#9fd3ff", "#2a4a6a", "#060a10", {0.35, 50, 1.0, 0.55, 1.0, 28, 1.15, 7, 1.0, 0.5},
              plain, all5),
        entry("glitter", "Rapture", "f_glitter", "#8fdcff", "#ff8a2a", "#02060c", {1.0, 80, 1.0, 0.4, 1.0, 14, 1.1, 7, 1.0, 0.5},
              add, {"own", "ember", "dusk", "tide"}, model<GlitterModel>()),
        entry("aurora", "Aurora", "f_aurora", "#7dffb0", "#6a5cff", "#040a14", {0.6, 45, 1.0, 0.3, 1.0, 14, 1.0, 7, 0.5, 0.25},
              plain, {"own", "dusk", "tide"}, model<AuroraModel>()),
        entry("silk", "Silk", "f_silk", "#ffe9d6", "#b0567a", "#1a0b12", {0.6, 50, 1.0, 0.35, 1.0, 14, 1.0, 7, 0.25, 0.25},
              plain, {"own", "ember", "dusk", "tide"}),
        entry("swirl", "Swirl", "f_swirl", "#ff5fd8", "#4f7bff", "#0a0614", {0.7, 50, 1.0, 0.4, 1.0, 14, 1.0, 7, 1.0, 0.42},
              {P::none, B::trails, P::over, true}, all5, model<SwirlModel>()),
        entry("coalesce", "Vortex", "f_vortex", "#ff6a33", "#6aff33", "#0b0b04", {1.0, 55, 1.0, 0.35, 1.0, 14, 1.0, 7, 1.0, 0.42},
              {P::none, B::fresh, P::add, true}, {"own", "ember", "dusk", "tide"}, model<VortexModel>()),
        entry("stars", "Stars", "f_stars", "#ffffff", "#4f6bd8", "#03050c", {0.6, 50, 1.0, 0.35, 1.0, 14, 1.0, 7, 1.0, 0.5},
              over, {"own", "dusk", "tide"}, model<StarsModel>()),
        entry("mesh", "Gradient mesh", "f_mesh", "#ff7eb6", "#5b7cff", "#120c2a", {0.5, 50, 1.0, 0.0, 1.0, 14, 1.0, 7, 0.25, 0.25},
              plain, all5, model<MeshModel>()),
        entry("shift", "Shift", "f_shift", "#ffb0c8", "#6a8cff", "#0d0a1a", {0.6, 50, 1.0, 0.2, 1.0, 14, 1.0, 7, 0.25, 0.25},
              plain, all5, model<ShiftModel>()),
        // c1 of "circuit" is red 255, green 210, blue 122.
        entry("circuit", "Circuit board", "f_board", "#ffd27a", "#5fbf6a", "#0f4a2a", {1.0, 60, 1.0, 0.45, 1.1, 18, 1.0, 7, 1.0, 0.5},
              over, {"own", "ember", "dusk", "tide"}, model<CircuitModel>()),
        entry("snow", "Snow", "f_plain", "#ffffff", "#9fc3ff", "#0b1422", {0.8, 55, 1.0, 0.35, 1.0, 14, 1.0, 7, 1.0, 0.5}, over,
              {"own", "dusk"}, model<SnowModel>()),
        entry("fireflies", "Fireflies", "f_fireflies", "#fff1a8", "#ffb347", "#080b1a", {0.7, 40, 1.0, 0.45, 1.0, 14, 1.0, 7, 0.5, 0.25},
              plain, {"own", "ember", "forest"}, model<FirefliesModel>()),
        entry("hex", "Hexagon grid", "f_hex", "#5ee7ff", "#18405a", "#050b12", {1.0, 26, 1.15, 0.55, 0.1, 8, 1.0, 266, 1.0, 0.5}, plain,
              {"own", "ember", "forest", "dusk"}, model<HexModel>()),
        entry("bokeh", "Bokeh", "f_bokeh", "#ff6b6b", "#b0122d", "#14050a", {0.5, 50, 1.0, 0.4, 1.0, 14, 1.0, 7, 0.5, 0.25},
              plain, all5, model<BokehModel>()),
        entry("rays", "Underwater", "f_rays", "#c6f7ff", "#1aa6b7", "#021b26", {0.7, 55, 1.0, 0.45, 1.0, 14, 1.0, 7, 0.5, 0.25}, add,
              {"own", "tide", "forest"}, model<RaysModel>()),
        entry("ripples", "Ripples", "f_ripples", "#e6fbff", "#7fd0f0", "#1f7fa8", {0.8, 40, 1.0, 0.4, 1.0, 14, 1.0, 7, 1.0, 0.5},
              plain, {"own", "tide", "dusk"}, model<RipplesModel>()),
        entry("network", "Network", "f_plain", "#9bd1ff", "#3b6cff", "#0b1020", {1.0, 45, 1.0, 0.6, 1.0, 20, 1.0, 7, 1.0, 0.5},
              over, all5, model<NetworkModel>()),
        entry("rain", "Data rain", "f_plain", "#b6ffb0", "#1f8f4a", "#020804", {1.0, 60, 1.0, 0.4, 1.0, 16, 1.0, 7, 1.0, 0.5}, over,
              {"own", "ember", "tide", "dusk"}, model<RainModel>()),
        entry("mist", "Storm", "f_mist", "#dfe6ff", "#4f5f8f", "#0a0f1e", {0.6, 50, 1.0, 0.3, 1.0, 14, 1.0, 7, 0.25, 0.25},
              plain, {"own", "dusk", "forest", "ember", "tide"}),
        entry("ink", "Smoke", "f_ink", "#ff9ac1", "#4a6fe0", "#07060f", {0.5, 50, 1.0, 0.3, 1.0, 14, 1.0, 7, 0.33, 0.25},
              plain, all5),
        entry("caustics", "Caustics", "f_caustics", "#d8fbff", "#1592a8", "#04222c", {0.6, 50, 1.0, 0.4, 1.0, 14, 1.0, 7, 0.5, 0.25},
              plain, {"own", "tide", "forest"}),
        // Not offered: drawn only when asked for by id.
        entry("contour", "", "f_contour", "#ffe14d", "#a87f00", "#110e04", {0.5, 50, 1.0, 0.45, 1.0, 12, 1.0, 7, 1.0, 0.5},
              plain, {"own", "ember", "tide", "forest", "dusk"}),
    };
    return list;
}

// Sorted by id, so the pickers' order is lost here; code that needs that order reads table().
std::map<std::string, NativeStyle> makeCatalogue()
{
    std::map<std::string, NativeStyle> map;
    // emplace keeps the first row of an id and silently drops a later duplicate, so ids in the
    // table must be unique.
    for (const auto& s : NativeStyle::table())
        map.emplace(s.id, s);
    return map;
}

} // namespace

const std::vector<NativeStyle>& NativeStyle::table()
{
    static const std::vector<NativeStyle> rows = makeTable();
    return rows;
}

const std::map<std::string, NativeStyle>& NativeStyle::all()
{
    // Building this calls table(), so makeTable() must never call all() or find(): that would
    // re-enter a static still being initialised.
    static const std::map<std::string, NativeStyle> catalogue = makeCatalogue();
    return catalogue;
}

const NativeStyle* NativeStyle::find(const std::string& id)
{
    const auto& a = all();
    const auto it = a.find(id);
    // Points into the catalogue's own copy, not at the row in table(), so compare styles by id and
    // not by address.
    return it == a.end() ? nullptr : &it->second;
}

const char* name(NativeStyle::Particles p)
{
    // The none case leaves the switch for the final return, which also catches a value outside the
    // enum. With no default label, compilers can warn about a newly added case.
    switch (p) {
    case P::over: return "over";
    case P::add: return "add";
    case P::none: break;
    }
    return "none";
}

const char* name(NativeStyle::Board b)
{
    switch (b) {
    case B::trails: return "trails";
    case B::fresh: return "fresh";
    case B::none: break;
    }
    return "none";
}

const std::vector<Palette>& Palette::all()
{
    // c1 of "ember" is red 255, green 216, blue 138.
    static const std::vector<Palette> palettes{
        {"own", "Style's Own Colours", "", "", ""},
        {"ember", "Ember", "#ffd88a", "#e07a2a", "#120b05"},
        {"forest", "Forest", "#b8f0a8", "#2f9e7a", "#03100b"},
        {"dusk", "Dusk", "#c9b8ff", "#5a6ef0", "#070818"},
        {"tide", "Tide", "#8eeee2", "#2a93b8", "#030f18"},
    };
    return palettes;
}

const Palette& Palette::find(const std::string& id)
{
    // The match is exact and case-sensitive. The fallback is whatever stands first, so "own" has
    // to stay at the front of the list.
    for (const Palette& p : all())
        if (p.id == id)
            return p;
    return all().front();
}

namespace {

double usable(double v, double fallback, double max)
{
    // Has to come before the clamp: comparisons with NaN are false, so std::clamp would let it
    // through. The fallback is returned as given, without being clamped.
    if (std::isnan(v))
        return fallback;
    // Infinities end at the limits too. For speed, 25 gives 10 and -3 gives 0; for amount, 25
    // gives 4.
    return std::clamp(v, 0.0, max);
}

} // namespace

double usableSpeed(double v, double fallback) { return usable(v, fallback, maxUserSpeed); }
double usableAmount(double v, double fallback) { return usable(v, fallback, maxUserAmount); }

const Palette& paletteFor(const NativeStyle& style, const std::string& storedId)
{
    // Only membership counts, not the order of the style's list. A stored "forest" gives "own" on
    // glitter, which does not offer it, and Forest on flow, which does. The stored id itself is
    // left alone, so it applies again on a style that offers it.
    for (const std::string& offered : style.palettes)
        if (offered == storedId)
            return Palette::find(storedId);
    return Palette::find("own");
}

const std::vector<StyleChoice>& styleChoices()
{
    // The lambda runs once, during the first call, and its result is kept. Skipping rows with an
    // empty name leaves out contour, which NativeStyle::find() still returns.
    static const std::vector<StyleChoice> list = [] {
        std::vector<StyleChoice> offered;
        for (const NativeStyle& s : NativeStyle::table())
            if (!s.name.empty())
                offered.push_back({s.id, s.name});
        return offered;
    }();
    return list;
}

} // namespace glimfen
