// Reading the settings as a guest inside another program does: the file is only ever
// read, whatever it holds and whoever holds its lock.

#include <string>
#include <vector>

#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include "settings/defaults_store.h"
#include "settings/store_file.h"
#include "settings_fixture.h"

using glimfen::DefaultsStore;
using glimfen::StoreFile;
using glimfen::StoreReader;
using namespace glimfen::testing;

namespace {

// Runs a StoreReader over real files and checks what it returns, how often it parses and what
// happens in the settings folder. For the first test an inotify watch on that folder queues
// events, which touched() turns into readable names, and a worker process supplies a lock held
// from outside. The second test covers a path with no file behind it and a DefaultsStore opened
// read-only.
const std::string kWorker = GLIMFEN_STORE_WORKER;

// The names in the folder that anything opened, made, moved, removed or wrote.
std::vector<std::string> touched(int fd)
{
    std::vector<std::string> out;
    alignas(inotify_event) char buf[8192];
    // One read can return several events. The descriptor is non-blocking, so once the queue is
    // empty read() returns -1 and the loop ends instead of hanging.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            const std::string name = e->len ? e->name : ".";
            // A reader has to open desktop.json, so that event is left out; a write to the same
            // file, or a move of it, is still listed.
            if (!(e->mask & IN_OPEN) || name != "desktop.json")
                out.push_back(name + (e->mask & IN_OPEN ? " opened" : " changed"));
            p += sizeof(inotify_event) + e->len;
        }
    return out;
}

} // namespace

TEST(StoreReader, ReadsWhatTheFileHoldsAndNothingElseWhateverItHoldsAndWhoeverHoldsItsLock)
{
    const struct {
        const char* name;
        std::string bytes;
        bool lockHeld;
        QJsonObject content;
    } cases[] = {
        {"a valid file", R"({"style": "mesh", "speed": 1.5})", false, {{"style", "mesh"}, {"speed", 1.5}}},
        // A writer would read a young broken file again after a wait, then move it aside.
        {"a broken file just written", "{\"style\": \"mesh\", \"speed\": 1.5, oops", false,
         {{"style", "mesh"}, {"speed", 1.5}}},
        // A writer would wait for the lock to move it aside.
        {"a broken file while another process holds the lock", "{\"style\": \"snow\",\n\"speed\": 2,\n}", true,
         {{"style", "snow"}, {"speed", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        writeText(t.file(), c.bytes);
        std::unique_ptr<Child> holder;
        if (c.lockHeld) {
            holder = std::make_unique<Child>(std::vector<std::string>{kWorker, "hold", t.file().string()});
            std::string line;
            // Waiting for the worker's line means the lock is held before the reader runs, and the
            // worker's own opening of the lock file is over before the watch starts.
            ASSERT_TRUE(holder->line(line));
            ASSERT_EQ(line, "locked");
        }
        struct stat before{};
        ASSERT_EQ(::stat(t.file().c_str(), &before), 0);
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd, t.file().parent_path().c_str(),
                          IN_OPEN | IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB);

        StoreReader reader(t.file().string());
        EXPECT_EQ(reader.readIfChanged(), c.content);
        EXPECT_EQ(reader.readIfChanged(), std::nullopt) << "nothing changed";
        // The same bytes again, in a new file renamed over it: nothing to parse.
        const fs::path next = t.path() / "next.json";
        // next.json lies one folder above the watched one, so writing it queues nothing; the
        // rename into the watched folder does, and is drained before the next read.
        writeText(next, c.bytes);
        fs::rename(next, t.file());
        touched(fd); // our own doing
        EXPECT_EQ(reader.readIfChanged(), std::nullopt);
        EXPECT_EQ(reader.parses(), 1);

        EXPECT_EQ(touched(fd), std::vector<std::string>()) << "the reader opened, made or moved something";
        ::close(fd);
        EXPECT_EQ(readText(t.file()), c.bytes);
        EXPECT_FALSE(fs::exists(StoreFile::lockPathFor(t.file().string())) && !c.lockHeld) << "a lock file was made";

        writeText(t.file(), R"({"style": "rain"})");
        EXPECT_EQ(reader.readIfChanged(), (QJsonObject{{"style", "rain"}}));
        EXPECT_EQ(reader.parses(), 2);
    }
}

TEST(StoreReader, AMissingFileIsEmptyAndAReadOnlyStoreWritesNothing)
{
    TempFolder t;
    StoreReader reader(t.file().string());
    EXPECT_EQ(reader.readIfChanged(), QJsonObject());
    EXPECT_EQ(reader.readIfChanged(), std::nullopt);

    // The message handler is a plain function pointer, so its lambda can't capture; a static
    // counter is reachable without that, but needs zeroing if the test is repeated in one process.
    static int warnings;
    warnings = 0;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtWarningMsg)
            ++warnings;
    });
    {
        // The inner block destroys the store while the counting handler is still installed, so a
        // warning from its destructor would count too.
        DefaultsStore store(t.file().string(), StoreFile::Access::readOnly);
        store.adopt(QJsonObject{{"style", "mesh"}});
        store.setText("style", "snow");
        store.setBoolean("paused", true);
        EXPECT_EQ(store.text("style"), "mesh") << "a write was taken";
        EXPECT_EQ(store.boolean("paused"), std::nullopt);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 1) << "one line for the writes dropped";
    // TempFolder makes the outer folder but not the one file() points into, so finding that one
    // would mean the store had created it.
    EXPECT_FALSE(fs::exists(t.file().parent_path())) << "the store made its folder";
}
