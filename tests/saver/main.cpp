// The options window is a Qt Widgets dialog and the saver's loop runs on a Qt timer: the
// tests need an application object. It runs on the offscreen platform, so no display is
// needed.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
