// The frame dump of the board styles: board particles, pointer path and board fade as
// the model gives them, bit for bit.

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"
#include "tools/run_command.h"

using glimfen::testing::runCommand;

namespace {

// The numbers of one JSON list field of a dump line, in order.
std::vector<float> numbers(const std::string& line, const std::string& field)
{
    std::vector<float> out;
    std::size_t at = line.find("\"" + field + "\":");
    if (at == std::string::npos)
        return out;
    // The match starts at the opening quote, so the value lies past the name, two quotes and a
    // colon: for boardFade 9 + 3 = 12 characters on.
    const char* p = line.c_str() + at + field.size() + 3;
    // Nested lists come out flat: [[1,2],[3,4]] gives 1, 2, 3, 4. Depth is tested after the body,
    // so a bare number such as boardFade is still read once.
    int depth = 0;
    do {
        if (*p == '[') {
            ++depth;
            ++p;
        } else if (*p == ']') {
            --depth;
            ++p;
        } else if (*p == ',') {
            ++p;
        } else {
            char* end = nullptr;
            out.push_back(std::strtof(p, &end));
            // strtof leaves end at p when no number starts there, and p would then never move on.
            if (end == p)
                break;
            p = end;
        }
    } while (depth > 0 && *p);
    return out;
}

} // namespace

TEST(Dump, BoardStylesFollowThePointerPath)
{
    using namespace glimfen;
    // The same points as the --pointer options below; change both together.
    const float path[3][2] = {{300, 200}, {330, 185}, {-9999, -9999}};
    for (const char* id : {"flow", "swirl", "coalesce"}) {
        const auto r = runCommand(std::string(GLIMFEN_RENDER) + " dump --style " + id +
                                  " --frames 3 --dt 0.03 --size 640x400 --amount 0.5 --mouse-on"
                                  " --pointer 300,200 --pointer 330,185 --pointer -9999,-9999");
        ASSERT_EQ(r.exitCode, 0) << id;
        std::istringstream in(r.out);
        // The command line sets no speed or brightness, so 0.9 and 0.8 must equal its defaults;
        // 0.5 and true mirror --amount and --mouse-on.
        NativeSettings s{*NativeStyle::find(id), 0.9 * NativeStyle::find(id)->speed, 0.8, 0.5, Palette::find("own"),
                         false, true, 60};
        ShaderUniforms u;
        fillUniforms(u, s);
        u.size = {640, 400};
        auto m = buildModel(s, u, 640, 400);
        double t = 0;
        for (int i = 0; i < 3; ++i) {
            std::string line;
            ASSERT_TRUE(std::getline(in, line)) << id;
            const double dt = i == 0 ? 0 : 0.03;
            // t is scaled by the speed, dt is not: frame 2 gets dt 0.03 and t = 0.06 * speed.
            t += s.speed * dt;
            u.mouse = {path[i][0], path[i][1]};
            const FrameData f = m->frame(dt, t, u);
            const std::vector<float> got = numbers(line, "boardParticles");
            // Four floats make one record; the size must hold before the loop reads got[4 * k +
            // 3].
            ASSERT_EQ(got.size(), 4 * f.boardParticles.size()) << id;
            for (std::size_t k = 0; k < f.boardParticles.size(); ++k) {
                const Float4& w = f.boardParticles[k];
                ASSERT_EQ((Float4{got[4 * k], got[4 * k + 1], got[4 * k + 2], got[4 * k + 3]}), w)
                    << id << " frame " << i << " record " << k;
            }
            ASSERT_EQ(numbers(line, "boardFade"), std::vector<float>{f.boardFade}) << id;
        }
    }
}
