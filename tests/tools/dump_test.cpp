/*
 * Runs the renderer's dump command through the shell and checks its text: the form of the lines,
 * that a second run prints the same, that values equal those of a model built in this process, and
 * the exit codes for bad options and help. Where lines are compared, the output is split so that
 * index i is frame i. The model comparison holds only while the options in the command string and
 * the values put in NativeSettings agree, so they have to change together.
 */
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/style_setup.h"
#include "tools/run_command.h"

using glimfen::testing::runCommand;

namespace {

const std::string kRender = GLIMFEN_RENDER;

std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

} // namespace

TEST(Dump, PrintsOneRepeatableLinePerFrame)
{
    const auto a = runCommand(kRender + " dump --style aurora --frames 2");
    ASSERT_EQ(a.exitCode, 0);
    const auto l = lines(a.out);
    ASSERT_EQ(l.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(l[0].rfind("{\"frame\":0,\"dt\":0,\"t\":0,\"count\":250,\"boardFade\":0,\"zw\":null,\"values\":[[", 0), 0u)
        << l[0].substr(0, 200);
    EXPECT_NE(l[1].find("\"frame\":1,\"dt\":0.016666666666666666,"), std::string::npos);
    EXPECT_EQ(runCommand(kRender + " dump --style aurora --frames 2").out, a.out);
}

TEST(Dump, MatchesTheModelBitForBit)
{
    // The dump goes through the same set-up as the renderer; compare with a model
    // built here, lane by lane, through the shortest round-trip texts.
    const auto r = runCommand(kRender + " dump --style shift --frames 3 --dt 0.05 --speed 2 --amount 0.3 --seed 99 "
                                        "--size 800x600 --palette tide --brightness 0.5");
    ASSERT_EQ(r.exitCode, 0);
    using namespace glimfen;
    // A copy, so that setting the seed leaves the catalogue's entry alone.
    NativeStyle style = *NativeStyle::find("shift");
    style.seed = 99;
    NativeSettings s{style, 2 * style.speed, 0.5, 0.3, Palette::find("tide"), false, false, 60};
    ShaderUniforms u;
    fillUniforms(u, s);
    auto m = buildModel(s, u, 800, 600);
    // The first two results are dropped; the calls take the model through the dt and t of frames 0
    // and 1, so that f stands for the dump's third line.
    m->frame(0, 0, u);
    m->frame(0.05, s.speed * 0.05, u);
    const FrameData f = m->frame(0.05, s.speed * 0.1, u);
    const auto l = lines(r.out);
    ASSERT_EQ(l.size(), 3u);
    char first[128];
    std::snprintf(first, sizeof first, "[[%.9g,%.9g,", double(f.values[0].x), double(f.values[0].y));
    const auto at = l[2].find("\"values\":[[");
    ASSERT_NE(at, std::string::npos);
    // Parse the first record back and compare bits.
    float x = 0, y = 0;
    // 11 is the length of the text searched for above, so scanning starts at the first number.
    ASSERT_EQ(std::sscanf(l[2].c_str() + at + 11, "%g,%g", &x, &y), 2);
    EXPECT_EQ(x, f.values[0].x) << first;
    EXPECT_EQ(y, f.values[0].y);
    EXPECT_NE(l[2].find("\"count\":" + std::to_string(f.count) + ","), std::string::npos);
}

TEST(Dump, BadOptionsExitWithTwo)
{
    for (const char* args : {"dump", "dump --style nope", "dump --style aurora --frames x", "dump --style aurora --size 10",
                             "dump --style aurora --bogus", "dump --style aurora --pointer 3", "nosuchcommand",
                             "dump --style aurora --speed"}) {
        // With stderr joined to stdout, the check for non-empty output accepts a message on either
        // stream.
        const auto r = runCommand(kRender + " " + args + " 2>&1");
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_FALSE(r.out.empty()) << args;
    }
    EXPECT_EQ(runCommand(kRender + " dump --help").exitCode, 0);
    EXPECT_EQ(runCommand(kRender + " --help").exitCode, 0);
}
