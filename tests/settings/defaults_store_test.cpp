/*
 * Checks a store of keys and values kept in one JSON file: typed reads, exact writes, recovery of
 * broken files, links, and writes held back while an event loop runs. The usual path is to put
 * bytes into a fresh temporary folder, open a store on them, and judge the outcome by a second
 * store, the raw bytes or the folder's listing, because the first store also answers from memory.
 * Many stores live in a block of their own so that the checks after it see the state once the
 * store is closed. Warnings are counted through a Qt message handler and one shared counter, so a
 * test that checks the count sets it to zero first and puts the previous handler back afterwards.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings/defaults_store.h"
#include "settings_fixture.h"
#include "support/event_loop.h"

using glimfen::DefaultsStore;
using namespace glimfen::testing;

namespace {

// Qt takes a plain function as its message handler, which cannot carry state of its own, so the
// count lives here.
int g_warnings = 0;

// While this is installed, messages are counted or dropped and not printed.
void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtWarningMsg)
        ++g_warnings;
}

// Sorted because a folder is listed in no fixed order, and the tests compare whole lists or pick a
// name by its index. A leading dot sorts before letters, so the lock file comes first.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DefaultsStore, FolderFollowsXdgConfigHome)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // A copy, because the setenv calls below may change or free the text that getenv points to.
    const std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(DefaultsStore::folder(), "/somewhere/config/glimfen-desktop");
    // A relative value is not a valid base folder and is ignored.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    // The fallback is built from HOME, so it needs a known value here.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultsStore::folder(), "/home/someone/.config/glimfen-desktop");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultsStore::folder(), "/home/someone/.config/glimfen-desktop");
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (saved)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    EXPECT_STREQ(DefaultsStore::fileName(DefaultsStore::Domain::desktop), "desktop.json");
    EXPECT_STREQ(DefaultsStore::fileName(DefaultsStore::Domain::saver), "saver.json");
}

TEST(DefaultsStore, TypedReadsTellMissingFromEveryKind)
{
    TempFolder t;
    writeText(t.file(), R"({
        "text": "hello", "numtext": "2.5", "int": 2, "whole": 30.0, "half": 30.5,
        "huge": 9007199254740993, "big": 1e300, "yes": true, "no": false, "zero": 0,
        "textyes": "YES", "textno": "false", "textnum": " 0 ", "record": {"a": 1},
        "list": [1, 2], "null": null, "recordtext": "{\"a\": 1}"
    })");
    const DefaultsStore s(t.file().string());
    using std::nullopt;
    using std::optional;
    // One column for each typed read; nullopt means that the read refuses the value. Text comes
    // only from strings, and numbers only from JSON numbers, so "2.5" in quotes gives no number.
    // Booleans are wider: 30.5 and "2.5" are true, " 0 " is false in spite of its spaces, and
    // "hello" is neither. The value 9007199254740993 is 2^53 + 1, which no double holds exactly,
    // so only integer() returns it; 1e300 is too large for 64 bits, so only number() does.
    const struct {
        const char* key;
        optional<std::string> text;
        optional<double> number;
        optional<std::int64_t> integer;
        optional<bool> boolean;
        bool data;
    } cases[] = {
        {"missing", nullopt, nullopt, nullopt, nullopt, false},
        {"text", "hello", nullopt, nullopt, nullopt, false},
        {"numtext", "2.5", nullopt, nullopt, true, false},
        {"int", nullopt, 2.0, 2, true, false},
        {"whole", nullopt, 30.0, 30, true, false},
        {"half", nullopt, 30.5, nullopt, true, false},
        {"huge", nullopt, nullopt, 9007199254740993, true, false},
        {"big", nullopt, 1e300, nullopt, true, false},
        {"yes", nullopt, nullopt, nullopt, true, false},
        {"no", nullopt, nullopt, nullopt, false, false},
        {"zero", nullopt, 0.0, 0, false, false},
        {"textyes", "YES", nullopt, nullopt, true, false},
        {"textno", "false", nullopt, nullopt, false, false},
        {"textnum", " 0 ", nullopt, nullopt, false, false},
        {"record", nullopt, nullopt, nullopt, nullopt, true},
        {"list", nullopt, nullopt, nullopt, nullopt, true},
        {"null", nullopt, nullopt, nullopt, nullopt, false},
        {"recordtext", "{\"a\": 1}", nullopt, nullopt, nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // object() tells whether the key is there at all: the null member has a value here
        // although every typed read of it gives nothing.
        EXPECT_EQ(s.object(c.key).has_value(), std::string(c.key) != "missing");
        EXPECT_EQ(s.text(c.key), c.text);
        EXPECT_EQ(s.number(c.key), c.number);
        EXPECT_EQ(s.integer(c.key), c.integer);
        EXPECT_EQ(s.boolean(c.key), c.boolean);
        EXPECT_EQ(s.data(c.key).has_value(), c.data);
    }
    EXPECT_EQ(s.data("record"), QJsonValue(QJsonObject{{"a", 1}}));
    // The 18 rows less "missing", which is not in the file.
    EXPECT_EQ(s.all().size(), 17);
}

TEST(DefaultsStore, WritesReplaceThePrivateFileAndKeepEveryValueExactly)
{
    TempFolder t;
    // Neither "new" nor "folder" exists yet; the first write has to make both.
    const fs::path file = t.path() / "new" / "folder" / "desktop.json";
    std::vector<double> values;
    {
        DefaultsStore s(file.string());
        EXPECT_FALSE(fs::exists(file)) << "reading alone creates nothing";
        EXPECT_FALSE(s.text("style"));
        // The fixed seed gives the same 300 values on every run.
        std::mt19937_64 rng(3);
        for (int i = 0; i < 300; ++i) {
            // Random bits taken as a double reach very large and very small magnitudes with full
            // precision, so a number written with too few digits comes back changed.
            std::uint64_t bits = rng();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            // JSON has no form for infinity or NaN, so these are swapped for a plain number; i = 5
            // gives 0.5.
            if (!std::isfinite(v) || v == 0)
                v = double(i) * 0.1;
            values.push_back(v);
        }
        QJsonArray list;
        for (double v : values)
            list.append(v);
        s.setData("list", list);
        s.setText("style", "mesh");
        s.setInteger("fps", 30);
        s.setBoolean("paused", true);
        // The sum is 0.30000000000000004 and not 0.3, so rounding on the way to the file would
        // show.
        s.setNumber("speed", 0.1 + 0.2);
        s.setText("gone", "x");
        s.remove("gone");
        // Removing a key that does not exist must do no harm.
        s.remove("never there");
    }
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The full listing also shows that no temporary file is left after the store is closed; the
    // lock file stays.
    EXPECT_EQ(namesIn(file.parent_path()), (std::vector<std::string>{".desktop.json.lock", "desktop.json"}));

    const DefaultsStore again(file.string());
    EXPECT_EQ(again.text("style"), "mesh");
    EXPECT_EQ(again.integer("fps"), 30);
    EXPECT_EQ(again.boolean("paused"), true);
    EXPECT_EQ(again.number("speed"), 0.1 + 0.2);
    EXPECT_FALSE(again.object("gone"));
    const QJsonArray list = again.data("list")->toArray();
    ASSERT_EQ(list.size(), qsizetype(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double back = list.at(qsizetype(i)).toDouble();
        // Compares the bytes, so a difference in the last bit counts.
        EXPECT_EQ(std::memcmp(&back, &values[i], sizeof back), 0) << values[i];
    }
}

TEST(DefaultsStore, SeesEveryChangeAnotherWriterMakes)
{
    TempFolder t;
    // Both stores stay open for the whole test, so the reader has to notice each change by itself.
    DefaultsStore reader(t.file().string());
    DefaultsStore writer(t.file().string());
    EXPECT_FALSE(reader.text("k"));
    // Same size every time, as fast as possible: only the file's identity and time can
    // tell these apart (and inode numbers of replaced files get reused).
    for (int i = 0; i < 300; ++i) {
        // Five characters each time and different from the one before: i = 5 gives 1000 + 500 + 2,
        // "v1502", and i = 6 gives "v1600".
        const std::string v = std::string("v").append(std::to_string(1000 + i % 7 * 100 + i % 3));
        writer.setText("k", v);
        // Stops at the first stale read and names the round.
        ASSERT_EQ(reader.text("k"), v) << i;
    }
    writer.remove("k");
    EXPECT_FALSE(reader.object("k"));
}

// Files as a person or a crash leaves them: what still parses is kept, the original is
// moved aside byte for byte, and one log line says how many keys came back and where the
// original went.
TEST(DefaultsStore, BrokenFileIsKeptAsideAndEveryMemberThatParsesIsRecovered)
{
    // A nested record comes back whole or not at all: the truncated case below breaks off inside
    // it and loses all of strips.A.
    const QJsonObject record{{"left", QJsonObject{{"on", true}, {"width", 10}}}};
    const struct {
        const char* name;
        // A std::string and not a C string, because the binary case begins with a zero byte. Its
        // length of 12 is given so that the text does not end there.
        std::string bytes;
        QJsonObject recovered;
    } cases[] = {
        {"trailing comma",
         "{\n    \"palette.aurora\": \"dusk\",\n    \"speed\": 1.5,\n"
         "    \"strips.A\": {\"left\": {\"on\": true, \"width\": 10}},\n}\n",
         {{"palette.aurora", "dusk"}, {"speed", 1.5}, {"strips.A", record}}},
        {"missing quote in one value",
         "{\n    \"palette.aurora\": \"dusk,\n    \"speed\": 1.5,\n    \"style\": \"mesh\"\n}\n",
         {{"speed", 1.5}, {"style", "mesh"}}},
        {"truncated",
         "{\n    \"palette.aurora\": \"dusk\",\n    \"speed\": 1.5,\n    \"strips.A\": {\n        \"left\": {\"on\": tr",
         {{"palette.aurora", "dusk"}, {"speed", 1.5}}},
        {"one line with a stray byte", "{\"style\": \"mesh\", \"speed\": 2,\x01 oops", {{"style", "mesh"}, {"speed", 2}}},
        {"binary garbage", std::string("\x00\xff\xfe{\x01\"a\": 1}", 12), {}},
        {"empty file", "", {}},
        {"only a list", "[]", {}},
    };
    QString logged;
    // The handler must be a lambda without captures to become a plain function pointer; a static
    // can be used in it without one.
    static QString* sink = nullptr;
    sink = &logged;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtWarningMsg) {
            ++g_warnings;
            *sink += m;
        }
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        writeText(t.file(), c.bytes);
        // Set back for each case, so the single warning expected below belongs to this file alone.
        g_warnings = 0;
        logged.clear();
        {
            DefaultsStore s(t.file().string());
            // Already the first read recovers the members, before anything is written.
            EXPECT_EQ(s.all(), c.recovered);
            s.setText("style", "snow");
            EXPECT_EQ(s.text("style"), "snow");
        }
        // Counted after the block, so that a second warning from the write or from closing the
        // store would be seen too.
        EXPECT_EQ(g_warnings, 1) << "one line in the log: " << logged.toStdString();
        const auto names = namesIn(t.file().parent_path());
        // The lock file, the settings file and the broken original, in this order once sorted. The
        // assertion guards the indexes below.
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[1], "desktop.json");
        ASSERT_EQ(names[2].rfind("desktop.json.broken-", 0), 0u) << names[2];
        EXPECT_EQ(readText(t.file().parent_path() / names[2]), c.bytes) << "kept byte for byte";
        EXPECT_TRUE(logged.contains(QString::fromStdString((t.file().parent_path() / names[2]).string())))
            << logged.toStdString();
        // Without the plural ending the text fits one key as well as several. A file that gives
        // back nothing still logs a 0.
        EXPECT_TRUE(logged.contains(QString("recovered %1 key").arg(c.recovered.size()))) << logged.toStdString();
        QJsonObject after = c.recovered;
        // Replaces the recovered style where there was one: "mesh" becomes "snow", and the other
        // members stay.
        after.insert("style", "snow");
        EXPECT_EQ(DefaultsStore::parse(QByteArray::fromStdString(readText(t.file()))), after)
            << "the next write keeps what was recovered";
    }
    // The handler writes into a string of this test, so it must be gone before the test returns.
    qInstallMessageHandler(previous);
}

// An editor saving through a link truncates the file and then writes it: a read between
// the two sees a file that does not parse, only a moment old. It is read once more after
// a short wait, and the finished file is taken as it is; a file that is still broken then
// is kept aside as any other.
TEST(DefaultsStore, AFileCaughtHalfWrittenIsReadAgainBeforeItIsKeptAside)
{
    // The two states a reader may catch: just truncated, and written as far as the middle of a
    // key.
    for (const char* half : {"", "{\n    \"speed\": 1.5,\n    \"sty"}) {
        SCOPED_TRACE(std::string("caught as \"") + half + "\"");
        TempFolder t;
        const fs::path repo = t.path() / "repo" / "glimfen.json";
        writeText(repo, half);
        fs::create_directories(t.file().parent_path());
        fs::create_symlink(repo, t.file());
        // The editor's write lands a moment after the truncation.
        std::thread editor([&] {
            // This pause has to stay shorter than the store's wait before its second read, or the
            // file would still be broken then and be moved aside.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Opening for both reading and writing does not truncate. The full text begins with
            // the half one and is longer, so it covers it without another empty moment.
            std::ofstream(repo, std::ios::binary | std::ios::in | std::ios::out)
                << "{\n    \"speed\": 1.5,\n    \"style\": \"mesh\"\n}\n";
        });
        const auto previous = qInstallMessageHandler(countWarnings);
        g_warnings = 0;
        {
            const DefaultsStore s(t.file().string());
            EXPECT_EQ(s.all(), (QJsonObject{{"speed", 1.5}, {"style", "mesh"}}));
        }
        // The thread uses repo by reference and must end before this round does; destroying a
        // thread that was not joined would end the program.
        editor.join();
        qInstallMessageHandler(previous);
        EXPECT_EQ(g_warnings, 0);
        // Looks beside the real file, since that is where a broken file behind a link is kept.
        for (const std::string& n : namesIn(repo.parent_path()))
            EXPECT_EQ(n.find("broken"), std::string::npos) << n << ": nothing is kept aside";
    }
    // Still broken after the wait: kept aside.
    TempFolder t;
    // No editor finishes this file, so the second read finds it just as broken.
    writeText(t.file(), "{\"speed\": 1.5,\n\"sty");
    const auto previous = qInstallMessageHandler(countWarnings);
    {
        const DefaultsStore s(t.file().string());
        EXPECT_EQ(s.all(), (QJsonObject{{"speed", 1.5}}));
    }
    qInstallMessageHandler(previous);
    // The lock file, the rewritten settings file and the original.
    EXPECT_EQ(namesIn(t.file().parent_path()).size(), 3u);
}

TEST(DefaultsStore, RecoveredKeysAreOnDiskForOtherProcessesAndEachBrokenFileKeepsItsOwnName)
{
    TempFolder t;
    writeText(t.file(), "{\n    \"fps\": 30,\n    \"style\": \"mesh\"\n    \"speed\": 2\n}\n");
    const auto previous = qInstallMessageHandler(countWarnings);
    {
        // This store is only read from, and yet the file on disk is repaired.
        const DefaultsStore reader(t.file().string());
        EXPECT_EQ(reader.integer("fps"), 30);
        EXPECT_FALSE(reader.object("style")) << "no comma between two members: both are lost";
    }
    // Parses the bytes themselves, so that no second recovery can hide a file that is still
    // broken.
    EXPECT_EQ(DefaultsStore::parse(QByteArray::fromStdString(readText(t.file()))), (QJsonObject{{"fps", 30}}))
        << "what was recovered is written in the broken file's place";
    // A second broken file gets a name of its own beside the first.
    writeText(t.file(), "[1, 2]");
    // A list is valid JSON but not an object, so it counts as broken and gives back no key.
    const DefaultsStore s(t.file().string());
    EXPECT_TRUE(s.all().isEmpty());
    qInstallMessageHandler(previous);
    int kept = 0;
    for (const std::string& n : namesIn(t.file().parent_path()))
        if (n.rfind("desktop.json.broken-", 0) == 0)
            ++kept;
    // The second original must not take the place of the first, or the first one's bytes would be
    // lost.
    EXPECT_EQ(kept, 2);
}

// A dotfile manager links the settings file into a repository: reads and writes go to the
// file the link leads to, and the link stays a link.
TEST(DefaultsStore, LinkedFileIsWrittenThroughAndTheLinkStays)
{
    // A relative target counts from the folder of the link. Resolving it from the working
    // directory would miss the file.
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative link" : "absolute link");
        TempFolder t;
        const fs::path repo = t.path() / "repo" / "glimfen.json";
        writeText(repo, R"({"fps": 30})");
        fs::create_directories(t.file().parent_path());
        fs::create_symlink(relative ? fs::path("../repo/glimfen.json") : repo, t.file());
        {
            DefaultsStore s(t.file().string());
            EXPECT_EQ(s.integer("fps"), 30);
            s.setText("style", "mesh");
            // The result tells whether the data reached the file; the tests with an unusable
            // target expect false here.
            EXPECT_TRUE(s.flush());
        }
        // Renaming a new file onto the link's own path would put a plain file there and cut it off
        // from the repository.
        ASSERT_TRUE(fs::is_symlink(t.file()));
        EXPECT_TRUE(fs::equivalent(t.file(), repo));
        EXPECT_EQ(DefaultsStore::parse(QByteArray::fromStdString(readText(repo))),
                  (QJsonObject{{"fps", 30}, {"style", "mesh"}}));
        EXPECT_EQ(namesIn(t.file().parent_path()), (std::vector<std::string>{"desktop.json"}))
            << "lock and temporary file are beside the real file";
        EXPECT_EQ(namesIn(repo.parent_path()), (std::vector<std::string>{".glimfen.json.lock", "glimfen.json"}));

        // A broken file behind the link is kept aside in its own folder; the link leads to
        // what was recovered.
        writeText(repo, "{\"fps\": 30,\n\"style\": mesh\n");
        const DefaultsStore again(t.file().string());
        // The word mesh has no quotes, so its member is lost and only fps comes back.
        EXPECT_EQ(again.all(), (QJsonObject{{"fps", 30}}));
        ASSERT_TRUE(fs::is_symlink(t.file()));
        EXPECT_EQ(DefaultsStore::parse(QByteArray::fromStdString(readText(t.file()))), (QJsonObject{{"fps", 30}}));
        EXPECT_EQ(namesIn(repo.parent_path()).size(), 3u);
    }
}

TEST(DefaultsStore, LinkToNothingOrToSomethingElseLeavesTheStoreEmptyAndWritesNothing)
{
    const struct {
        const char* name;
        // A function, because the target lies in a temporary folder that exists only once the case
        // runs.
        std::function<fs::path(const fs::path& folder)> make;  // returns the link's target
    } cases[] = {
        {"dangling", [](const fs::path& f) { return f / "gone" / "glimfen.json"; }},
        {"folder",
         [](const fs::path& f) {
             fs::create_directories(f / "folder");
             return f / "folder";
         }},
        {"pipe",
         [](const fs::path& f) {
             // Opening a pipe to read normally waits for a writer, so a store that simply opened
             // it would hang here.
             EXPECT_EQ(::mkfifo((f / "pipe").c_str(), 0600), 0);
             return f / "pipe";
         }},
        {"device", [](const fs::path&) { return fs::path("/dev/null"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const fs::path target = c.make(t.path());
        fs::create_directories(t.file().parent_path());
        fs::create_symlink(target, t.file());
        g_warnings = 0;
        const auto previous = qInstallMessageHandler(countWarnings);
        {
            DefaultsStore s(t.file().string());
            EXPECT_TRUE(s.all().isEmpty());
            s.setText("style", "mesh");
            EXPECT_EQ(s.text("style"), "mesh") << "kept in memory";
            EXPECT_FALSE(s.flush());
            // Fails again on the second try, but without a second line in the log, as the count
            // below shows.
            EXPECT_FALSE(s.flush());
        }
        qInstallMessageHandler(previous);
        EXPECT_EQ(g_warnings, 1);
        EXPECT_TRUE(fs::is_symlink(t.file()));
        // The link itself still names the same target and was not made anew.
        EXPECT_EQ(fs::read_symlink(t.file()), target);
        EXPECT_EQ(namesIn(t.file().parent_path()), (std::vector<std::string>{"desktop.json"}));
        // The missing folder of the dangling link must not be created on the store's behalf.
        EXPECT_FALSE(fs::exists(t.path() / "gone"));
    }
}

TEST(DefaultsStore, FilesParseOnlyAsOneObject)
{
    EXPECT_TRUE(DefaultsStore::parse("{}"));
    EXPECT_TRUE(DefaultsStore::parse(" {\"a\": [1, {\"b\": null}]}\n"));
    // Valid JSON is not enough: a list, a text or a number at the top is refused. So are two
    // objects in a row, and 1e999, which is beyond the range of a double.
    for (const char* bad : {"", "[]", "\"text\"", "3", "{", "{} {}", "{\"a\": 1,}", "{\"a\": 1e999}", "nul"})
        EXPECT_FALSE(DefaultsStore::parse(bad)) << bad;
}

TEST(DefaultsStore, LeftoverTemporaryFilesAreCleanedUpUnderTheLock)
{
    TempFolder t;
    writeText(t.file().parent_path() / "desktop.json.tmp-Ab12Cd", "{\"half\": ");
    // Looks much like a temporary file of the store, but its ending has seven characters where the
    // one above has six. It has to survive the cleanup.
    writeText(t.file().parent_path() / "desktop.json.tmp-notours", "keep");
    DefaultsStore s(t.file().string());
    s.setBoolean("mouse", true);
    EXPECT_EQ(namesIn(t.file().parent_path()),
              (std::vector<std::string>{".desktop.json.lock", "desktop.json", "desktop.json.tmp-notours"}));
}

TEST(DefaultsStore, GathersWritesWhileAnEventLoopRuns)
{
    TempFolder t;
    int argc = 1;
    char name[] = "settings_tests";
    // QCoreApplication keeps using argc and argv, so both are declared outside the block and
    // outlive it.
    char* argv[] = {name, nullptr};
    // Made before the application and still open after it, so one store goes through all three
    // states: no application, a running one, and none again.
    DefaultsStore s(t.file().string());
    const DefaultsStore other(t.file().string());
    {
        QCoreApplication app(argc, argv);
        s.setWriteDelay(std::chrono::milliseconds(100));
        for (int i = 0; i < 50; ++i)
            s.setNumber("brightness", i / 50.0);
        // The last round writes 49 / 50 = 0.98; the earlier values are replaced in memory.
        EXPECT_EQ(s.number("brightness"), 49 / 50.0) << "this process sees its writes at once";
        EXPECT_FALSE(other.object("brightness")) << "not yet on disk";
        // The held back write arrives only as events are handled, so the loop runs until the other
        // store sees it or the time is up.
        glimfen::testing::spinUntil([&] { return bool(other.object("brightness")); }, 10000);
        EXPECT_EQ(other.number("brightness"), 49 / 50.0);

        // Still pending when the application goes away without running its loop.
        s.setText("style", "snow");
        EXPECT_FALSE(other.object("style"));
    }
    // The store s is still open here, so it was the end of the application and not the store's
    // closing that wrote the value.
    EXPECT_EQ(other.text("style"), "snow");
    // Without an application every write goes straight to disk.
    s.setText("style", "rain");
    EXPECT_EQ(other.text("style"), "rain");
}

TEST(DefaultsStore, SomethingElseAtThePathIsNeverReplaced)
{
    // Unlike the links above, the pipe or folder is at the settings path itself.
    for (const bool fifo : {false, true}) {
        TempFolder t;
        fs::create_directories(t.file().parent_path());
        if (fifo)
            ASSERT_EQ(::mkfifo(t.file().c_str(), 0600), 0);
        else
            fs::create_directories(t.file() / "inside");
        const auto previous = qInstallMessageHandler(countWarnings);
        {
            DefaultsStore s(t.file().string());
            // With the pipe, this read must come back empty and not wait for a writer.
            EXPECT_FALSE(s.text("style"));
            s.setText("style", "mesh");
            EXPECT_EQ(s.text("style"), "mesh") << "kept in memory";
            EXPECT_FALSE(s.flush());
        }
        qInstallMessageHandler(previous);
        // For the folder, the check is on what lies inside it, so one emptied and made again would
        // fail too.
        EXPECT_EQ(fifo ? fs::is_fifo(t.file()) : fs::is_directory(t.file() / "inside"), true);
    }
}
