// The single-instance lock without a session bus: a file in a folder no other user can
// write to, never a name in a shared folder that another user could take first.

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/shell/control_service.h"

using namespace glimfen;

namespace {

// Sets an environment variable for one scope (absent: unset).
struct Env {
    const char* name;
    std::optional<std::string> saved;
    Env(const char* n, const std::optional<QString>& value) : name(n)
    {
        if (const char* v = std::getenv(n))
            saved = v;
        if (value)
            setenv(n, value->toLocal8Bit().constData(), 1);
        else
            unsetenv(n);
    }
    ~Env()
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
};

QString folderMade(const QString& path, mode_t mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(ControlLock, LockFileLivesInAPrivateFolder)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const QString cache = home + QStringLiteral("/.cache/glimfen-desktop");
    const QString runtime = folderMade(dir.path() + QStringLiteral("/run/user"), 0700);
    const QString shared = folderMade(dir.path() + QStringLiteral("/shared"), 01777);
    const QString open = folderMade(dir.path() + QStringLiteral("/open"), 0777);
    QDir().mkpath(home);
    QFile::link(runtime, dir.path() + QStringLiteral("/link-to-runtime"));
    struct Row {
        const char* name;
        std::optional<QString> runtimeDir;
        QString folder; // where the lock goes
    };
    const std::vector<Row> rows = {
        {"the runtime folder", runtime, runtime},
        {"no runtime folder: the user's cache", std::nullopt, cache},
        {"a relative runtime folder", QStringLiteral("run/user"), cache},
        {"a runtime folder anyone may write to (like /tmp)", shared, cache},
        {"a runtime folder writable by all, without the sticky bit", open, cache},
        {"a runtime folder that is a link", dir.path() + QStringLiteral("/link-to-runtime"), cache},
        {"a runtime folder that does not exist", dir.path() + QStringLiteral("/gone"), cache},
    };
    Env homeEnv("HOME", home), cacheEnv("XDG_CACHE_HOME", std::nullopt), tmp("TMPDIR", shared),
        display("DISPLAY", QStringLiteral(":7"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Env runtimeEnv("XDG_RUNTIME_DIR", row.runtimeDir);
        const QString path = fallbackLockPath();
        EXPECT_EQ(QFileInfo(path).absolutePath(), row.folder);
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("glimfen-desktop-%1-").arg(::getuid())))
            << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QStringLiteral("--7.lock"))) << path.toStdString();
        if (row.folder == cache) {
            EXPECT_EQ(modeOf(cache), 0700u);
        }
    }

    // A cache folder someone else could write to is not used: no lock rather than one
    // another user can hold.
    ::chmod(QFile::encodeName(cache).constData(), 0777);
    {
        Env runtimeEnv("XDG_RUNTIME_DIR", shared);
        EXPECT_EQ(fallbackLockPath(), QString());
    }
    ::chmod(QFile::encodeName(cache).constData(), 0700);

    // Without a session bus the lock keeps a second instance out, and nothing is made in
    // the shared temporary folder.
    Env noBus("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + dir.path() + QStringLiteral("/no-bus"));
    Env runtimeEnv("XDG_RUNTIME_DIR", std::nullopt);
    if (QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "a session bus answers";
    ControlService first, second;
    EXPECT_EQ(first.claim(), ControlService::Claim::noBusLock);
    EXPECT_EQ(second.claim(), ControlService::Claim::running);
    EXPECT_TRUE(QFile::exists(fallbackLockPath()));
    EXPECT_TRUE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
