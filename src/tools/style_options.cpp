/*
 * Turns the shared command line words into the settings and pointer positions that a headless run
 * draws with. A command offers each word to take(), and to takeBudgetLevel() if it draws, and
 * handles the word itself when both return false. After the last word, finish() checks the style
 * against the catalogue, and settings() relies on that check because it looks the style up again
 * without testing the result. The fields filled during parsing are the only state; settings() and
 * pointer() just read them.
 */
#include "tools/style_options.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace glimfen::tools {

// Both numbers are checked before either field is set, so a refused value leaves the level as it
// was.
bool StyleOptions::takeBudgetLevel(const std::string& option, cli::Args& args)
{
    if (option != "--budget-level")
        return false;
    double scale, fps;
    cli::parsePair(option, args.value(option), scale, fps);
    // The rate is parsed as a double, so the comparison with its floor is what refuses fractions:
    // 0.5,30 is taken and 0.5,29.5 is not. NaN fails the negated ranges.
    if (!(scale > 0 && scale <= 1) || !(fps >= 0 && fps <= 1000) || fps != std::floor(fps))
        throw cli::UsageError("--budget-level takes SCALE,FPS: a scale above 0 and at most 1, and a whole "
                              "number of frames a second (0: the run's rate)");
    qualityScale = scale;
    qualityFps = int(fps);
    return true;
}

const char* StyleOptions::budgetLevelHelp()
{
    return "  --budget-level S,F  draw as the desktop does when its CPU budget has lowered\n"
           "                      the quality: the drawable at S (0 < S <= 1) times the\n"
           "                      style's scale, at most F frames a second (0: the run's)\n";
}

// Returns false only from the final else, before any value is read from args, so the caller can go
// on to try the same word as something else.
bool StyleOptions::take(const std::string& option, cli::Args& args)
{
    if (option == "--style") {
        style = args.value(option);
    } else if (option == "--size") {
        cli::parseSize(option, args.value(option), width, height);
    } else if (option == "--speed") {
        speed = usableSpeed(cli::parseNumber(option, args.value(option)), speed);
    } else if (option == "--brightness") {
        brightness = cli::parseNumber(option, args.value(option));
    } else if (option == "--amount") {
        amount = usableAmount(cli::parseNumber(option, args.value(option)), amount);
    } else if (option == "--palette") {
        palette = args.value(option);
    } else if (option == "--breathe") {
        breathe = true;
    } else if (option == "--mouse-on") {
        mouseOn = true;
    } else if (option == "--seed") {
        // The range is that of an unsigned 32-bit number. Since 0 is a valid seed, seedGiven and
        // not the value tells whether one was asked for.
        seed = cli::parseInteger(option, args.value(option), 0, 4294967295LL);
        seedGiven = true;
    } else if (option == "--pointer") {
        double x, y;
        cli::parsePair(option, args.value(option), x, y);
        // Positions are appended, so repeated --pointer options and --pointer-path files can be
        // mixed and take up frames in command line order.
        pointers.push_back({float(x), float(y)});
    } else if (option == "--pointer-path") {
        const std::string path = args.value(option);
        std::ifstream in(path);
        if (!in)
            throw cli::UsageError("--pointer-path: cannot read " + path);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            if (line.empty() || line[0] == '#')
                continue;
            double x, y;
            cli::parsePair("--pointer-path " + path + " line " + std::to_string(n), line, x, y);
            pointers.push_back({float(x), float(y)});
        }
    } else {
        return false;
    }
    return true;
}

// Call after the last option and before settings(). An unknown style's error lists the catalogue's
// ids, separated by spaces.
void StyleOptions::finish() const
{
    if (style.empty())
        throw cli::UsageError("--style ID is required");
    if (!NativeStyle::find(style)) {
        std::string ids;
        for (const auto& [id, s] : NativeStyle::all())
            ids += (ids.empty() ? "" : " ") + id;
        throw cli::UsageError("unknown style \"" + style + "\"; the styles are: " + ids);
    }
}

NativeSettings StyleOptions::settings(int fps) const
{
    // A copy, so replacing the seed below leaves the catalogue's entry alone. The style must
    // exist, as the pointer from find() is used unchecked.
    NativeStyle s = *NativeStyle::find(style);
    if (seedGiven)
        s.seed = seed;
    const Palette p = paletteFor(s, palette);
    // Read out before s is moved: the braces below are evaluated left to right, so s is already
    // given away when the speed is worked out. A user factor of 0.9 on a style speed of 2 gives
    // 1.8.
    const double styleSpeed = s.speed;
    return NativeSettings{std::move(s), speed * styleSpeed, brightness, amount, p, breathe, mouseOn, fps};
}

Float2 StyleOptions::pointer(std::size_t frame) const
{
    // Has to come first, because size() - 1 on an empty list would wrap round to a huge index.
    if (pointers.empty())
        return {-9999, -9999};
    // With three positions, frame 1 gets the second and frame 5 is held at index 2, the third.
    return pointers[std::min(frame, pointers.size() - 1)];
}

const char* StyleOptions::help()
{
    return "  --style ID          catalogue style (required): aurora, mesh, shift, fireflies, ...\n"
           "  --size WxH          view size in points (default 1440x900)\n"
           "  --speed F           the user's speed factor (default 0.9)\n"
           "  --brightness F      the user's brightness factor (default 0.8)\n"
           "  --amount F          the user's amount factor (default 0.7)\n"
           "  --palette ID        own, ember, forest, dusk, tide (default own; a palette the\n"
           "                      style does not offer shows its own colours)\n"
           "  --breathe           switch the slow brightness swell on\n"
           "  --mouse-on          switch the pointer reaction on\n"
           "  --pointer X,Y       pointer position in points; repeat it to give frame 0, 1, ...\n"
           "                      in turn (the last one holds); absent: no pointer (-9999)\n"
           "  --pointer-path FILE one X,Y line per frame, used like repeated --pointer\n"
           "  --seed N            replace the style's seed (simulation and offsets)\n";
}

} // namespace glimfen::tools
