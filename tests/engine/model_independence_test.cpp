// Every simulation keeps its whole state in its instance: two models of one style run
// side by side give exactly what each gives alone.

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_maths.h"
#include "engine/style_setup.h"
#include "engine/styles/circuit.h"

using namespace glimfen;

namespace {

// Circuit pulses restart after a pause drawn from the process's random source: give each
// model its own repeatable one.
void repeatable(StyleModel& m)
{
    if (auto* c = dynamic_cast<CircuitModel*>(&m))
        c->setRestartSource([r = StyleMaths::RNG(99)]() mutable { return r.next(); });
}

} // namespace

TEST(ModelIndependence, TwoInstancesOfEveryStyleSideBySide)
{
    for (const auto& [id, style] : NativeStyle::all()) {
        NativeSettings s{style, 0.9 * style.speed, 0.8, 0.7, Palette::find("own"), false, true, 24};
        ShaderUniforms u;
        fillUniforms(u, s);
        u.size = {800, 500};
        auto alone = buildModel(s, u, 800, 500);
        auto a = buildModel(s, u, 800, 500);
        auto b = buildModel(s, u, 640, 400); // another size, to disturb anything shared
        repeatable(*alone);
        repeatable(*a);
        repeatable(*b);
        double t = 0;
        for (int i = 0; i < 40; ++i) {
            const double dt = i == 0 ? 0 : 1.0 / 30;
            t += s.speed * dt;
            u.mouse = {float(100 + 9 * i), float(200 - 3 * i)};
            const FrameData ref = alone->frame(dt, t, u);
            b->frame(dt * 1.7, t * 1.3, u);
            const FrameData got = a->frame(dt, t, u);
            b->frame(dt, t, u);
            ASSERT_EQ(got.values, ref.values) << id << " frame " << i;
            ASSERT_EQ(got.particles, ref.particles) << id << " frame " << i;
            ASSERT_EQ(got.boardParticles, ref.boardParticles) << id << " frame " << i;
            ASSERT_EQ(got.count, ref.count) << id;
        }
    }
}
