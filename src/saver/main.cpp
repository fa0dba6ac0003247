// glimfen-saver: Glimfen Desktop's styles as an XScreenSaver (or xsecurelock) screen saver,
// drawn into the window its host gives it; --configure opens its options window.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include "base/stop_signals.h"
#include "render/native_background.h"
#include "saver/command_line.h"
#include "saver/options_window.h"
#include "saver/saver.h"
#include "settings/defaults_store.h"
#include "view/foreign_window_view.h"
#include "view/gl_setup.h"
#include "view/x11_foreign_window.h"

namespace {

using namespace glimfen;
using namespace glimfen::saver;

class ForeignSaverWindow final : public SaverWindow {
public:
    explicit ForeignSaverWindow(X11ForeignWindow& w) : m_window(w) {}
    bool check() override
    {
        m_window.processEvents();
        return !m_window.gone();
    }

private:
    X11ForeignWindow& m_window;
};

int configure(int argc, char** argv)
{
    QApplication app(argc, argv);
    OptionsWindow window(SaverSettings::current(), DefaultsStore::shared(DefaultsStore::Domain::saver));
    window.show();
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    return app.exec();
}

int draw(const Command& command, char* program)
{
    // Qt only paints pictures and runs the event loop here; the window is drawn with our
    // own X connection, so Qt needs no display of its own.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    std::string why;
    std::unique_ptr<X11ForeignWindow> window = X11ForeignWindow::open(command.window, &why);
    if (!window) {
        std::fprintf(stderr, "glimfen-saver: %s\n", why.c_str());
        return 1;
    }

    // The window's GL context becomes the render device's, before anything else asks for
    // the device; the device owns it from then on and `context` is the device's own (null
    // when there is no device with it). Without one the window is painted black with plain
    // X and left so.
    std::unique_ptr<render::NativeBackground> renderer;
    std::unique_ptr<GlxWindowContext> made = window->makeGlContext(&why);
    if (!made)
        qWarning("glimfen-saver: no OpenGL for window 0x%lx (%s); the window stays black", window->id(), why.c_str());
    GlxWindowContext* const context = startRendering(std::move(made), "glimfen-saver");
    if (context) {
        auto view = std::make_unique<ForeignWindowView>(*window, *context);
        view->clear();
        renderer = std::make_unique<render::NativeBackground>(std::move(view));
    } else {
        window->fillBlack();
    }

    ForeignSaverWindow watched(*window);
    Saver saver(watched, DefaultsStore::shared(DefaultsStore::Domain::saver), command.overrides, renderer.get());
    saver.onStopped = [&app](const std::string& reason) {
        qInfo("glimfen-saver: stopping: %s", reason.c_str());
        app.quit();
    };
    base::onStopSignals(
        [&saver](int sig) { saver.stop(sig == SIGTERM ? "SIGTERM" : "stop signal " + std::to_string(sig)); },
        base::AfterFirstSignal::keepHandling);
    // The window's destruction ends the saver at once, not only at the next step.
    QSocketNotifier xEvents(window->connectionFd(), QSocketNotifier::Read);
    QObject::connect(&xEvents, &QSocketNotifier::activated, [&] {
        if (!watched.check())
            saver.stop("the window went away");
    });

    saver.start();
    if (!saver.stopped())
        app.exec();

    renderer.reset();
    if (context)
        context->release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const Command command = parseCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
    switch (command.mode) {
    case Command::Mode::help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case Command::Mode::version:
        std::printf("glimfen-saver %s\n", GLIMFEN_VERSION);
        return 0;
    case Command::Mode::usage:
        std::fprintf(stderr, "glimfen-saver: %s\n%s", command.error.c_str(), usageText().c_str());
        return 2;
    case Command::Mode::configure:
        return configure(argc, argv);
    case Command::Mode::draw:
        break;
    }
    return draw(command, argv[0]);
}
