/*
 * Turns the arguments and the host's window variable into one Command, or a usage error with its
 * reason. parseCommandLine() reads the arguments once from left to right, checking each value as
 * it meets it, and leaves the questions that need all of them, such as whether there is a window,
 * until after the loop. Nothing is opened or drawn here: main() acts on the mode, and only
 * settings named in the arguments are written to the overrides.
 */
#include "saver/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/catalogue.h"

namespace glimfen::saver {

namespace {

// from_chars reads a dot as the decimal point whatever the locale. It also stops early at trailing
// text and accepts "inf" and "nan", hence the checks on p and isfinite(): "0.5x" and "nan" both
// fail.
std::optional<double> parseNumber(const std::string& text)
{
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool isPaletteId(const std::string& id)
{
    for (const Palette& p : Palette::all())
        if (p.id == id)
            return true;
    return false;
}

// "--name" and "-name" are the same option.
std::string optionName(const std::string& arg)
{
    // The longer prefix goes first, or "--root" would come out as "-root".
    if (arg.rfind("--", 0) == 0)
        return arg.substr(2);
    if (arg.rfind("-", 0) == 0)
        return arg.substr(1);
    return {};
}

} // namespace

std::optional<unsigned long> parseWindowId(const std::string& text)
{
    // 64 bits leave room to see that 0x100000000 is too large instead of wrapping, even where
    // unsigned long has 32.
    std::uint64_t v = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    int base = 10;
    // from_chars takes no 0x prefix itself, so it is skipped. A bare "0x" stays decimal, stops at
    // the x and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    if (begin == end)
        return std::nullopt;
    const auto [p, ec] = std::from_chars(begin, end, v, base);
    if (ec != std::errc() || p != end || v == 0 || v > 0xffffffffu)
        return std::nullopt;
    return static_cast<unsigned long>(v);
}

Command parseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow)
{
    Command c;
    // Starts from a fresh Command, so nothing read before the mistake goes out with the error.
    auto usage = [&](std::string why) {
        Command u;
        u.mode = Command::Mode::usage;
        u.error = std::move(why);
        return u;
    };
    enum class Window { none, id, root } window = Window::none;
    bool configure = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string name = optionName(arg);
        // Help and version return at once: later arguments are not read, but a mistake before them
        // is still reported first.
        if (name == "help" || arg == "-h") {
            c.mode = Command::Mode::help;
            return c;
        }
        if (name == "version") {
            c.mode = Command::Mode::version;
            return c;
        }
        if (name == "configure") {
            configure = true;
            continue;
        }
        if (name == "root") {
            if (window != Window::none)
                return usage("more than one window given");
            window = Window::root;
            continue;
        }
        const bool takesValue = name == "window-id" || name == "style" || name == "palette" || name == "speed" ||
                                name == "brightness";
        if (!takesValue)
            return usage(arg.empty() || name.empty() ? "unexpected argument \"" + arg + "\""
                                                     : "unknown option " + arg);
        if (i + 1 >= args.size())
            return usage(arg + " needs a value");
        // The next argument is the value whatever it looks like, so "--speed -1" gives -1 and
        // "--style --help" looks for a style called --help.
        const std::string& value = args[++i];
        if (name == "window-id") {
            if (window != Window::none)
                return usage("more than one window given");
            const auto id = parseWindowId(value);
            if (!id)
                return usage("\"" + value + "\" is not a window id");
            window = Window::id;
            c.window = *id;
        } else if (name == "style") {
            if (!NativeStyle::find(value))
                return usage("there is no style \"" + value + "\"");
            c.overrides.style = value;
        } else if (name == "palette") {
            if (!isPaletteId(value))
                return usage("there are no colours \"" + value + "\"");
            c.overrides.palette = value;
        } else {
            const auto v = parseNumber(value);
            if (!v)
                return usage(arg + " needs a number, not \"" + value + "\"");
            (name == "speed" ? c.overrides.speed : c.overrides.brightness) = *v;
        }
    }
    // Tested after the loop so that --configure and a window option clash in either order.
    // $XSCREENSAVER_WINDOW does not count as one here.
    if (configure) {
        if (window != Window::none)
            return usage("--configure draws into no window");
        c.mode = Command::Mode::configure;
        return c;
    }
    const bool fromEnv = xscreensaverWindow && *xscreensaverWindow;
    if (window == Window::none && !fromEnv)
        return usage("no window to draw into");
    // An id from --window-id stands as it is, and a malformed variable is then not even parsed.
    if (window != Window::id) {
        // --root, or no window option at all under xsecurelock: $XSCREENSAVER_WINDOW when
        // set, else (for --root) the root window.
        c.window = 0;
        if (fromEnv) {
            const auto id = parseWindowId(xscreensaverWindow);
            if (!id)
                return usage(std::string("XSCREENSAVER_WINDOW=\"") + xscreensaverWindow + "\" is not a window id");
            c.window = *id;
        }
    }
    c.mode = Command::Mode::draw;
    return c;
}

// Ends in a newline because main() prints it as it is.
std::string usageText()
{
    return "usage: glimfen-saver --window-id ID | --root [OPTIONS]\n"
           "       glimfen-saver --configure\n"
           "Shows Glimfen Desktop's animated styles as a screen saver, in a window given to it\n"
           "(XScreenSaver runs it with --root; xsecurelock with no arguments).\n"
           "\n"
           "  --window-id ID      draw into the X window ID (0x... or decimal)\n"
           "  --root              draw into $XSCREENSAVER_WINDOW, else the root window\n"
           "  --style ID          show this style instead of the stored one\n"
           "  --palette ID        colours: own, dusk, tide, ember, forest\n"
           "  --speed N           speed factor (the options window offers 0.3 to 1)\n"
           "  --brightness N      brightness factor (the options window offers 0.4 to 1)\n"
           "  --configure         open the options window (style, colours, speed, brightness)\n"
           "  --version           print the version\n"
           "  --help              print this text\n"
           "Options also work with a single dash (-root, -window-id ID).\n"
           "Settings are kept in $XDG_CONFIG_HOME/glimfen-desktop/saver.json.\n";
}

} // namespace glimfen::saver
