// The wallpaper tests' process: a private settings folder (XDG_CONFIG_HOME) made before
// anything reads the store, a GUI application whose Qt Quick draws in software, and, for
// the fault case, a shader source that does not compile.
#include <cstdlib>
#include <fstream>
#include <string>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    if (std::getenv("GLIMFEN_TEST_BROKEN_SHADERS")) {
        // The real source with a line that is not GLSL at its end (in its last function).
        const std::string broken = home.path().toStdString() + "/Shaders.glsl";
        std::ifstream in(GLIMFEN_SOURCE_DIR "/resources/shaders/Shaders.glsl");
        std::ofstream out(broken);
        out << in.rdbuf() << "\nthis is not GLSL;\n";
        setenv("GLIMFEN_SHADERS", broken.c_str(), 1);
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
