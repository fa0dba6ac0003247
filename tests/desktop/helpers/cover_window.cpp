// A test window of another program: opens on the named screen, fullscreen or maximised,
// and stays until it is killed.
//   usage: cover_window SCREEN-NAME fullscreen|maximized|normal
#include <cstdio>

#include <QGuiApplication>
#include <QRasterWindow>
#include <QPainter>
#include <QScreen>

namespace {
// Fills its whole area with one flat colour on each paint, so the window has no see-through part.
class Plain : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(200, 40, 40)); }
};
} // namespace

int main(int argc, char** argv)
{
    // Built before the arguments are counted, because Qt takes the options it knows, such as
    // -platform, out of argc and argv.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: cover_window SCREEN-NAME fullscreen|maximized|normal\n");
        return 2;
    }
    QScreen* screen = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QString::fromLocal8Bit(argv[1]))
            screen = s;
    if (!screen) {
        std::fprintf(stderr, "cover_window: no screen named %s\n", argv[1]);
        return 1;
    }
    Plain w;
    w.setScreen(screen);
    const QRect g = screen->geometry();
    // The middle half of the screen: 1920x1080 at 0,0 gives 960x540 at 480,270. Adding the
    // screen's origin keeps the window on that screen when it isn't at 0,0.
    w.setGeometry(g.x() + g.width() / 4, g.y() + g.height() / 4, g.width() / 2, g.height() / 2);
    const QByteArray mode = argv[2];
    if (mode == "fullscreen")
        w.showFullScreen();
    else if (mode == "maximized")
        w.showMaximized();
    else
        w.show();
    std::printf("0x%llx\n", static_cast<unsigned long long>(w.winId()));
    // Output to a pipe is buffered, and exec() below does not return while the window stays open,
    // so a reader would wait for the id without this.
    std::fflush(stdout);
    return app.exec();
}
