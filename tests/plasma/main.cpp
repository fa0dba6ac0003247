// The wallpaper tests' process: a private settings folder (XDG_CONFIG_HOME) and runtime
// folder (XDG_RUNTIME_DIR, where the plugin leaves its status) made before anything reads
// them, a GUI application whose Qt Quick draws in software, and, for the fault case, a
// shader source that is not there yet (GLIMFEN_SHADERS names a file in a folder that
// does not exist).
#include <cstdlib>
#include <string>

#include <QDir>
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
    const QString runtime = home.filePath("run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    if (std::getenv("GLIMFEN_TEST_MISSING_SHADERS"))
        setenv("GLIMFEN_SHADERS", home.filePath("shaders/Shaders.glsl").toLocal8Bit().constData(), 1);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
