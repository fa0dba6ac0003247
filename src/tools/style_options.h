#pragma once
// The options every glimfen-render command shares: which style, at what size, with which
// of the user's settings, and where the pointer is on each frame.

#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/vec.h"
#include "tools/cli.h"

namespace glimfen::tools {

struct StyleOptions {
    std::string style;
    double width = 1440, height = 900;
    double speed = 0.9, brightness = 0.8, amount = 0.7; // the user's factors
    std::string palette = "own";
    bool breathe = false;
    bool mouseOn = false;
    bool seedGiven = false;
    long long seed = 0;
    std::vector<Float2> pointers; // per frame; the last one holds on; empty = no pointer
    // The desktop's CPU budget level to draw at (render and time): the drawable at
    // qualityScale times the style's, at most qualityFps frames a second (0: the run's rate).
    double qualityScale = 1;
    int qualityFps = 0;

    // Takes the option just read from args when it is one of these; false otherwise.
    bool take(const std::string& option, cli::Args& args);
    // --budget-level S,F, for the commands that draw; false for any other option.
    bool takeBudgetLevel(const std::string& option, cli::Args& args);
    static const char* budgetLevelHelp();
    // Checks what was given; a UsageError for a missing or unknown style.
    void finish() const;
    // The settings the renderer would be given, with the seed replaced when asked.
    NativeSettings settings(int fps = 60) const;
    // The pointer for frame i, (-9999, -9999) when none was given.
    Float2 pointer(std::size_t frame) const;

    static const char* help(); // the lines of --help that describe these options
};

} // namespace glimfen::tools
