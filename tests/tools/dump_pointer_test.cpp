// The dump follows a pointer path frame by frame: ripples make a drop under the pointer
// whenever it has moved more than 40 points, so the drop count shows which position
// each frame saw.

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/run_command.h"

using glimfen::testing::runCommand;

namespace {

std::vector<std::string> dumpLines(const std::string& args)
{
    const auto r = runCommand(std::string(GLIMFEN_RENDER) + " dump " + args);
    EXPECT_EQ(r.exitCode, 0) << args;
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

std::string field(const std::string& line, const std::string& key)
{
    const auto at = line.find("\"" + key + "\":");
    if (at == std::string::npos)
        return {};
    const auto from = at + key.size() + 3;
    return line.substr(from, line.find_first_of(",{", from + 1) - from);
}

} // namespace

TEST(DumpPointer, PathFileAndRepeatedPointersDriveTheFrames)
{
    const std::string path = std::string(GLIMFEN_BINARY_DIR) + "/ripples-pointer-path.txt";
    {
        std::ofstream f(path);
        f << "300,200\n310,210\n400,200\n";
    }
    // Pointer drops on frames 0 and 2; random drops need a second or more at this rate.
    const std::string common = "--style ripples --frames 4 --size 1440x900 --mouse-on ";
    const auto fromFile = dumpLines(common + "--pointer-path " + path);
    const auto repeated = dumpLines(common + "--pointer 300,200 --pointer 310,210 --pointer 400,200");
    ASSERT_EQ(fromFile.size(), 4u);
    EXPECT_EQ(fromFile, repeated);
    const char* counts[] = {"7", "7", "8", "8"}; // the last position holds for frame 3
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(field(fromFile[i], "count"), counts[i]) << i;
        EXPECT_EQ(fromFile[i].find("\"zw\":[1.5,0]") != std::string::npos, true) << i;
    }
    EXPECT_NE(fromFile[0].find("[300,200,0,2.5]"), std::string::npos);
    EXPECT_NE(fromFile[2].find("[400,200,0.012,2.5]"), std::string::npos); // aged one frame at speed 0.72

    // Without the pointer reaction the same path makes no drop.
    const auto off = dumpLines("--style ripples --frames 4 --size 1440x900 --pointer-path " + path);
    EXPECT_EQ(field(off[3], "count"), "6");
    std::remove(path.c_str());
}
