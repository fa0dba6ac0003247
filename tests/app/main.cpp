// The update checks need a widgets application (their window) with an event loop (the
// network, the timers). It runs on the offscreen platform, so no display is needed; the
// views are drawn by Qt Quick's software renderer, as the program draws them.
#include <cstdlib>

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The leak suppressions for Qt Quick's caches (tests/sanitizers/lsan.supp) match frames
// deep in Qt, which is built without frame pointers: these tests unwind fully on every
// allocation (too slow for the GL tests, which need no suppression).
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
