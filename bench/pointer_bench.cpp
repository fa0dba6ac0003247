// frame() cost of every simulated style with the pointer reaction on and the pointer
// circling the middle of the screen (its worst case for most styles: hover tests,
// pushes and pointer-made elements all run). Set-up is not measured.

#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"

using namespace glimfen;

namespace {

void pointerFrameCost(benchmark::State& state, std::string id, double w, double h)
{
    const NativeStyle& style = *NativeStyle::find(id);
    NativeSettings s{style, 0.9 * style.speed, 0.8, 0.7, Palette::find("own"), false, true, 60};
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
        // Once round a circle of a fifth of the height every four seconds.
        const double a = double(i++ % 240) / 240 * 6.283185307179586;
        u.mouse = {float(w / 2 + h / 5 * std::cos(a)), float(h / 2 + h / 5 * std::sin(a))};
        FrameData f = model->frame(dt, t, u);
        benchmark::DoNotOptimize(f.values.data());
        benchmark::DoNotOptimize(f.particles.data());
    }
}

const int registered = [] {
    for (const auto& [id, style] : NativeStyle::all()) {
        if (typeid(*style.makeModel()) == typeid(StyleModel))
            continue;
        benchmark::RegisterBenchmark(("pointer/" + id + "/1440x900").c_str(), pointerFrameCost, id, 1440.0, 900.0)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("pointer/" + id + "/3840x2160").c_str(), pointerFrameCost, id, 3840.0,
                                     2160.0)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace
