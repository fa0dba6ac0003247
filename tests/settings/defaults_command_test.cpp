/*
 * Runs the desktop program's defaults command against a temporary settings folder and checks its
 * exit code, its output and the file it leaves. Writes are checked twice, through a DefaultsStore
 * opened on the file and through the command's own read, so storing and printing are tested apart.
 * Exit code 0 means done, 1 a key that isn't there, and 2 a command line that is refused.
 */
#include <gtest/gtest.h>

#include "settings/defaults_store.h"
#include "settings_fixture.h"

using glimfen::DefaultsStore;
using namespace glimfen::testing;

TEST(DefaultsCommand, WritesEachTypeAndReadsItBack)
{
    TempFolder t;
    // Without a type word the value's look decides: 30 and 1e3 become numbers, while mesh and inf
    // stay text. A type word overrides that, so -string 30 is stored as text, and the word after
    // it is taken as a value even when it starts with a dash, as -x does.
    const struct {
        std::vector<std::string> write;
        QJsonValue stored;
        const char* printed;
    } cases[] = {
        {{"fps", "30"}, qint64(30), "30"},
        {{"fps", "30.5"}, 30.5, "30.5"},
        {{"speed", "-0.25"}, -0.25, "-0.25"},
        {{"speed", "1e3"}, 1000.0, "1000"},
        {{"style", "mesh"}, "mesh", "mesh"},
        {{"style", "inf"}, "inf", "inf"},
        {{"style", "-string", "30"}, "30", "30"},
        {{"style", "-string", "-x"}, "-x", "-x"},
        {{"dpr", "-float", "2"}, 2.0, "2"},
        {{"fps", "-int", "-7"}, qint64(-7), "-7"},
        {{"paused", "-bool", "YES"}, true, "true"},
        {{"paused", "-bool", "0"}, false, "false"},
        {{"strips.S", "-json", R"({"left": {"on": true}})"}, QJsonObject{{"left", QJsonObject{{"on", true}}}},
         R"({"left":{"on":true}})"},
        {{"x", "-json", "\"text\""}, "text", "text"},
        {{"x", "-json", "null"}, QJsonValue::Null, "null"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"defaults", "write"};
        // The first word of a case is its key. Cases share one file, so a later fps or style also
        // has to replace an earlier value of another type.
        words.insert(words.end(), c.write.begin(), c.write.end());
        SCOPED_TRACE(c.write.back());
        ASSERT_EQ(runDesktop(t.path(), words).exitCode, 0);
        const DefaultsStore s(t.file().string());
        EXPECT_EQ(s.object(c.write.front()), c.stored);
        const Outcome read = runDesktop(t.path(), {"defaults", "read", c.write.front()});
        EXPECT_EQ(read.exitCode, 0);
        EXPECT_EQ(read.out, std::string(c.printed) + "\n");
    }
    // Without a key the command prints the whole domain as one JSON object that parses back to the
    // stored content.
    const Outcome all = runDesktop(t.path(), {"defaults", "read"});
    EXPECT_EQ(DefaultsStore::parse(QByteArray::fromStdString(all.out)), DefaultsStore(t.file().string()).all());
}

TEST(DefaultsCommand, RefusesBadInputAndChangesNothing)
{
    TempFolder t;
    // A known value is stored first, so that there is content to compare once the refused commands
    // have run.
    ASSERT_EQ(runDesktop(t.path(), {"defaults", "write", "fps", "24"}).exitCode, 0);
    const std::string before = readText(t.file());
    // These fail for different reasons: a missing or surplus word, an unknown verb, type or
    // domain, or a value that doesn't fit its type. The text 1, 2 is no single JSON value, and a
    // bare -y is taken for an option, not a value.
    const std::vector<std::vector<std::string>> bad{
        {"defaults"},
        {"defaults", "frobnicate"},
        {"defaults", "read", "a", "b"},
        {"defaults", "write", "fps"},
        {"defaults", "write", "fps", "-int", "3.5"},
        {"defaults", "write", "fps", "-float", "nan"},
        {"defaults", "write", "paused", "-bool", "perhaps"},
        {"defaults", "write", "strips.S", "-json", "{left}"},
        {"defaults", "write", "x", "-json", "1, 2"},
        {"defaults", "write", "fps", "-double", "3"},
        {"defaults", "write", "fps", "-int"},
        {"defaults", "write", "fps", "-y"},
        {"defaults", "--domain", "other", "read"},
        {"defaults", "delete"},
    };
    for (const auto& words : bad)
        EXPECT_EQ(runDesktop(t.path(), words).exitCode, 2) << words.back();
    // The command is well formed but finds no such key, hence 1 and not 2.
    EXPECT_EQ(runDesktop(t.path(), {"defaults", "read", "missing"}).exitCode, 1);
    EXPECT_EQ(runDesktop(t.path(), {"defaults", "delete", "missing"}).exitCode, 1);
    EXPECT_EQ(readText(t.file()), before);
}

TEST(DefaultsCommand, SaverDomainIsItsOwnFile)
{
    TempFolder t;
    ASSERT_EQ(runDesktop(t.path(), {"defaults", "--domain", "saver", "write", "style", "rain"}).exitCode, 0);
    // The option is accepted after the verb and its words as well as before it, and the constant
    // names the same domain as the word saver. Snow replacing rain shows that both writes reached
    // one file.
    ASSERT_EQ(runDesktop(t.path(), {"defaults", "write", "style", "snow", "--domain", DefaultsStore::saverDomainName})
                  .exitCode,
              0);
    // Writing to the saver's domain must not even create the desktop's file.
    EXPECT_FALSE(fs::exists(t.file()));
    EXPECT_EQ(DefaultsStore(t.file("saver.json").string()).text("style"), "snow");
    EXPECT_EQ(runDesktop(t.path(), {"defaults", "--domain", "saver", "read", "style"}).out, "snow\n");
    EXPECT_EQ(runDesktop(t.path(), {"defaults", "--domain", "saver", "delete", "style"}).exitCode, 0);
    EXPECT_TRUE(DefaultsStore(t.file("saver.json").string()).all().isEmpty());
}

TEST(DefaultsCommand, ProgramAnswersHelpAndVersion)
{
    TempFolder t;
    const Outcome help = runDesktop(t.path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("defaults"), std::string::npos);
    const Outcome version = runDesktop(t.path(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(version.out.rfind("glimfen-desktop ", 0), 0u);
    EXPECT_EQ(runDesktop(t.path(), {"--bogus"}).exitCode, 2);
}
