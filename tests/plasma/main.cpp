// The wallpaper tests' process: a private settings folder (XDG_CONFIG_HOME) and runtime
// folder (XDG_RUNTIME_DIR, where the plugin leaves its status) made before anything reads
// them, a GUI application whose Qt Quick draws in software, and, for the fault case, a
// shader source that is not there yet (GLIMFEN_SHADERS names a file in a folder that
// does not exist).
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The wallpaper ends its EGL display with its last item, and Mesa then unloads its driver:
// what the driver leaves allocated would be reported as leaks of an unknown module, which no
// suppression can name. Under the sanitizers the driver (and every library loaded with it)
// is loaded once here and kept (RTLD_NODELETE), so its leftovers are its own
// (tests/sanitizers/lsan.supp).
void keepGlDriverLoaded()
{
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos)
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    eglTerminate(display);
}
#endif

int main(int argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__)
    keepGlDriverLoaded();
#endif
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
