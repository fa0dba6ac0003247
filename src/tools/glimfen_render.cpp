// glimfen-render: headless renders, frame dumps, thumbnails and timing of the styles.
// Needs no display.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "engine/catalogue.h"
#include "engine/number_text.h"
#include "tools/cli.h"
#include "tools/commands.h"

namespace glimfen::tools {

namespace {

// Plain JSON text of a catalogue text (ids, names and colours are printable ASCII today).
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Only the quote and the backslash get a backslash in front, so a"b comes out as "a\"b". A
        // control character or newline would pass through raw and break the JSON, so the texts
        // must not hold any.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The words are checked in order before any style is printed, so a bad option never leaves half a
// listing on stdout. The first help or unknown word decides: "--json --help" prints the help,
// while "--bad --help" throws.
int stylesCommand(const std::vector<std::string>& words)
{
    bool json = false;
    for (const std::string& w : words) {
        if (w == "--help" || w == "-h") {
            std::cout << "usage: glimfen-render styles [--json]\n"
                         "The ids of the styles a user can pick, one a line, in the order offered.\n\n"
                         "  --json   the same styles as a JSON array of the catalogue's entries: id, name,\n"
                         "           colours, tuning and palettes\n";
            return 0;
        }
        if (w != "--json")
            throw cli::UsageError("unknown option \"" + w + "\" (see glimfen-render styles --help)");
        json = true;
    }
    if (!json) {
        for (const auto& s : styleChoices())
            std::cout << s.id << "\n";
        return 0;
    }
    std::cout << "[";
    // The separator goes before each entry and turns into a comma after the first, so there is no
    // trailing comma; with no styles the output is still a valid empty array.
    const char* sep = "\n";
    for (const auto& choice : styleChoices()) {
        // The result is dereferenced unchecked, so every id that styleChoices() offers must be one
        // that find() knows.
        const NativeStyle& s = *NativeStyle::find(choice.id);
        std::cout << sep << "{\"id\": " << quoted(s.id) << ", \"name\": " << quoted(s.name)
                  << ", \"c1\": " << quoted(s.c1) << ", \"c2\": " << quoted(s.c2) << ", \"bg\": " << quoted(s.bg);
        // Only the first entry spells out std::pair: the list's element type is deduced from it,
        // and the bare braces after it convert to that type. Keep a spelled-out pair if the
        // entries are reordered.
        for (const auto& [key, v] : {std::pair{"speed", s.speed}, {"density", s.density}, {"scale", s.scale},
                                     {"fade", s.fade}, {"size", s.size}, {"spacing", s.spacing},
                                     {"brightness", s.brightness}, {"renderScale", s.renderScale},
                                     {"budgetFloor", s.budgetFloor}})
            std::cout << ", \"" << key << "\": " << shortestText(v);
        std::cout << ", \"seed\": " << s.seed << ", \"palettes\": [";
        for (std::size_t i = 0; i < s.palettes.size(); ++i)
            std::cout << (i ? ", " : "") << quoted(s.palettes[i]);
        std::cout << "]}";
        sep = ",\n";
    }
    std::cout << "\n]\n";
    return 0;
}

} // namespace

const std::vector<Command>& commands()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid. The usage text lists the commands in this order.
    static const std::vector<Command> list{
        {"dump", "print the simulation's frame data as JSON lines", dumpCommand, false},
        {"render", "draw a style on the headless GPU device and write PNGs", renderCommand, true},
        {"time", "report the per-frame cost of styles", timeCommand, true},
        {"thumbs", "draw the style thumbnails (one JPEG per selectable style)", thumbsCommand, true},
        {"sheet", "draw a contact sheet of every style (PNG)", sheetCommand, true},
        {"styles", "list the ids of the selectable styles, one a line", stylesCommand, false},
    };
    return list;
}

} // namespace glimfen::tools

namespace {

void usage(std::ostream& out)
{
    out << "usage: glimfen-render COMMAND [options]\n"
           "Renders Glimfen Desktop's styles without a display.\n\nCommands:\n";
    // Pads the summaries to column 10 after the indent: "dump" gets 6 spaces, "render" 4. Capping
    // the length at 9 leaves at least one space after a longer name and keeps the unsigned
    // subtraction from wrapping.
    for (const auto& c : glimfen::tools::commands())
        out << "  " << c.name << std::string(10 - std::min<std::size_t>(9, std::string(c.name).size()), ' ')
            << c.summary << "\n";
    out << "\n'glimfen-render COMMAND --help' describes a command's options.\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Copied before QGuiApplication sees argc and argv, because its constructor removes the
    // options it recognises from them.
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        usage(std::cerr);
        return 2;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        usage(std::cout);
        return 0;
    }
    for (const auto& c : glimfen::tools::commands()) {
        if (words[0] != c.name)
            continue;
        // Declared outside the if so that the application outlives the command's run.
        std::unique_ptr<QGuiApplication> app;
        if (c.needsGui) {
            // Pictures and GPU work need no display: Qt paints offscreen.
            if (!std::getenv("QT_QPA_PLATFORM"))
                setenv("QT_QPA_PLATFORM", "offscreen", 1);
            // The platform is chosen in this constructor, so the variable has to be set before it;
            // a value the user already set is kept.
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        try {
            return c.run(std::vector<std::string>(words.begin() + 1, words.end()));
        } catch (const glimfen::cli::UsageError& e) {
            std::cerr << "glimfen-render " << c.name << ": " << e.what() << "\n";
            return 2;
        }
    }
    // Reached only when no name matched, since a matching command returns or throws inside the
    // loop.
    std::cerr << "glimfen-render: unknown command \"" << words[0] << "\"\n";
    usage(std::cerr);
    return 2;
}
