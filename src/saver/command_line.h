#pragma once
// The saver's command line, as XScreenSaver, xsecurelock and people type it:
//   glimfen-saver --window-id ID | -window-id ID   draw into that window
//   glimfen-saver --root | -root                    the window in $XSCREENSAVER_WINDOW,
//                                                   else the root window
//   glimfen-saver                                   with $XSCREENSAVER_WINDOW set: that
//                                                   window (xsecurelock passes no arguments)
//   glimfen-saver --configure                       the options window
//   --style ID, --palette ID, --speed N, --brightness N (or with one dash) replace the
//   stored settings for this run.
// A window is never made or mapped by the saver: without a window to draw into it is a
// usage error.

#include <optional>
#include <string>
#include <vector>

#include "settings/saver_settings.h"

namespace glimfen::saver {

struct Command {
    enum class Mode { draw, configure, help, version, usage };
    Mode mode = Mode::usage;
    // The window to draw into; 0 stands for the root window.
    unsigned long window = 0;
    SaverOverrides overrides;
    // What was wrong, for a usage error.
    std::string error;
};

// `args` without the program name; `xscreensaverWindow` is $XSCREENSAVER_WINDOW (nullptr
// when unset).
Command parseCommandLine(const std::vector<std::string>& args, const char* xscreensaverWindow);

// A window id as XScreenSaver ("0x2a00007") or xsecurelock ("44040199") writes it: hex
// after "0x" or plain decimal digits, not zero, at most 32 bits.
std::optional<unsigned long> parseWindowId(const std::string& text);

// The usage text, for --help and after a usage error.
std::string usageText();

} // namespace glimfen::saver
