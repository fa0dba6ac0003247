// glimfen-desktop: the entry point. Command-line tools ("defaults", "--help",
// "--version") run without starting the desktop; everything else starts the application,
// or hands the request to the one already running.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "app/shell/run_desktop.h"
#include "app/shell/control_service.h"
#include "app/updates/update_feed.h"
#include "settings/defaults_command.h"

namespace {

// The stream is the caller's choice: standard output when help was asked for, standard error after
// a bad option.
void usage(std::ostream& out)
{
    out << "usage: glimfen-desktop [--panel | --strips] [--renderer=auto|web]\n"
           "       glimfen-desktop defaults read|write|delete ...\n"
           "       glimfen-desktop --help | --version\n"
           "An animated background for the desktop of every screen, with a tray icon and a\n"
           "control panel. Runs once per session: a later start opens the panel of the one\n"
           "running.\n\n"
           "  --panel     open the control panel once the desktop is up (the menu entry does\n"
           "              this; useful where no tray icon shows)\n"
           "  --strips    open the edge-strips editor\n"
           "  --renderer=auto|web\n"
           "              web: draw with the web page and leave OpenGL alone, for a GL driver\n"
           "              that misbehaves; auto (the default) uses the web page only where\n"
           "              the GL renderer cannot run. GLIMFEN_RENDERER sets the default\n"
           "  defaults    read and change the settings ('glimfen-desktop defaults --help');\n"
           "              a running instance applies a change at once\n"
           "  --help      show this help\n"
           "  --version   print the version\n\n"
           "Exit status: 0 on a normal quit or when the running instance was reached, 1 when\n"
           "it cannot run (no X11 session, an instance that does not answer, another one that\n"
           "draws the display and cannot be reached), 2 on a bad option.\n";
}

// The defaults command, then, after a change, the running instance applies it.
int defaults(const std::vector<std::string>& words, int argc, char** argv)
{
    // This code is what the process returns, even if the running instance cannot be told
    // afterwards; that failure only prints a message.
    const int code = glimfen::defaultsCommand(words, std::cout, std::cerr);
    const bool changes = !words.empty() && (words[0] == "write" || words[0] == "delete");
    if (code == 0 && changes) {
        // Qt's D-Bus calls need an application object. It is made just for a successful write or
        // delete, so a read does without it, and this path returns before runDesktop() would make
        // its own.
        QCoreApplication app(argc, argv);
        if (glimfen::instanceRunning()) {
            QString why;
            if (!glimfen::callRunningInstance("ApplyPrefs", &why, 5000))
                std::cerr << "glimfen-desktop: the running instance did not apply the change: "
                          << why.toStdString() << "\n";
        }
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    glimfen::AppShell::Options options;
    // Shared by the environment variable and the option. A rejected value leaves the options as
    // they were.
    auto setRenderer = [&options](const std::string& value) {
        if (value != "auto" && value != "web")
            return false;
        options.webRenderer = value == "web";
        return true;
    };
    // Read before the command line so that an option can override it: GLIMFEN_RENDERER=web with
    // --renderer=auto ends with webRenderer false. An empty variable counts as unset.
    if (const char* env = std::getenv("GLIMFEN_RENDERER"); env && *env && !setRenderer(env)) {
        std::cerr << "glimfen-desktop: GLIMFEN_RENDERER must be \"auto\" or \"web\"\n";
        return 2;
    }
    // Words are taken from left to right and the first that ends the program wins: "--panel
    // --help" prints the help, while "--bogus --help" returns 2.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A command only as the first word; after an option, "defaults" falls through to the
        // unknown option message. The remaining words are passed on unread, so "defaults --help"
        // is answered by that command.
        if (i == 0 && w == "defaults")
            return defaults(std::vector<std::string>(words.begin() + 1, words.end()), argc, argv);
        if (w == "--help" || w == "-h") {
            usage(std::cout);
            return 0;
        }
        if (w == "--version") {
            std::cout << "glimfen-desktop " << glimfen::appVersion() << "\n";
            return 0;
        }
        if (w == "--panel") {
            options.openPanel = true;
            continue;
        }
        // May be combined with --panel. If the request is handed to a running instance,
        // runDesktop() then sends ShowStrips alone.
        if (w == "--strips") {
            options.openStrips = true;
            continue;
        }
        // 11 is the length of "--renderer=". A value that setRenderer() rejects, as in
        // "--renderer=gl", does not continue and is reported below as an unknown option.
        if (w.starts_with("--renderer=") && setRenderer(w.substr(11)))
            continue;
        std::cerr << "glimfen-desktop: unknown option \"" << w << "\"\n";
        usage(std::cerr);
        return 2;
    }
    return glimfen::runDesktop(argc, argv, options);
}
