// frame() cost of every simulated style in steady state: the model is built once with
// the catalogue tuning and the default amount, then frames run at 60 fps. Set-up is not
// measured. The "pointer/" runs switch the pointer reaction on and move the pointer round
// a circle in the middle of the screen (the worst case for most styles: hover tests,
// pushes and pointer-made elements all run).

#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"

using namespace glimfen;

namespace {

void frameCost(benchmark::State& state, std::string id, double w, double h, bool pointer)
{
    const NativeStyle& style = *NativeStyle::find(id);
    NativeSettings s{style, 0.9 * style.speed, 0.8, 0.7, Palette::find("own"), false, pointer, 60};
    ShaderUniforms u;
    fillUniforms(u, s);
    u.size = {float(w), float(h)};
    auto model = buildModel(s, u, w, h);
    double t = 0;
    long long i = 0;
    model->frame(0, 0, u);
    for (auto _ : state) {
        const double dt = 1.0 / 60;
        t += s.speed * dt;
        if (pointer) {
            // Once round a circle of a fifth of the height every four seconds.
            const double a = double(i++ % 240) / 240 * 6.283185307179586;
            u.mouse = {float(w / 2 + h / 5 * std::cos(a)), float(h / 2 + h / 5 * std::sin(a))};
        }
        FrameData f = model->frame(dt, t, u);
        benchmark::DoNotOptimize(f.values.data());
        benchmark::DoNotOptimize(f.particles.data());
        benchmark::DoNotOptimize(f.boardParticles.data());
    }
}

// The styles whose model is a simulation (the eight shader-only ones are left out).
const int registered = [] {
    for (const auto& [id, style] : NativeStyle::all()) {
        if (typeid(*style.makeModel()) == typeid(StyleModel))
            continue;
        for (const bool pointer : {false, true})
            for (const auto& [w, h] : {std::pair{1440.0, 900.0}, std::pair{3840.0, 2160.0}}) {
                const std::string name = std::string(pointer ? "pointer/" : "frame/") + id + "/" +
                                         std::to_string(int(w)) + "x" + std::to_string(int(h));
                benchmark::RegisterBenchmark(name.c_str(), frameCost, id, w, h, pointer)
                    ->Unit(benchmark::kMicrosecond);
            }
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
