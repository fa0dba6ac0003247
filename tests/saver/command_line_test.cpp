// The saver's command line: which window it draws into, its overrides, and what is a
// usage error (exit 2).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "saver/command_line.h"

namespace glimfen::saver {
namespace {

using Mode = Command::Mode;

// The whole text has to be a number from 1 to 0xffffffff. strtoul by itself would take " 5", "+5"
// and "-5", so those rows hold the parser to stricter rules. 0x100000000 and its decimal form
// 4294967296 are one past the end: they must be refused, not cut down to 32 bits, which would give
// 0.
TEST(SaverCommandLine, WindowIds)
{
    struct Case {
        const char* text;
        std::optional<unsigned long> id;
    } table[] = {
        {"0x2a00007", 0x2a00007},   // XScreenSaver
        {"0X2A00007", 0x2a00007},
        {"44040199", 44040199},     // xsecurelock
        {"0xffffffff", 0xffffffff}, // the largest X id
        {"0x100000000", std::nullopt},
        {"4294967296", std::nullopt},
        {"0", std::nullopt},
        {"0x0", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12ab", std::nullopt},
        {"0xg1", std::nullopt},
        {"window", std::nullopt},
    };
    for (const Case& c : table) {
        // A failed comparison prints the two ids but not the text they came from; the trace names
        // the row.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseWindowId(c.text), c.id);
    }
}

// The order of precedence: an explicit id, then the environment, then the root window, and the
// last only when -root asks for it. A bad or missing id ends in a usage error instead of falling
// through to the next source, and --help is honoured even after --root.
TEST(SaverCommandLine, WhichWindow)
{
    struct Case {
        std::vector<std::string> args;
        // Null means the variable is unset. With -root an empty text counts the same and gives
        // window 0, while "garbage" is an error.
        const char* env; // $XSCREENSAVER_WINDOW
        Mode mode;
        // Compared in draw rows only, where 0 stands for the root window; elsewhere it is a
        // filler.
        unsigned long window;
    } table[] = {
        {{"--window-id", "0x1c00005"}, nullptr, Mode::draw, 0x1c00005},
        {{"-window-id", "123"}, nullptr, Mode::draw, 123},
        // An explicit window wins over the environment.
        {{"--window-id", "123"}, "0x400001", Mode::draw, 123},
        {{"--root"}, "0x400001", Mode::draw, 0x400001},
        {{"-root"}, "4194305", Mode::draw, 4194305},
        {{"-root"}, nullptr, Mode::draw, 0}, // the root window
        {{"-root"}, "", Mode::draw, 0},
        {{}, "0x400001", Mode::draw, 0x400001}, // xsecurelock passes no arguments
        {{"--root"}, "garbage", Mode::usage, 0},
        {{}, nullptr, Mode::usage, 0},        // never a window of its own
        {{"--window-id"}, nullptr, Mode::usage, 0},
        {{"--window-id", "0"}, nullptr, Mode::usage, 0},
        {{"--window-id", "0x12", "--root"}, nullptr, Mode::usage, 0},
        {{"--root", "extra"}, nullptr, Mode::usage, 0},
        {{"--root", "--fullscreen"}, nullptr, Mode::usage, 0},
        {{"--configure"}, "0x400001", Mode::configure, 0},
        {{"--configure", "--root"}, nullptr, Mode::usage, 0},
        {{"--help"}, nullptr, Mode::help, 0},
        {{"--root", "-h"}, nullptr, Mode::help, 0},
        {{"--version"}, nullptr, Mode::version, 0},
    };
    for (const Case& c : table) {
        std::string trace;
        for (const auto& a : c.args)
            trace += a + " ";
        // A null env must not be appended to a std::string, hence the placeholder.
        SCOPED_TRACE(trace + "env=" + (c.env ? c.env : "(unset)"));
        const Command got = parseCommandLine(c.args, c.env);
        EXPECT_EQ(got.mode, c.mode);
        if (c.mode == Mode::draw) {
            EXPECT_EQ(got.window, c.window);
        }
        if (c.mode == Mode::usage) {
            EXPECT_FALSE(got.error.empty());
        }
    }
}

// Options may be spelled with one dash or two, mixed in one call, and they leave the choice of
// window alone.
TEST(SaverCommandLine, Overrides)
{
    const Command c = parseCommandLine(
        {"-root", "--style", "contour", "-palette", "dusk", "--speed", "1.5", "--brightness", "0.4"}, nullptr);
    ASSERT_EQ(c.mode, Mode::draw);
    EXPECT_EQ(c.overrides.style, "contour");
    EXPECT_EQ(c.overrides.palette, "dusk");
    EXPECT_EQ(c.overrides.speed, 1.5);
    // The exact comparison holds although 0.4 has no exact binary form: text and literal must
    // round to the same double.
    EXPECT_EQ(c.overrides.brightness, 0.4);

    const Command none = parseCommandLine({"-root"}, nullptr);
    EXPECT_FALSE(none.overrides.style || none.overrides.palette || none.overrides.speed || none.overrides.brightness);

    // Names are matched by case, so "Aurora" fails where "aurora" is a style. "nan" and "inf" are
    // numbers to the standard library's parsers, yet are refused here, as is a decimal comma. The
    // last row lacks its value altogether.
    const std::vector<std::vector<std::string>> bad = {
        {"-root", "--style", "lava"},     {"-root", "--style", "Aurora"}, {"-root", "--palette", "red"},
        {"-root", "--speed", "fast"},     {"-root", "--speed", "nan"},    {"-root", "--speed", "inf"},
        {"-root", "--brightness", "1,5"}, {"-root", "--speed", ""},       {"-root", "--brightness"},
    };
    for (const auto& args : bad) {
        // The row without a value has two elements, so args[2] is read only after the size is
        // checked.
        SCOPED_TRACE(args[1] + " " + (args.size() > 2 ? args[2] : ""));
        EXPECT_EQ(parseCommandLine(args, nullptr).mode, Mode::usage);
    }
}

} // namespace
} // namespace glimfen::saver
