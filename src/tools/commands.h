#pragma once
// The subcommands of glimfen-render. Each takes the words after its name and returns the
// exit code; bad input throws cli::UsageError.

#include <string>
#include <vector>

namespace glimfen::tools {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
    bool needsGui; // paints pictures with fonts or draws on the GPU
};

const std::vector<Command>& commands();

int dumpCommand(const std::vector<std::string>& args);
int renderCommand(const std::vector<std::string>& args);
int timeCommand(const std::vector<std::string>& args);
int thumbsCommand(const std::vector<std::string>& args);
int sheetCommand(const std::vector<std::string>& args);

} // namespace glimfen::tools
