// The login entry's Exec value for program paths with characters that need quoting: the
// value is unescaped twice (as a key file string, then as quoted arguments), so what we
// write must come back as the path through both, in our own reading and in GLib's, which
// starts the entry on GNOME, Xfce, Cinnamon and MATE.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/panel/autostart_entry.h"

using namespace glimfen;

TEST(AutostartExec, QuotedAndEscapedForBothReadings)
{
    struct Row {
        QString program;
        QString exec; // as written in the file
    };
    const std::vector<Row> rows = {
        {"/usr/bin/glimfen-desktop", "/usr/bin/glimfen-desktop"},
        {"/opt/my apps/glimfen-desktop", "\"/opt/my apps/glimfen-desktop\""},
        {"/opt/100%/glimfen-desktop", "/opt/100%%/glimfen-desktop"},
        {"/opt/a\\b/glimfen-desktop", "\"/opt/a\\\\\\\\b/glimfen-desktop\""},
        {"/opt/a\\\\b/glimfen-desktop", "\"/opt/a\\\\\\\\\\\\\\\\b/glimfen-desktop\""},
        {"/opt/\"q\" $HOME `x`/glimfen-desktop", "\"/opt/\\\\\"q\\\\\" \\\\$HOME \\\\`x\\\\`/glimfen-desktop\""},
        {"/opt/x\\\"y/glimfen-desktop", "\"/opt/x\\\\\\\\\\\\\"y/glimfen-desktop\""},
        {"/opt/tab\there/glimfen-desktop", "\"/opt/tab\\there/glimfen-desktop\""},
        {"/opt/it's/glimfen-desktop", "\"/opt/it's/glimfen-desktop\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.program.toStdString());
        EXPECT_EQ(AutostartEntry::execLine(row.program).toStdString(), row.exec.toStdString());
        EXPECT_EQ(AutostartEntry::programOf(row.exec).toStdString(), row.program.toStdString());
    }
}

// A line break cannot stand in an Exec value: such a path is refused and nothing is
// written.
TEST(AutostartExec, LineBreakRefused)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/autostart/glimfen-desktop.desktop");
    for (const QString& program : {QStringLiteral("/opt/a\nb/glimfen-desktop"), QStringLiteral("/opt/a\rb/glimfen-desktop")}) {
        EXPECT_TRUE(AutostartEntry::execLine(program).isEmpty());
        AutostartEntry entry(program, path);
        QString why;
        EXPECT_FALSE(entry.enable(&why));
        EXPECT_TRUE(why.contains(QStringLiteral("line break"))) << why.toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(entry.enabled());
    }
}

// GLib reads the entry we write and starts the program it names (a script that records
// its own path).
TEST(AutostartExec, GLibStartsTheProgramNamed)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gio', '2.0')")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        GTEST_SKIP() << "no GLib for Python (python3-gi)";

    QTemporaryDir dir;
    // GLib looks for the program before it expands %%: no % in these paths.
    for (const QString& folder : {QStringLiteral("plain"), QStringLiteral("my apps"), QStringLiteral("a\\b"),
                                 QStringLiteral("a\\\\b \"q\" $HOME `x`"), QStringLiteral("x\\\"y it's")}) {
        SCOPED_TRACE(folder.toStdString());
        const QString program = dir.path() + QLatin1Char('/') + folder + QStringLiteral("/glimfen-desktop");
        const QString out = dir.path() + QStringLiteral("/started");
        QFile::remove(out);
        ASSERT_TRUE(QDir().mkpath(dir.path() + QLatin1Char('/') + folder));
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$GLIMFEN_STARTED.new\" && mv \"$GLIMFEN_STARTED.new\" "
                     "\"$GLIMFEN_STARTED\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString entryPath = dir.path() + QStringLiteral("/autostart/glimfen-desktop.desktop");
        AutostartEntry entry(program, entryPath);
        QString why;
        ASSERT_TRUE(entry.enable(&why)) << why.toStdString();

        QProcess gio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GLIMFEN_STARTED"), out);
        gio.setProcessEnvironment(env);
        gio.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import os, sys, time
import gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio
try:
    info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:
    sys.exit('GLib cannot read the entry')
print('Exec:', info.get_commandline())
info.launch([], None)
for _ in range(500):
    if os.path.exists(os.environ['GLIMFEN_STARTED']):
        break
    time.sleep(0.01)
)"),
                                  entryPath});
        ASSERT_TRUE(gio.waitForFinished(20000));
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        QFile started(out);
        ASSERT_TRUE(started.open(QIODevice::ReadOnly))
            << "GLib did not start it; " << gio.readAllStandardOutput().toStdString();
        EXPECT_EQ(QString::fromUtf8(started.readAll()).toStdString(), program.toStdString());
    }
}
