// File managers' desktop windows (the desktop's icons): which screens they hide, and where
// our windows must go.
#include <cstdint>
#include <gtest/gtest.h>

#include "desktop/x11/icon_windows.h"

namespace glimfen {
namespace {

// Builds small window stacks by hand, listed bottom to top, and checks what is derived from them:
// iconsCovering tells whether a screen is hidden and by which program, restacksNeeded which of our
// windows must move. programOfClass is checked apart, on raw WM_CLASS bytes. The stack tests share
// these rectangles: left and right are the halves of whole, 960 + 960 = 1920, so a window over
// whole covers each of them.
const QRect whole(0, 0, 1920, 1080), left(0, 0, 960, 1080), right(960, 0, 960, 1080);

StackedDesktop ours(std::uint32_t id, QRect r)
{
    // Of the two flags, the first marks a window as ours and the second as see-through; the other
    // two builders differ from this one there.
    return {id, r, true, false, QStringLiteral("glimfen-desktop")};
}
StackedDesktop opaque(std::uint32_t id, QRect r, const char* program = "xfdesktop")
{
    return {id, r, false, false, QString::fromLatin1(program)};
}
StackedDesktop argb(std::uint32_t id, QRect r, const char* program = "nemo-desktop")
{
    return {id, r, false, true, QString::fromLatin1(program)};
}

TEST(IconWindows, WhichScreensTheIconsHide)
{
    // An empty want means the icons do not hide the screen. givenWay holds ids of icon windows
    // that ours gives way to; rows that omit it pass none.
    struct Case {
        const char* what;
        std::vector<StackedDesktop> stack;  // bottom to top
        QRect screen;
        bool compositing;
        std::optional<IconCover> want;
        std::vector<std::uint32_t> givenWay = {};
    };
    // In the partial row the icons start at y = 30, so the top 30 pixel rows stay free and the
    // screen does not count as hidden. In the withdrawn row ours is missing from the stack, yet
    // with id 2 in givenWay the cover is still reported.
    const Case cases[] = {
        {"nothing but ours", {ours(1, whole)}, whole, true, std::nullopt},
        {"opaque icons above ours", {ours(1, whole), opaque(2, whole)}, whole, false, IconCover{"xfdesktop", false}},
        {"opaque icons below ours hide nothing (yet)", {opaque(2, whole), ours(1, whole)}, whole, false,
         std::nullopt},
        {"see-through icons with a compositor", {ours(1, whole), argb(2, whole)}, whole, true, std::nullopt},
        {"see-through icons nothing composites", {ours(1, whole), argb(2, whole)}, whole, false,
         IconCover{"nemo-desktop", true}},
        {"one window over all monitors covers each", {ours(1, left), ours(3, right), opaque(2, whole)}, right, true,
         IconCover{"xfdesktop", false}},
        {"a window on the other monitor", {ours(1, left), ours(3, right), opaque(2, right, "pcmanfm")}, left, true,
         std::nullopt},
        {"part of the screen only", {ours(1, whole), opaque(2, QRect(0, 30, 1920, 1050))}, whole, true,
         std::nullopt},
        {"see-through over opaque: the opaque one hides it",
         {ours(1, whole), opaque(2, whole, "caja"), argb(3, whole)}, whole, true, IconCover{"caja", false}},
        {"the topmost opaque one is named", {ours(1, whole), opaque(2, whole, "caja"), opaque(3, whole)}, whole,
         true, IconCover{"xfdesktop", false}},
        {"ours not mapped (yet): any opaque one hides the screen", {opaque(2, whole)}, whole, true,
         IconCover{"xfdesktop", false}},
        {"see-through icons ours is kept above: ours gives way", {argb(2, whole, "gjs"), ours(1, whole)}, whole,
         true, IconCover{"gjs", false, true}, {2}},
        {"and stays away, withdrawn", {argb(2, whole, "gjs")}, whole, true, IconCover{"gjs", false, true}, {2}},
        {"giving way on their monitor only", {argb(2, right, "gjs")}, left, true, std::nullopt, {2}},
        {"their window gone: nothing to give way to", {ours(1, whole)}, whole, true, std::nullopt, {2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iconsCovering(c.stack, c.screen, c.compositing, c.givenWay), c.want) << c.what;
}

TEST(IconWindows, OursGoesBelowEveryIconWindowOverItsScreenOnlyWhenItIsAbove)
{
    struct Case {
        const char* what;
        std::vector<StackedDesktop> stack;
        std::vector<Restack> want;
    };
    // {1, 2} asks for window 1 to go below window 2. With 2, 1, 3 from the bottom up the target is
    // 2: going just below 3 would leave ours above 2. The order of the pairs counts too.
    const Case cases[] = {
        {"already below", {ours(1, whole), argb(2, whole)}, {}},
        {"above the icons", {argb(2, whole), ours(1, whole)}, {{1, 2}}},
        {"between two icon windows: below the lowest", {opaque(2, whole), ours(1, whole), argb(3, whole)}, {{1, 2}}},
        {"icons of another monitor do not move ours", {argb(2, right), ours(1, left)}, {}},
        {"each of ours below the one over its screen",
         {argb(2, left), argb(3, right), ours(1, left), ours(4, right)}, {{1, 2}, {4, 3}}},
        {"one window over all monitors", {opaque(2, whole), ours(1, left), ours(4, right)}, {{1, 2}, {4, 2}}},
        {"no icon windows", {ours(1, left), ours(4, right)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restacksNeeded(c.stack), c.want) << c.what;
}

TEST(IconWindows, ProgramNameFromWmClass)
{
    // The length is passed because a plain C string would end at the first zero: 9 + 1 + 9 + 1 =
    // 20.
    EXPECT_EQ(programOfClass(QByteArray("xfdesktop\0Xfdesktop\0", 20)), "xfdesktop");
    // The class, the second string, wins over the instance and is lowercased; the next case has no
    // class and falls back to the instance.
    EXPECT_EQ(programOfClass(QByteArray("desktop_window\0Caja\0", 20)), "caja");
    EXPECT_EQ(programOfClass(QByteArray("pcmanfm\0", 8)), "pcmanfm");
    EXPECT_EQ(programOfClass(QByteArray()), "");
    // Any client writes what it likes there: markup stays text (the views show it plain),
    // line breaks and controls go, and the name is cut.
    const char raw[] = "x\0<img src=\"http://127.0.0.1:1/b.png\"><b>click\nhere\x1b[2J</b>";
    // The line break turns into a space, the escape byte is dropped, and J is lowercased like the
    // rest.
    EXPECT_EQ(programOfClass(QByteArray(raw, sizeof raw)), "<img src=\"http://127.0.0.1:1/b.png\"><b>click here[2j</b>");
    const QString longName = programOfClass(QByteArray(4096, 'a') + '\0');
    // The limit includes the ellipsis, so at most programNameChars - 1 of the 4096 letters remain.
    EXPECT_EQ(longName.size(), programNameChars);
    EXPECT_EQ(longName.back(), QChar(0x2026));
}

} // namespace
} // namespace glimfen
