// The ~/.xscreensaver list editor on files as XScreenSaver 5 and 6 write them and as people
// write them by hand: the result is the input plus exactly one entry (one run of inserted
// bytes, every other byte kept), or an entry of ours pointed at the new path in place, or
// the input unchanged with an error. Then the file on disk: a linked file, no file.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/saver_install/xscreensaver_list.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace glimfen::xscreensaver;
using glimfen::testing::readText;
using glimfen::testing::TempFolder;
using glimfen::testing::writeText;

namespace {

const std::string kPath = "/home/ann/.local/share/glimfen-desktop/saver/glimfen-saver";

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(GLIMFEN_SOURCE_DIR) + "/tests/app/fixtures/xscreensaver/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<Entry> entries(const std::string& file)
{
    const auto p = readPrograms(file);
    EXPECT_TRUE(p);
    return p ? p->entries : std::vector<Entry>{};
}

Entry ours(const std::string& path, bool gl)
{
    Entry e;
    if (gl)
        e.visual = "GL";
    e.name = "Glimfen Desktop";
    e.command = commandFor(path);
    e.program = path;
    return e;
}

// `out` is `in` with one run of bytes inserted somewhere.
bool isOneInsertion(const std::string& in, const std::string& out)
{
    if (out.size() <= in.size())
        return false;
    std::size_t head = 0;
    while (head < in.size() && in[head] == out[head])
        ++head;
    const std::size_t tail = in.size() - head;
    return out.compare(out.size() - tail, tail, in, head, tail) == 0;
}

} // namespace

TEST(XScreenSaverList, ReadsTheListAsXScreenSaverDoes)
{
    // Continuation lines inside an entry, names, visuals, "-": as XScreenSaver 6.06 wrote them.
    const auto six = entries(fixture("written-by-6.06"));
    ASSERT_EQ(six.size(), 9u);
    EXPECT_EQ(six[0].command, "maze --root");
    EXPECT_EQ(six[1].visual, "GL");
    EXPECT_FALSE(six[3].enabled);
    EXPECT_EQ(six[3].command, "noseguy --root");
    EXPECT_EQ(six[4].name, "Qix (solid)");
    EXPECT_EQ(six[4].command, "qix --root --solid --segments 100");
    EXPECT_EQ(six[5].command, "gears --root --planetary --count 6 --wireframe --speed 2.5 --delay 20000 --no-fps");
    EXPECT_FALSE(six[6].enabled);
    EXPECT_EQ(six[6].visual, "GL");
    EXPECT_EQ(six[8].command, "glslideshow --root");

    const auto five = entries(fixture("written-by-5.45"));
    ASSERT_EQ(five.size(), 7u);
    EXPECT_EQ(five[6].visual, "mono");
    EXPECT_EQ(five[6].name, "Qix (xor)");
    EXPECT_FALSE(five[6].enabled);

    // The last "programs" line counts; a comment ending in a backslash swallows the next line.
    EXPECT_EQ(entries("programs: a\nprograms: b \\n c\n").size(), 2u);
    EXPECT_FALSE(readPrograms("# see \\\nprograms: a\n")->found);
    EXPECT_FALSE(readPrograms("Programs : a\n")->found); // a blank before the colon: another key
    EXPECT_TRUE(readPrograms("PROGRAMS: a\n")->found);
}

TEST(XScreenSaverList, AddsExactlyOneEntryOrChangesNothing)
{
    const std::string six = fixture("written-by-6.06");
    const std::string five = fixture("written-by-5.45");
    const std::string withOurs =
        "mode:\t\tone\nselected:\t1\n"
        "programs:\t\\\n\t\t\t\tmaze -root\t\\n\\\n"
        "-  GL: \"Glimfen Desktop\"\t/opt/old/glimfen-saver --root --style snow\t\\n\\\n"
        "\t\t\t\tqix -root\t\\n\\\n\n";

    struct Case {
        const char* name;
        std::string in;
        std::string path;
        bool gl;
        Edit::Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"6.06 file, GL helper there", six, kPath, true, Edit::Outcome::appended},
        {"5.45 file, no GL helper", five, kPath, false, Edit::Outcome::appended},
        {"list on one line", "mode: one\nprograms: maze -root\nselected: 0\n", kPath, true, Edit::Outcome::appended},
        {"last entry without its \\n", "programs: qix -root \\n\\\n\t\tmaze -root\n", kPath, true,
         Edit::Outcome::appended},
        {"last entry without its \\n, blank line after", "programs: qix -root\\\n\n", kPath, true,
         Edit::Outcome::appended},
        {"CRLF line ends", "mode: one\r\nprograms: maze -root \\n\r\nselected: 0\r\n", kPath, true,
         Edit::Outcome::appended},
        {"no line break at the end", "programs: maze -root", kPath, false, Edit::Outcome::appended},
        {"empty list", "programs:\nmode: random\n", kPath, true, Edit::Outcome::appended},
        {"no list at all", "mode: one\nselected: 3\n", kPath, true, Edit::Outcome::appended},
        {"no list, no line break", "mode: one", kPath, true, Edit::Outcome::appended},
        {"path that needs quoting", six, "/home/ann o'neill/data\\x/glimfen-saver", true, Edit::Outcome::appended},
        {"ours there, switched off, another path", withOurs, kPath, true, Edit::Outcome::updated},
        {"ours there with this path", withOurs, "/opt/old/glimfen-saver", true, Edit::Outcome::unchanged},
        {"a NUL byte", std::string("programs: maze\n\0\n", 17), kPath, true, Edit::Outcome::failed},
        {"a relative path", six, "glimfen-saver", true, Edit::Outcome::failed},
        {"a path with a line break", six, "/a\nb/glimfen-saver", true, Edit::Outcome::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Edit e = addEntry(c.in, c.path, c.gl);
        ASSERT_EQ(e.outcome, c.outcome) << e.error;
        switch (c.outcome) {
        case Edit::Outcome::appended: {
            EXPECT_TRUE(isOneInsertion(c.in, e.bytes)) << e.bytes;
            auto expected = entries(c.in);
            expected.push_back(ours(c.path, c.gl));
            EXPECT_EQ(entries(e.bytes), expected) << e.bytes;
            // Adding again finds it: never doubled.
            EXPECT_EQ(addEntry(e.bytes, c.path, c.gl).outcome, Edit::Outcome::unchanged);
            break;
        }
        case Edit::Outcome::updated: {
            const auto before = entries(c.in), after = entries(e.bytes);
            ASSERT_EQ(after.size(), before.size());
            EXPECT_EQ(after[0], before[0]);
            EXPECT_EQ(after[2], before[2]);
            EXPECT_FALSE(after[1].enabled);
            EXPECT_EQ(after[1].visual, "GL");
            EXPECT_EQ(after[1].program, c.path);
            EXPECT_EQ(after[1].command, c.path + " --root --style snow");
            EXPECT_NE(e.bytes.find("selected:\t1\n"), std::string::npos);
            break;
        }
        case Edit::Outcome::unchanged:
        case Edit::Outcome::failed:
            EXPECT_EQ(e.bytes, c.in);
            EXPECT_EQ(e.error.empty(), c.outcome == Edit::Outcome::unchanged) << e.error;
            break;
        }
    }
}

TEST(XScreenSaverList, LaysTheEntryOutAsXScreenSaverDoes)
{
    // The 6.06 list ends in "\n\" and a blank line: the entry goes just before that line.
    const std::string six = fixture("written-by-6.06");
    const Edit e = addEntry(six, kPath, true);
    const std::string line = "  GL: \t     \"Glimfen Desktop\" \t" + kPath + " --root";
    EXPECT_NE(e.bytes.find("  GL: \t\t\t\tglslideshow --root\t\t\t    \\n\\\n" + line), std::string::npos) << e.bytes;

    EXPECT_EQ(newFile(kPath, false), "programs:\t\t\t\t\t\t\t\t      \\\n"
                                     "\t     \"Glimfen Desktop\" \t" + kPath + " --root \\n\\\n\n");
    EXPECT_EQ(commandFor("/a b/glimfen-saver"), "'/a b/glimfen-saver' --root");
}

TEST(XScreenSaverList, RefreshingOnlyRepointsOurEntry)
{
    const std::string six = fixture("written-by-6.06");
    EXPECT_EQ(refreshEntries(six, kPath).outcome, Edit::Outcome::unchanged);
    const std::string listed = addEntry(six, "/old/glimfen-saver", true).bytes;
    const Edit e = refreshEntries(listed, kPath);
    ASSERT_EQ(e.outcome, Edit::Outcome::updated) << e.error;
    auto expected = entries(six);
    expected.push_back(ours(kPath, true));
    EXPECT_EQ(entries(e.bytes), expected);
}

TEST(XScreenSaverList, FileOnDisk)
{
    TempFolder home;
    const fs::path list = home.path() / ".xscreensaver";

    // No file: one holding only the list.
    EXPECT_EQ(refreshFile(list, kPath).outcome, FileEdit::Outcome::missing);
    EXPECT_FALSE(fs::exists(list));
    FileEdit r = addToFile(list, kPath, true);
    ASSERT_EQ(r.outcome, FileEdit::Outcome::created) << r.error;
    EXPECT_EQ(readText(list), newFile(kPath, true));
    EXPECT_EQ(addToFile(list, kPath, true).outcome, FileEdit::Outcome::unchanged);

    // The user's link to a file kept elsewhere: the link stays, the file behind it changes,
    // with its permission bits, and no temporary file is left in either folder.
    fs::remove(list);
    fs::create_directory(home.path() / "dotfiles");
    const fs::path real = home.path() / "dotfiles" / "xscreensaver";
    const std::string six = fixture("written-by-6.06");
    writeText(real, six);
    ::chmod(real.c_str(), 0640);
    fs::create_symlink("dotfiles/xscreensaver", list);
    r = addToFile(list, kPath, true);
    ASSERT_EQ(r.outcome, FileEdit::Outcome::appended) << r.error;
    EXPECT_TRUE(fs::is_symlink(list));
    EXPECT_EQ(fs::canonical(r.written), fs::canonical(real));
    EXPECT_TRUE(isOneInsertion(six, readText(real)));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "dotfiles"), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), {}), 2);

    // What cannot be edited is left as it is, and says why.
    const std::string broken("programs: maze\n\0", 16);
    writeText(real, broken);
    r = addToFile(list, kPath, true);
    EXPECT_EQ(r.outcome, FileEdit::Outcome::failed);
    EXPECT_NE(r.error.find("left as it was"), std::string::npos) << r.error;
    EXPECT_EQ(readText(real), broken);
    fs::remove(real); // now a link to nothing
    EXPECT_EQ(addToFile(list, kPath, true).outcome, FileEdit::Outcome::failed);
    EXPECT_TRUE(fs::is_symlink(list));
    EXPECT_FALSE(fs::exists(real));
    fs::remove(list);
    fs::create_directory(list);
    EXPECT_EQ(addToFile(list, kPath, true).outcome, FileEdit::Outcome::failed);
}

// XScreenSaver's settings dialog saves the whole file (a new file renamed over it) when the
// user changes anything: a save that lands between our read and our rename is kept, and
// our edit is made again on it; a file that keeps changing is left as the other program
// wrote it.
TEST(XScreenSaverList, SaveByAnotherProgramMeanwhileIsKept)
{
    const std::string before = "mode: one\nselected: 0\nprograms: \\\n  maze -root \\n\\\n\n";
    const std::string saved = "mode: random\nselected: 1\nprograms: \\\n  maze -root \\n\\\n  xeyes \\n\\\n\n";
    // The dialog's way of saving: a new file renamed over the old.
    const auto save = [](const fs::path& p, const std::string& text) {
        writeText(p.string() + ".dialog", text);
        fs::rename(p.string() + ".dialog", p);
    };
    // An editor's way: the same file written again in place, the same size.
    const auto rewrite = [](const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary | std::ios::in | std::ios::out) << text;
    };
    struct Row {
        const char* name;
        std::optional<std::string> start; // none: no file yet
        bool refresh = false;
        int saves = 1;                    // how many attempts see a save in between
        bool inPlace = false;
        FileEdit::Outcome outcome;
        std::string mode;                 // the "mode" the file ends with
        std::size_t entries;              // and how many entries its list has
    };
    const std::string old = "programs: \\\n  maze -root \\n\\\n- \"Glimfen Desktop\" /old/glimfen-saver --root \\n\\\n\n";
    const std::vector<Row> rows = {
        {"add: saved once in between", before, false, 1, false, FileEdit::Outcome::appended, "random", 3},
        {"add: rewritten in place, same size", before, false, 1, true, FileEdit::Outcome::appended, "mode: two", 2},
        {"add: no file, then the dialog's first save", std::nullopt, false, 1, false, FileEdit::Outcome::appended,
         "random", 3},
        {"add: saved at every attempt", before, false, 2, false, FileEdit::Outcome::failed, "random", 2},
        {"refresh: saved once in between", "mode: one\n" + old, true, 1, false, FileEdit::Outcome::updated, "random",
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        const fs::path list = dir.path() / ".xscreensaver";
        if (row.start) {
            writeText(list, *row.start);
            // An hour old, so that a rewrite now has another modification time.
            fs::last_write_time(list, fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        int attempts = 0;
        const auto meanwhile = [&] {
            if (attempts++ >= row.saves)
                return;
            std::string text = saved;
            if (row.refresh)
                text = "mode: random\n" + old.substr(0, old.size() - 1) + "  xeyes \\n\\\n\n";
            if (row.inPlace) {
                text = *row.start;
                text.replace(text.find("mode: one"), 9, "mode: two");
                rewrite(list, text);
                return;
            }
            save(list, text + (attempts == 2 ? "! saved again\n" : ""));
        };
        const FileEdit r = row.refresh ? refreshFile(list.string(), kPath, meanwhile)
                                       : addToFile(list.string(), kPath, true, meanwhile);
        EXPECT_EQ(r.outcome, row.outcome) << r.error;
        EXPECT_EQ(attempts, 2) << "one attempt more after a change, no third";
        const std::string text = readText(list);
        EXPECT_NE(text.find(row.mode), std::string::npos) << text;
        EXPECT_EQ(entries(text).size(), row.entries) << text;
        if (row.outcome == FileEdit::Outcome::failed) {
            EXPECT_NE(r.error.find("changed"), std::string::npos) << r.error;
            EXPECT_NE(text.find("! saved again"), std::string::npos) << "the other program's last save stays";
        } else {
            const auto listed = entries(text);
            EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const Entry& e) { return e.program == kPath; }), 1);
        }
        // No new file left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
    }
}
