// The store between real processes: killed writers, writers at once, stop signals, and a
// running program seeing what the defaults command writes.

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "settings/defaults_store.h"
#include "settings/prefs.h"
#include "settings_fixture.h"

using glimfen::DefaultsStore;
using namespace glimfen::testing;

namespace {

// Child starts this with execv, which does not search PATH, so the build has to supply a path to
// the program.
const std::string kWorker = GLIMFEN_STORE_WORKER;

// Reads the disk directly instead of through a store, which may hold writes that have not reached
// the file. The result is empty when the text does not parse, so the tests check it before looking
// inside.
std::optional<QJsonObject> parsedFile(const fs::path& p)
{
    return DefaultsStore::parse(QByteArray::fromStdString(readText(p)));
}

} // namespace

// The worker prints a number only after the write of that key has returned, so each line read here
// names a key that must survive the kill.
TEST(StoreProcesses, KilledWriterLeavesAFileWithEveryCompletedWrite)
{
    for (const int killAfter : {3, 40}) {
        TempFolder t;
        Child writer({kWorker, "stream", t.file().string()});
        std::string line;
        long last = -1;
        // The count is tested before the next line is read, so the loop stops exactly at
        // killAfter: for 3, after k0 to k3. If the worker ends early, last stays lower and the
        // assertion below fails.
        while (last < killAfter && writer.line(line))
            last = std::stol(line);
        ASSERT_EQ(last, killAfter);
        // SIGKILL cannot be caught, so the worker has no chance to finish or tidy up. It may die
        // after a write but before its print, so the file can hold one key more than last; the
        // checks below therefore do not count the keys.
        writer.signal(SIGKILL);
        // Writes that completed before the kill was noticed count too.
        while (writer.line(line))
            last = std::stol(line);
        const int status = writer.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const auto content = parsedFile(t.file());
        ASSERT_TRUE(content) << readText(t.file()).substr(0, 200);
        EXPECT_EQ(content->value("filler").toString().size(), 4096);
        // The fallback of -1 is never a value the worker stores, so a missing key cannot pass for
        // a good one.
        for (long i = 0; i <= last; ++i)
            ASSERT_EQ(content->value(QString("k%1").arg(i)).toInteger(-1), i) << "k" << i << " of " << last;

        // The next writer carries on from there and clears the dead writer's leftovers.
        DefaultsStore after(t.file().string());
        after.setBoolean("after", true);
        for (const auto& e : fs::directory_iterator(t.file().parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
        EXPECT_EQ(after.integer(std::string("k").append(std::to_string(last))), last);
    }
}

TEST(StoreProcesses, TwoWritersAtOnceKeepEachOthersKeys)
{
    TempFolder t;
    constexpr int n = 60;
    {
        // Both writers are started before either is waited for, so that their writes overlap. A
        // writer that put back an older copy of the file would drop keys of the other.
        Child a({kWorker, "write", t.file().string(), "a", std::to_string(n)});
        Child b({kWorker, "write", t.file().string(), "b", std::to_string(n)});
        const int sa = a.wait();
        const int sb = b.wait();
        ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
        ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    }
    const auto content = parsedFile(t.file());
    ASSERT_TRUE(content);
    // 60 keys from each writer make 120, with nothing else in the file.
    EXPECT_EQ(content->size(), 2 * n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(content->value(QString("a%1").arg(i)).toInteger(-1), i);
        EXPECT_EQ(content->value(QString("b%1").arg(i)).toInteger(-1), i);
    }
}

TEST(StoreProcesses, GatheredWritesReachTheDiskOnAStopSignal)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TempFolder t;
        Child worker({kWorker, "gather", t.file().string(), "25"});
        std::string line;
        // The worker prints "ready" after its signal handling is set up and its writes are
        // gathered. A signal sent earlier could end it by the default action, with nothing to
        // save.
        ASSERT_TRUE(worker.line(line));
        ASSERT_EQ(line, "ready");
        EXPECT_FALSE(fs::exists(t.file())) << "the writes wait for their delay";
        worker.signal(sig);
        const int status = worker.wait();
        // An exit with code 0 shows that the program left through its event loop; death by the
        // signal would make WIFEXITED false.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const auto content = parsedFile(t.file());
        ASSERT_TRUE(content);
        EXPECT_EQ(content->size(), 25);
        EXPECT_EQ(content->value("g24").toInteger(-1), 24);
    }
}

// A process that holds the store's lock and is stopped (a debugger, a frozen session)
// must not freeze a writer: the write is held back (FailedWriteIsTriedAgainUntilItLands
// has how it lands).
TEST(StoreProcesses, LockHeldByAStoppedProcessHoldsTheWriteBack)
{
    TempFolder t;
    writeText(t.file(), R"({"fps": 30})");
    Child holder({kWorker, "hold", t.file().string()});
    std::string line;
    ASSERT_TRUE(holder.line(line));
    ASSERT_EQ(line, "locked");
    holder.signal(SIGSTOP);

    static int warnings = 0;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtWarningMsg)
            ++warnings;
    });
    DefaultsStore store(t.file().string());
    // On a thread of its own, so that a wait without a bound fails here instead of
    // hanging the test: the holder never lets go while it is stopped.
    auto attempt = std::async(std::launch::async, [&store] {
        store.setText("style", "mesh"); // written at once (no event loop): held back
        return store.flush();
    });
    const bool returned = attempt.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the writer waited for the stopped holder without a bound";
    if (!returned)
        holder.signal(SIGKILL); // lets the waiting writer go
    EXPECT_FALSE(attempt.get());
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 1) << "one line in the log for the time-outs";
    EXPECT_EQ(store.text("style"), "mesh") << "the held-back write is seen in this process";
    EXPECT_EQ(parsedFile(t.file()), (QJsonObject{{"fps", 30}})) << "nothing written while locked";

    holder.signal(SIGCONT);
    holder.signal(SIGTERM);
    holder.wait();
}

// A write that failed is tried again by itself, without anyone calling flush(), so that
// the change survives a kill -9 once the cause has gone: another process holding the lock
// for longer than a writer waits (stopped, as a debugger leaves it), and no room on the
// disk (a file size limit of 0, lifted from outside as space freed up would be).
TEST(StoreProcesses, FailedWriteIsTriedAgainUntilItLands)
{
    for (const bool lockHeld : {true, false}) {
        SCOPED_TRACE(lockHeld ? "lock held" : "no room");
        TempFolder t;
        writeText(t.file(), R"({"fps": 30})");
        std::optional<Child> holder;
        if (lockHeld) {
            holder.emplace(std::vector<std::string>{kWorker, "hold", t.file().string()});
            std::string line;
            ASSERT_TRUE(holder->line(line));
            ASSERT_EQ(line, "locked");
            holder->signal(SIGSTOP);
        }
        Child writer({kWorker, "keep", t.file().string(), "style", "snow", lockHeld ? "some" : "none"});
        std::string line;
        ASSERT_TRUE(writer.line(line));
        ASSERT_EQ(line, "set");
        // The first try fails (after the bounded wait for the lock) and says so.
        ASSERT_TRUE(writer.line(line));
        EXPECT_EQ(line.rfind("log: ", 0), 0u) << line;
        EXPECT_EQ(parsedFile(t.file()), (QJsonObject{{"fps", 30}}));
        // Tries that fail for the same reason stay quiet, however many there are.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(parsedFile(t.file()), (QJsonObject{{"fps", 30}}));

        if (holder) {
            holder->signal(SIGKILL);
            holder->wait();
        } else {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ASSERT_EQ(::prlimit(writer.pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0) << std::strerror(errno);
        }
        // Waits for the file, not for a time: the tries come at most 4 s apart.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (parsedFile(t.file()) != QJsonObject{{"fps", 30}, {"style", "snow"}} &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The writer says so just after the file is in place: its line is read before the kill.
        std::string said;
        if (parsedFile(t.file()) == QJsonObject{{"fps", 30}, {"style", "snow"}})
            writer.line(said);
        writer.signal(SIGKILL);
        const std::string more = writer.rest();
        writer.wait();
        EXPECT_EQ(parsedFile(t.file()), (QJsonObject{{"fps", 30}, {"style", "snow"}})) << "lost to the kill";
        EXPECT_EQ(said, "log: glimfen settings: the settings kept after a failed write are now written to " +
                            t.file().string());
        EXPECT_EQ(more, "");
    }
}

TEST(StoreProcesses, RunningStoreSeesWhatTheDefaultsCommandWrites)
{
    TempFolder t;
    DefaultsStore store(t.file().string());
    glimfen::Prefs prefs(store);
    EXPECT_EQ(prefs.nativeSettings()->fps, 24);
    // The command gets the test's folder as XDG_CONFIG_HOME and so works on the same file as the
    // store. It has to store 30 as a number, since fps given as text would read as 24.
    ASSERT_EQ(runDesktop(t.path(), {"defaults", "write", "fps", "30"}).exitCode, 0);
    EXPECT_EQ(prefs.nativeSettings()->fps, 30);
    ASSERT_EQ(runDesktop(t.path(), {"defaults", "write", "style", "snow"}).exitCode, 0);
    EXPECT_EQ(prefs.style(), "snow");
    // This write from the running program falls between two commands, and the delete that follows
    // must not undo it.
    prefs.setPaused(true);
    ASSERT_EQ(runDesktop(t.path(), {"defaults", "delete", "style"}).exitCode, 0);
    EXPECT_EQ(prefs.style(), "aurora");
    EXPECT_TRUE(prefs.paused()) << "the command keeps the keys it did not touch";
    EXPECT_EQ(prefs.nativeSettings()->fps, 30);
}

TEST(StoreProcesses, GarbageFileIsKeptAsideAndTheProgramCarriesOn)
{
    TempFolder t;
    // The object is never closed and the byte 0xff cannot occur in UTF-8, so the file does not
    // parse, but the style pair before it is complete and can be recovered.
    const std::string garbage = "{\"style\": \"snow\",\n" + std::string(3000, '\xff');
    writeText(t.file(), garbage);
    const Outcome read = runDesktop(t.path(), {"defaults", "read", "speed"});
    EXPECT_EQ(read.exitCode, 1) << "no speed: only the style was recovered";
    const Outcome write = runDesktop(t.path(), {"defaults", "write", "speed", "1.5"});
    EXPECT_EQ(write.exitCode, 0);
    EXPECT_EQ(parsedFile(t.file()), (QJsonObject{{"speed", 1.5}, {"style", "snow"}}));
    int kept = 0;
    for (const auto& e : fs::directory_iterator(t.file().parent_path()))
        if (e.path().filename().string().rfind("desktop.json.broken-", 0) == 0) {
            ++kept;
            EXPECT_EQ(readText(e.path()), garbage);
        }
    // Two runs of the program have used the file, yet there is one copy: what the first run left
    // in its place parses, so the second has nothing to set aside.
    EXPECT_EQ(kept, 1);
}
