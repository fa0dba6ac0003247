// A separate process that writes to a settings file, for the tests that need real
// processes: a stream of writes to be killed in the middle, two writers at once, and
// coalesced writes that must reach the disk when a stop signal arrives.
//
//   store_worker stream FILE            writes "k<i>" = i forever; prints i after each write
//   store_worker write FILE PREFIX N    writes PREFIX<i> = i for i < N, one write each
//   store_worker gather FILE N          gathers N writes for a minute; prints "ready" and
//                                       waits for SIGTERM or SIGINT
//   store_worker hold FILE              takes the lock a writer of FILE takes, prints
//                                       "locked" and holds it until killed
//   store_worker keep FILE KEY TEXT ROOM
//                                       sets KEY to TEXT as the program does (gathered
//                                       for 0.25 s, written by the event loop), prints
//                                       "set" and runs until killed or stopped; its log
//                                       lines go to the output as "log: ...". ROOM
//                                       "none" starts it with a file size limit of 0
//                                       (no room for a write until it is lifted)

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/stop_signals.h"
#include "settings/defaults_store.h"
#include "settings/store_file.h"

using glimfen::DefaultsStore;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (mode == "stream") {
        DefaultsStore store(argv[2]);
        // A large value makes every write take a while, so a kill lands inside one.
        const std::string filler(4096, 'x');
        store.setText("filler", filler);
        for (long i = 0;; ++i) {
            store.setInteger(std::string("k").append(std::to_string(i)), i);
            std::printf("%ld\n", i);
            std::fflush(stdout);
        }
    }
    if (mode == "write" && argc == 5) {
        DefaultsStore store(argv[2]);
        const int n = std::atoi(argv[4]);
        for (int i = 0; i < n; ++i)
            store.setInteger(std::string(argv[3]).append(std::to_string(i)), i);
        return 0;
    }
    if (mode == "gather" && argc == 4) {
        QCoreApplication app(argc, argv);
        glimfen::base::quitOnStopSignals(glimfen::DefaultsStore::flushAll);
        DefaultsStore store(argv[2]);
        store.setWriteDelay(std::chrono::minutes(1));
        const int n = std::atoi(argv[3]);
        for (int i = 0; i < n; ++i)
            store.setInteger(std::string("g").append(std::to_string(i)), i);
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (mode == "keep" && argc == 6) {
        if (std::string(argv[5]) == "none") {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 0;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 1;
        }
        QCoreApplication app(argc, argv);
        glimfen::base::quitOnStopSignals(glimfen::DefaultsStore::flushAll);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            std::printf("log: %s\n", qPrintable(message));
            std::fflush(stdout);
        });
        DefaultsStore store(argv[2]);
        store.setWriteDelay(std::chrono::milliseconds(250));
        store.setText(argv[3], argv[4]);
        std::printf("set\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (mode == "hold" && argc == 3) {
        const int fd = ::open(glimfen::StoreFile::lockPathFor(argv[2]).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 1;
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    return 2;
}
