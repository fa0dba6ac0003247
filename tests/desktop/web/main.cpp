// The web page tests run Qt WebEngine for real in an X session of their own
// (tests/x_session.sh). Chromium's sandbox refuses to run as root: only then is it
// turned off, through Qt WebEngine's own switch.
#include <cstdlib>

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <unistd.h>

#include "desktop/web/engine_page.h"
#include "desktop/web/web_platform.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    glimfen::prepareWebEngine();
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
