// The update checker as the program wires it (the shared instance: the desktop settings,
// the state folder, desktop notifications over the session bus), for the end-to-end test:
//   updates_probe scheduled   starts the scheduled checks
//   updates_probe check       checks as if the user asked
// Prints "finished" after every check and "window: TEXT" whenever the window shows a new
// text; runs until SIGTERM.

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/updates/checks/updates.h"
#include "base/stop_signals.h"
#include "settings/defaults_store.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 || (std::strcmp(argv[1], "scheduled") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fprintf(stderr, "usage: updates_probe scheduled|check\n");
        return 2;
    }
    glimfen::base::quitOnStopSignals(glimfen::DefaultsStore::flushAll);
    glimfen::Updates& updates = glimfen::Updates::shared();
    QObject::connect(&updates, &glimfen::Updates::checkFinished, [] {
        std::printf("finished\n");
        std::fflush(stdout);
    });
    QString last;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = updates.window() ? updates.window()->text() : QString();
        if (text != last && !text.isEmpty()) {
            std::printf("window: %s\n", qPrintable(text));
            std::fflush(stdout);
        }
        last = text;
    });
    watch.start(100);
    if (std::strcmp(argv[1], "check") == 0)
        updates.checkForUpdates();
    else
        updates.startUpdater();
    return app.exec();
}
