// frame() cost of every simulated style in steady state: the model is built once with
// the catalogue tuning and the default amount, then frames run at 60 fps. Set-up is not
// measured.

#include <benchmark/benchmark.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"

using namespace glimfen;

namespace {

void frameCost(benchmark::State& state, std::string id, double w, double h)
{
    const NativeStyle& style = *NativeStyle::find(id);
    NativeSettings s{style, 0.9 * style.speed, 0.8, 0.7, Palette::find("own"), false, false, 60};
    ShaderUniforms u;
    fillUniforms(u, s);
    u.size = {float(w), float(h)};
    auto model = buildModel(s, u, w, h);
    double t = 0;
    model->frame(0, 0, u);
    for (auto _ : state) {
        const double dt = 1.0 / 60;
        t += s.speed * dt;
        FrameData f = model->frame(dt, t, u);
        benchmark::DoNotOptimize(f.values.data());
        benchmark::DoNotOptimize(f.particles.data());
    }
}

// The styles whose model is a simulation (the eight shader-only ones are left out).
const int registered = [] {
    for (const auto& [id, style] : NativeStyle::all()) {
        if (typeid(*style.makeModel()) == typeid(StyleModel))
            continue;
        benchmark::RegisterBenchmark(("frame/" + id + "/1440x900").c_str(), frameCost, id, 1440.0, 900.0)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("frame/" + id + "/3840x2160").c_str(), frameCost, id, 3840.0, 2160.0)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
