#pragma once
// Runs a command line through the shell and collects what it prints and its exit code.

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace glimfen::testing {

struct Result {
    int exitCode = -1;
    std::string out;
};

inline Result runCommand(const std::string& line)
{
    Result r;
    FILE* p = ::popen(line.c_str(), "r");
    if (!p)
        return r;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace glimfen::testing
