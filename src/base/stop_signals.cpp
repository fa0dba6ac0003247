/*
 * Carries a signal out of its handler, where almost nothing may be called, through a socket pair
 * to the Qt event loop, which runs the caller's function as ordinary code.
 */
#include "base/stop_signals.h"

#include <cerrno>
#include <csignal>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace glimfen::base {

namespace {

int g_fds[2] = {-1, -1};

extern "C" void writeSignal(int sig)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

} // namespace

bool onStopSignals(std::function<void(int signal)> handler, AfterFirstSignal after)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_fds[0] >= 0)
        return false;
    // The sockets and notifier come before sigaction(), as a signal may arrive the moment its
    // handler is set.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return false;
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [handler = std::move(handler)] {
        char byte = 0;
        // One byte per activation: the notifier fires again while more are waiting.
        if (::read(g_fds[1], &byte, 1) == 1)
            handler(int(byte));
    });
    struct sigaction sa{};
    sa.sa_handler = writeSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND works per signal: after one SIGTERM the next SIGTERM kills, but a first SIGINT
    // still reaches the handler.
    sa.sa_flags = SA_RESTART | (after == AfterFirstSignal::defaultAction ? SA_RESETHAND : 0);
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0 &&
           ::sigaction(SIGHUP, &sa, nullptr) == 0;
}

bool quitOnStopSignals(std::function<void()> beforeQuit)
{
    return onStopSignals(
        [beforeQuit = std::move(beforeQuit)](int) {
            // An empty function is allowed and just quits.
            if (beforeQuit)
                beforeQuit();
            QCoreApplication::quit();
        },
        AfterFirstSignal::defaultAction);
}

} // namespace glimfen::base
