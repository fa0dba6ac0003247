// glimfen-desktop: the entry point. Command-line tools ("defaults", "--help",
// "--version") run without starting the desktop; everything else starts the application.

#include <iostream>
#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "settings/defaults_command.h"

namespace {

void usage(std::ostream& out)
{
    out << "usage: glimfen-desktop [--help | --version]\n"
           "       glimfen-desktop defaults read|write|delete ...\n"
           "An animated background for the desktop of every screen.\n\n"
           "  defaults    read and change the settings ('glimfen-desktop defaults --help')\n"
           "  --version   print the version\n";
}

// Starts the desktop application with the words that were not a command-line tool.
int startDesktop(const std::vector<std::string>& words, int argc, char** argv)
{
    if (!words.empty()) {
        std::cerr << "glimfen-desktop: unknown option \"" << words[0] << "\"\n";
        usage(std::cerr);
        return 2;
    }
    return glimfen::runDesktop(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty()) {
        if (words[0] == "--help" || words[0] == "-h") {
            usage(std::cout);
            return 0;
        }
        if (words[0] == "--version") {
            std::cout << "glimfen-desktop " << GLIMFEN_VERSION << "\n";
            return 0;
        }
        if (words[0] == "defaults")
            return glimfen::defaultsCommand(std::vector<std::string>(words.begin() + 1, words.end()), std::cout,
                                            std::cerr);
    }
    return startDesktop(words, argc, argv);
}
