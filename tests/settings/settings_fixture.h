#pragma once
// A private settings folder per test (support/temp_folder.h), and real child processes with
// their output.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace glimfen::testing {

// A child process whose standard output is read through a pipe.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {})
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = ::fdopen(fds[0], "r");
    }
    ~Child()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        if (m_out)
            std::fclose(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of output without its newline; false at the end of the output.
    bool line(std::string& l)
    {
        char buf[4096];
        if (!std::fgets(buf, sizeof buf, m_out))
            return false;
        l = buf;
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        return true;
    }
    std::string rest()
    {
        std::string all, l;
        while (line(l))
            all += l + "\n";
        return all;
    }
    void signal(int sig) { ::kill(m_pid, sig); }
    pid_t pid() const { return m_pid; }
    // The raw wait status.
    int wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
        return status;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    std::FILE* m_out = nullptr;
};

struct Outcome {
    int exitCode = -1;
    std::string out;
};

// Runs glimfen-desktop with XDG_CONFIG_HOME set to `config` and waits for it.
inline Outcome runDesktop(const fs::path& config, std::vector<std::string> words)
{
    words.insert(words.begin(), GLIMFEN_DESKTOP);
    Child c(words, {"XDG_CONFIG_HOME=" + config.string()});
    Outcome r;
    r.out = c.rest();
    const int status = c.wait();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace glimfen::testing
