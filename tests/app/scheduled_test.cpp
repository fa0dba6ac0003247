// The scheduled checks: at most one a day, a newer version announced once, a failure one
// log line; and the state file they keep.

#include <QDir>
#include <QTimeZone>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <sys/stat.h>

#include "updates_fixture.h"

namespace glimfen::test {
namespace {

using namespace std::chrono_literals;

class ScheduledChecks : public UpdatesFixture {
protected:
    ScheduledChecks()
    {
        server.route("/feed.xml", Response{200, appcast({{"2.0", ""}, {"1.5", ""}})});
        setFeed(server.url("/feed.xml").toString());
    }

    // Starts a fresh updater (as after a restart of the program) and lets a due check finish.
    std::unique_ptr<Updates> restart()
    {
        auto u = make();
        const int before = finished;
        u->startUpdater();
        spinUntil([&] { return finished > before; }, 1000);
        return u;
    }
};

TEST_F(ScheduledChecks, AnnouncesANewVersionOnceAndChecksAtMostDaily)
{
    const QDateTime start = clock;
    auto u = restart();
    ASSERT_EQ(server.requests().size(), 1u) << "the first start checks at once";
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].first, "Glimfen Desktop 2.0 is available");
    EXPECT_EQ(notifier.shown[0].second, "You have 1.9.");
    EXPECT_EQ(u->window(), nullptr) << "a scheduled check opens no window";
    EXPECT_EQ(UpdateState::load(statePath()), (UpdateState{start, "2.0"}));
    EXPECT_EQ(u->nextCheck(), start.addDuration(24h));

    // Activating the announcement opens the window for that version, with no new request.
    ASSERT_TRUE(notifier.onActivated);
    notifier.onActivated();
    EXPECT_EQ(windowText(*u), "Glimfen Desktop 2.0 is available (you have 1.9).");
    EXPECT_EQ(server.requests().size(), 1u);
    u.reset();

    // A restart within the day sends no request; its timer is set to the day's end.
    clock = start.addDuration(23h);
    u = restart();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(u->nextCheck(), start.addDuration(24h));
    u.reset();

    // A day later the feed is read again; the same version is not announced again.
    clock = start.addDuration(25h);
    u = restart();
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(UpdateState::load(statePath()), (UpdateState{clock, "2.0"}));
    u.reset();

    // Nor after the feed has gone back to an older one; a newer one is announced.
    clock = start.addDuration(50h);
    server.route("/feed.xml", Response{200, appcast({{"1.10", ""}})});
    u = restart();
    EXPECT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(UpdateState::load(statePath()).lastAnnounced, "2.0");
    u.reset();
    clock = start.addDuration(75h);
    server.route("/feed.xml", Response{200, appcast({{"2.1", "2.1 Autumn"}})});
    u = restart();
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[1].first, "Glimfen Desktop 2.1 Autumn is available");
    EXPECT_EQ(UpdateState::load(statePath()).lastAnnounced, "2.1");
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_TRUE(opened.empty());
}

// The timer itself runs the check when it is due, and sets itself to a day later.
TEST_F(ScheduledChecks, TimerRunsTheCheckWhenDue)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    UpdateState{start.addDuration(-24h).addMSecs(300), {}}.save(statePath());
    Updates::Options o;
    o.runningVersion = "1.9";
    o.statePath = statePath();
    o.now = [&] { return start.addMSecs(elapsed.elapsed()); };
    Updates u(store, &notifier, o);
    QObject::connect(&u, &Updates::checkFinished, [this] { ++finished; });
    u.startUpdater();
    EXPECT_EQ(u.nextCheck(), start.addMSecs(300));
    ASSERT_TRUE(spinUntil([&] { return finished == 1; }, 5000));
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_EQ(notifier.shown.size(), 1u);
    const QDateTime checked = *UpdateState::load(statePath()).lastCheck;
    EXPECT_EQ(u.nextCheck(), checked.addDuration(24h));
}

TEST_F(ScheduledChecks, AFailedCheckIsOneLogLineAndCounts)
{
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& m) {
        if (QByteArray(c.category) == "glimfen.updates")
            lines << m;
    });
    server.route("/feed.xml", Response{404, "gone"});
    auto u = restart();
    qInstallMessageHandler(previous);
    EXPECT_EQ(lines, QStringList{"scheduled update check failed: the server answered 404 (Not Found)"});
    EXPECT_EQ(u->window(), nullptr);
    EXPECT_TRUE(notifier.shown.empty());
    // The failed check was the day's check: a restart does not try again.
    EXPECT_EQ(UpdateState::load(statePath()).lastCheck, clock);
    u = restart();
    EXPECT_EQ(server.requests().size(), 1u);
}

// A last check "in the future" (the clock was set back) waits at most a day from now; a
// state file that does not read counts as no check at all.
TEST_F(ScheduledChecks, OddStateFiles)
{
    UpdateState{clock.addDuration(240h), "2.0"}.save(statePath());
    auto u = make();
    u->startUpdater();
    EXPECT_EQ(u->nextCheck(), clock.addDuration(24h));
    u.reset();

    for (const QByteArray& junk : {QByteArray("{\"lastCheck\": 12, \"lastAnnounced\": [1]}"), QByteArray("\x00\x01", 2),
                                   QByteArray(100 * 1024, '{')}) {
        QFile f(statePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(junk);
        f.close();
        EXPECT_EQ(UpdateState::load(statePath()), UpdateState{});
    }
    const auto before = server.requests().size();
    u = restart();
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST(UpdateState, WritesAWholeFileAtomically)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a/b/updates.json";
    const UpdateState state{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone::utc()), "1.2.3"};
    ASSERT_TRUE(state.save(path));
    EXPECT_EQ(UpdateState::load(path), state);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path() + "/a/b").entryList(QDir::Files | QDir::Hidden), QStringList{"updates.json"})
        << "no temporary file is left";
    // A symbolic link at the name is replaced, not followed.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", path));
    ASSERT_TRUE(state.save(path));
    EXPECT_FALSE(QFile::exists(dir.path() + "/elsewhere"));
    EXPECT_EQ(UpdateState::load(path), state);
}

TEST(UpdateState, FollowsXdgStateHome)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(UpdateState::defaultPath(), "/somewhere/state/glimfen-desktop/updates.json");
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(UpdateState::folder(), QDir::homePath() + "/.local/state/glimfen-desktop");
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}

} // namespace
} // namespace glimfen::test
