// The screen-saver installer over temporary homes: a saver folder the "program" carries,
// the user's data folder, ~/.xscreensaver and a PATH with (or without) XScreenSaver.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/saver_install/saver_installer.h"
#include "app/saver_install/xscreensaver_list.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"

namespace fs = std::filesystem;
using namespace glimfen;
using xscreensaver::FileEdit;

namespace {

// Makes the parent folders as needed and replaces what the file held. The stream is a temporary,
// so it is closed at the end of its statement, and the permissions are then set outright so that
// the umask has no say in them.
void writeFile(const fs::path& p, const std::string& text, fs::perms perms = fs::perms(0644))
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// checks that the file is there.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tells whether a folder was left in place or replaced: a new folder made while the old one exists
// has another inode. lstat looks at a link itself and not at its target, and 0 means that nothing
// could be looked up.
ino_t inodeOf(const fs::path& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A temporary home with the program's saver folder (VERSION 1.9) and XScreenSaver 6 with
// its GL helper on the PATH.
struct Home {
    fs::path root;
    SaverPlaces places;
    // Prefs is built on the store, so the store is declared first: members are destroyed in
    // reverse order and prefs goes before what it refers to.
    std::unique_ptr<DefaultsStore> store;
    std::unique_ptr<Prefs> prefs;
    // The two sizes matter to the half-way row: this file of about 16 KiB fits under its 64 KiB
    // limit, and the shader file of about 256 KiB does not.
    std::string program = "#!/bin/sh\n# glimfen-saver\n" + std::string(16 * 1024, '#') + "\n";
    std::string shaders = "// shaders\n" + std::string(256 * 1024, 'x') + "\n";

    Home()
    {
        std::string t = (fs::temp_directory_path() / "glimfen-installer-XXXXXX").string();
        // mkdtemp writes the final name over the X's in the buffer it is given, which is why the
        // template is a named, writable string.
        root = ::mkdtemp(t.data());
        places.bundled = (root / "app/saver").string();
        writeFile(root / "app/saver/glimfen-saver", program, fs::perms(0755));
        writeFile(root / "app/saver/VERSION", "1.9\n");
        writeFile(root / "app/saver/resources/shaders/Shaders.glsl", shaders);
        // A build leftover inside the program's folder, there to show that the copy leaves it out.
        writeFile(root / "app/saver/CMakeFiles/build.make", "not part of the saver\n");
        // The path is set but no folder is made for it, so a test can tell whether the installer
        // created anything.
        places.installed = (root / "home/.local/share/glimfen-desktop/saver").string();
        places.list = (root / "home/.xscreensaver").string();
        // Searching just this folder keeps an XScreenSaver on the real machine out of the results.
        places.path = {(root / "bin").string()};
        places.hackFolders = {(root / "libexec/xscreensaver").string()};
        places.listNote = (root / "home/.local/state/glimfen-desktop/xscreensaver-entry").string();
        // Both programs are there, as the settings one decides for version 6; the demo one alone
        // would mean version 5.
        writeFile(root / "bin/xscreensaver-settings", "#!/bin/sh\n", fs::perms(0755));
        writeFile(root / "bin/xscreensaver-demo", "#!/bin/sh\n", fs::perms(0755));
        writeFile(root / "libexec/xscreensaver/xscreensaver-gl-visual", "#!/bin/sh\n", fs::perms(0755));
        store = std::make_unique<DefaultsStore>((root / "home/.config/glimfen-desktop/desktop.json").string());
        prefs = std::make_unique<Prefs>(*store);
    }
    ~Home() { fs::remove_all(root); }

    fs::path installed() const { return places.installed; }
    // A list that cannot be parsed gives no entries, the same as a list without programs.
    std::vector<xscreensaver::Entry> listed() const
    {
        const auto p = xscreensaver::readPrograms(readFile(places.list));
        return p ? p->entries : std::vector<xscreensaver::Entry>{};
    }
    // The installed folder is a complete copy of the program's saver folder.
    void expectInstalled() const
    {
        // Checked before the files, because reading through a link would find the right contents
        // in the wrong place.
        EXPECT_FALSE(fs::is_symlink(installed()));
        EXPECT_EQ(readFile(installed() / "VERSION"), "1.9\n");
        EXPECT_EQ(readFile(installed() / "glimfen-saver"), program);
        // The mask leaves just the owner's execute bit, so the other permission bits of the copy
        // are free to differ.
        EXPECT_EQ(fs::status(installed() / "glimfen-saver").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        EXPECT_EQ(readFile(installed() / "resources/shaders/Shaders.glsl"), shaders);
        EXPECT_FALSE(fs::exists(installed() / "CMakeFiles"));
        // Nothing left beside it but the copy.
        EXPECT_EQ(std::distance(fs::directory_iterator(installed().parent_path()), {}), 1);
    }
};

} // namespace

// Each row gets a fresh home, is prepared by its "before", has the wanted setting written, runs
// one action and is then checked. An ASSERT inside one of the row functions leaves that function
// alone, so the row's later steps still run.
TEST(SaverInstaller, InstallsAndKeepsTheCopyFresh)
{
    enum class Action { install, sync };
    struct Row {
        const char* name;
        // May be null when the fresh home is already the right start.
        std::function<void(Home&)> before;
        Action action;
        bool wanted; // "saverWanted" before the action (install sets it)
        // Gets both results, though one action ran: the other argument still has its starting
        // value and says nothing.
        std::function<void(Home&, const SaverInstall&, SaverInstaller::Synced)> check;
    };
    using Synced = SaverInstaller::Synced;
    // Shared by the rows through references and not reset between them, so a check may read it
    // only if its own row called installFirst or remember.
    ino_t previous = 0;
    const auto remember = [&previous](Home& h) { previous = inodeOf(h.installed()); };
    const auto installFirst = [&remember](Home& h) {
        ASSERT_TRUE(SaverInstaller::install(h.places, *h.prefs).copied);
        remember(h);
    };

    // The user's list once our entry is gone: one program, maze, in a block whose lines end in
    // backslashes.
    const std::string withoutOurs = "mode: one\nprograms: \\\n  maze -root \\n\\\n\n";
    const std::vector<Row> rows = {
        {"XScreenSaver installed after the saver: listed at the next launch, once",
         [](Home& h) {
             const std::vector<std::string> path = h.places.path;
             // This folder does not exist, so the first install finds no XScreenSaver and makes no
             // list, but still copies the saver.
             h.places.path = {(h.root / "empty").string()};
             const SaverInstall r = SaverInstaller::install(h.places, *h.prefs);
             ASSERT_TRUE(r.copied) << r.copyError;
             ASSERT_FALSE(r.xscreensaver.installed());
             ASSERT_FALSE(fs::exists(h.places.list));
             h.places.path = path; // now it is there, with a list of the user's
             writeFile(h.places.list, "mode: one\nprograms: \\\n  maze -root \\n\\\n\n");
         },
         Action::sync, true,
         [](Home& h, const SaverInstall&, Synced s) {
             // The result speaks of the saver's copy and not of the list: the copy was fresh, and
             // yet an entry was added.
             EXPECT_EQ(s, Synced::upToDate);
             const auto listed = h.listed();
             ASSERT_EQ(listed.size(), 2u);
             EXPECT_EQ(listed[0].program, "maze");
             EXPECT_EQ(listed[1].program, h.places.installedProgram());
             EXPECT_EQ(listed[1].visual, "GL");
             // The note outlives the entry. It lets a later launch tell "not listed yet" from
             // "listed once and taken out by the user".
             EXPECT_TRUE(fs::exists(h.places.listNote));
             // The next launch adds nothing more.
             EXPECT_EQ(SaverInstaller::sync(h.places, *h.prefs), Synced::upToDate);
             EXPECT_EQ(h.listed().size(), 2u);
         }},
        {"XScreenSaver later, no ~/.xscreensaver yet: made with our entry",
         [](Home& h) {
             const std::vector<std::string> path = h.places.path;
             h.places.path = {(h.root / "empty").string()};
             ASSERT_TRUE(SaverInstaller::install(h.places, *h.prefs).copied);
             h.places.path = path;
         },
         Action::sync, true,
         [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::upToDate);
             // With no list to add to, the launch makes one that holds our entry alone.
             ASSERT_EQ(h.listed().size(), 1u);
             EXPECT_EQ(h.listed()[0].program, h.places.installedProgram());
         }},
        {"removed in XScreenSaver's dialog: not listed again",
         [&installFirst, withoutOurs](Home& h) {
             installFirst(h);
             ASSERT_EQ(h.listed().size(), 1u);
             // Overwriting the list acts out the removal. The note from the install stays behind,
             // and that is what stops the launch from listing the saver again.
             writeFile(h.places.list, withoutOurs);
         },
         Action::sync, true,
         [withoutOurs](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::upToDate);
             // The whole text is compared, so even a harmless rewrite of the user's list would
             // fail.
             EXPECT_EQ(readFile(h.places.list), withoutOurs);
         }},
        {"listed before notes were kept: noted, so that a removal is kept too",
         [&installFirst](Home& h) {
             installFirst(h);
             // An entry without a note is the state to be repaired: the launch must write the note
             // for an entry it finds.
             fs::remove(h.places.listNote);
         },
         Action::sync, true,
         [withoutOurs](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::upToDate);
             EXPECT_EQ(h.listed().size(), 1u);
             EXPECT_TRUE(fs::exists(h.places.listNote));
             // The second half of the row: with the note now written, a removal followed by
             // another launch leaves the list alone.
             writeFile(h.places.list, withoutOurs);
             EXPECT_EQ(SaverInstaller::sync(h.places, *h.prefs), Synced::upToDate);
             EXPECT_EQ(readFile(h.places.list), withoutOurs);
         }},
        {"installed again from the panel after a removal: listed again",
         [&installFirst, withoutOurs](Home& h) {
             installFirst(h);
             writeFile(h.places.list, withoutOurs);
         },
         Action::install, true,
         [](Home& h, const SaverInstall& r, Synced) {
             ASSERT_TRUE(r.copied) << r.copyError;
             // An install asked for by the user adds the entry in spite of the note, where a
             // launch would not. The outcome is appended and not created, because the list with
             // maze exists.
             EXPECT_EQ(r.list.outcome, FileEdit::Outcome::appended);
             EXPECT_EQ(h.listed().size(), 2u);
         }},
        {"half-made copies of a stopped install: removed at launch",
         [&installFirst](Home& h) {
             installFirst(h);
             const fs::path parent = h.installed().parent_path();
             // Leftovers have the prefix ".saver-new-" and six more characters, with or without
             // ".old" at the end. The file "notes" beside them lacks the prefix and has to survive
             // the cleaning.
             writeFile(parent / ".saver-new-Ab12Cd/glimfen-saver", "half", fs::perms(0755));
             writeFile(parent / ".saver-new-Ab12Cd/resources/shaders/Shaders.glsl", "half");
             writeFile(parent / ".saver-new-Xy34Zw.old/VERSION", "1.8\n");
             writeFile(parent / "notes", "the user's");
         },
         Action::sync, true,
         [&previous](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::upToDate);
             // The same inode shows that the cleaning did not touch or remake the good copy.
             EXPECT_EQ(inodeOf(h.installed()), previous);
             const fs::path parent = h.installed().parent_path();
             EXPECT_FALSE(fs::exists(parent / ".saver-new-Ab12Cd"));
             EXPECT_FALSE(fs::exists(parent / ".saver-new-Xy34Zw.old"));
             EXPECT_EQ(readFile(parent / "notes"), "the user's");
             EXPECT_EQ(readFile(h.installed() / "VERSION"), "1.9\n");
         }},
        {"half-made copy beside an out-of-date one: removed, the copy made",
         [](Home& h) {
             writeFile(h.installed() / "glimfen-saver", "old", fs::perms(0755));
             writeFile(h.installed() / "VERSION", "1.0\n");
             writeFile(h.installed().parent_path() / ".saver-new-Qw56Er/VERSION", "1.9\n");
         },
         Action::sync, true,
         [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::copied);
             // This also covers the leftover, since it allows one entry in the parent folder.
             h.expectInstalled();
         }},
        {"first install", nullptr, Action::install, false,
         [](Home& h, const SaverInstall& r, Synced) {
             ASSERT_TRUE(r.copied) << r.copyError;
             h.expectInstalled();
             EXPECT_TRUE(h.prefs->saverWanted());
             EXPECT_EQ(r.xscreensaver.major, 6);
             // The fresh home has no list, so the outcome is created and our entry is the single
             // one.
             EXPECT_EQ(r.list.outcome, FileEdit::Outcome::created);
             ASSERT_EQ(h.listed().size(), 1u);
             EXPECT_EQ(h.listed()[0].visual, "GL");
             EXPECT_EQ(h.listed()[0].program, h.places.installedProgram());
         }},
        {"again over an up-to-date copy: copies again", installFirst, Action::install, true,
         [&previous](Home& h, const SaverInstall& r, Synced) {
             ASSERT_TRUE(r.copied) << r.copyError;
             // Another inode means that a new folder took the old one's place, even though the
             // versions were equal. The list already had the right entry, hence unchanged below.
             EXPECT_NE(inodeOf(h.installed()), previous);
             h.expectInstalled();
             EXPECT_EQ(r.list.outcome, FileEdit::Outcome::unchanged);
             EXPECT_EQ(h.listed().size(), 1u);
         }},
        {"up to date: the launch leaves it", installFirst, Action::sync, true,
         [&previous](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::upToDate);
             EXPECT_EQ(inodeOf(h.installed()), previous);
         }},
        {"1.9 in the program, 1.10 installed: replaced",
         [](Home& h) {
             writeFile(h.installed() / "glimfen-saver", "old", fs::perms(0755));
             // As a version number 1.10 is later than 1.9, yet it still counts as out of date: the
             // copy follows the program, downwards too.
             writeFile(h.installed() / "VERSION", "1.10\n");
             EXPECT_TRUE(SaverInstaller::isOutOfDate(h.places));
         },
         Action::sync, true,
         [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::copied);
             h.expectInstalled();
             EXPECT_FALSE(SaverInstaller::isOutOfDate(h.places));
         }},
        {"removed by hand, wanted: back at launch",
         [&installFirst](Home& h) {
             installFirst(h);
             // The wanted setting, not the folder, decides whether the saver belongs on the
             // machine, so the launch copies it again.
             fs::remove_all(h.installed());
         },
         Action::sync, true, [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::copied);
             h.expectInstalled();
         }},
        {"never asked for: the launch does nothing", nullptr, Action::sync, false,
         [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::notWanted);
             // Even the parent folder must be absent: a launch without the user's wish leaves no
             // trace in the home.
             EXPECT_FALSE(fs::exists(h.installed().parent_path()));
             EXPECT_FALSE(fs::exists(h.places.list));
         }},
        {"damaged: VERSION unreadable",
         [&installFirst](Home& h) {
             installFirst(h);
             fs::remove(h.installed() / "VERSION");
             // A folder in the file's place cannot be read as text by any user, root included,
             // which removing read permission would not ensure.
             fs::create_directory(h.installed() / "VERSION");
         },
         Action::sync, true, [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::copied);
             h.expectInstalled();
         }},
        {"damaged: the program gone, VERSION the same",
         [&installFirst](Home& h) {
             installFirst(h);
             // VERSION still says 1.9 on both sides, so comparing versions is not enough and the
             // launch has to notice the missing program as well.
             fs::remove(h.installed() / "glimfen-saver");
         },
         Action::sync, true, [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::copied);
             h.expectInstalled();
         }},
        {"a link at the install path: removed, its target untouched",
         [](Home& h) {
             writeFile(h.root / "elsewhere/keep", "mine");
             fs::create_directories(h.installed().parent_path());
             // The link stands where the folder belongs. Writing through it would put the saver
             // into "elsewhere", so the check counts that folder's entries and still expects one.
             fs::create_directory_symlink(h.root / "elsewhere", h.installed());
         },
         Action::install, false,
         [](Home& h, const SaverInstall& r, Synced) {
             ASSERT_TRUE(r.copied) << r.copyError;
             h.expectInstalled();
             EXPECT_EQ(readFile(h.root / "elsewhere/keep"), "mine");
             EXPECT_EQ(std::distance(fs::directory_iterator(h.root / "elsewhere"), {}), 1);
         }},
        {"the launch points our XScreenSaver entry at the copy",
         [&installFirst](Home& h) {
             installFirst(h);
             // Our entry with an old path, switched off by the leading "-" and with an argument
             // added by the user. The launch may change the path only: "--speed 2" and the off
             // state have to come through.
             writeFile(h.places.list, "mode: one\nselected: 1\nprograms: \\\n  maze -root \\n\\\n"
                                      "- GL: \"Glimfen Desktop\" /old/place/glimfen-saver --root --speed 2 \\n\\\n\n");
         },
         Action::sync, true,
         [](Home& h, const SaverInstall&, Synced s) {
             EXPECT_EQ(s, Synced::upToDate);
             const auto listed = h.listed();
             ASSERT_EQ(listed.size(), 2u);
             EXPECT_EQ(listed[1].program, h.places.installedProgram());
             EXPECT_EQ(listed[1].command, h.places.installedProgram() + " --root --speed 2");
             EXPECT_FALSE(listed[1].enabled);
         }},
        {"no XScreenSaver: copied anyway, no ~/.xscreensaver made",
         [](Home& h) { h.places.path = {(h.root / "empty").string()}; }, Action::install, false,
         [](Home& h, const SaverInstall& r, Synced) {
             ASSERT_TRUE(r.copied) << r.copyError;
             h.expectInstalled();
             // Finding no XScreenSaver is not an error for the install: the copy succeeds and the
             // list is left unmade.
             EXPECT_FALSE(r.xscreensaver.installed());
             EXPECT_FALSE(fs::exists(h.places.list));
         }},
        {"~/.xscreensaver it cannot read: copied, the file untouched",
         [](Home& h) { writeFile(h.places.list, std::string("programs: maze\n\0", 16)); }, Action::install, false,
         [](Home& h, const SaverInstall& r, Synced) {
             ASSERT_TRUE(r.copied) << r.copyError;
             // The list has its own outcome and error, so a failure there leaves "copied" true.
             EXPECT_EQ(r.list.outcome, FileEdit::Outcome::failed);
             EXPECT_FALSE(r.list.error.empty());
             EXPECT_EQ(readFile(h.places.list), std::string("programs: maze\n\0", 16));
         }},
        {"the copy fails half-way: the old install stays",
         [&installFirst](Home& h) {
             installFirst(h);
             // The old version number and the marker file identify the old folder: a finished new
             // copy would have 1.9 and no marker.
             writeFile(h.installed() / "VERSION", "1.0\n");
             writeFile(h.installed() / "old-marker", "old");
         },
         Action::install, true,
         [](Home& h, const SaverInstall& r, Synced) {
             EXPECT_FALSE(r.copied);
             // The message has to name both the file that failed and the system's reason.
             EXPECT_NE(r.copyError.find("resources/shaders/Shaders.glsl"), std::string::npos) << r.copyError;
             EXPECT_NE(r.copyError.find(std::strerror(EFBIG)), std::string::npos) << r.copyError;
             EXPECT_EQ(readFile(h.installed() / "VERSION"), "1.0\n");
             EXPECT_EQ(readFile(h.installed() / "old-marker"), "old");
             EXPECT_EQ(readFile(h.installed() / "glimfen-saver"), h.program);
             // The partial copy is gone as well, so the old install is alone in its parent folder.
             EXPECT_EQ(std::distance(fs::directory_iterator(h.installed().parent_path()), {}), 1);
             // A failed copy does not take back the user's wish, and a later launch can still act
             // on it.
             EXPECT_TRUE(h.prefs->saverWanted());
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Home h;
        if (row.before)
            row.before(h);
        // Set after "before", because an install in there changes the setting itself and the row's
        // value has to win.
        h.prefs->setSaverWanted(row.wanted);
        SaverInstall installed;
        // Starting from failed means that a sync row cannot pass on a value that no call returned.
        Synced synced = Synced::failed;
        // The row is picked by its name, so renaming it without "half-way" would switch the limit
        // off; the "half-made" rows do not match.
        const bool failHalfway = std::string(row.name).find("half-way") != std::string::npos;
        // A file-size limit makes the copy's writes fail part of the way through (after the
        // program and VERSION, in the large shader file), as a full disk would; unlike
        // permissions, it stops root too.
        rlimit saved {};
        // The signal is ignored because SIGXFSZ by default ends the process; once ignored, the
        // write fails with EFBIG, which the installer can report.
        if (failHalfway) {
            ::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &saved);
            // Just the soft limit goes down. The hard one stays, so the process may raise the soft
            // limit again without special rights.
            rlimit small = saved;
            small.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        if (row.action == Action::install)
            installed = SaverInstaller::install(h.places, *h.prefs);
        else
            synced = SaverInstaller::sync(h.places, *h.prefs);
        // Undone before the check and the next row, since the next Home writes its own 256 KiB
        // shader file and would hit the limit.
        if (failHalfway) {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, SIG_DFL);
        }
        row.check(h, installed, synced);
    }
}

// Checks the two lookups that the installer rests on: the saver folder, found from the program's
// own folder, and XScreenSaver's version, found from the programs in the search path. The second
// half takes files away step by step, so the order of the removals matters.
TEST(SaverInstaller, FindsThePartsOfTheMachine)
{
    Home h;
    // The saver folder beside the program: the build tree's src/app and src/saver, and an
    // installed bin/ and libexec/glimfen-desktop/saver/.
    writeFile(h.root / "tree/src/saver/glimfen-saver", "x", fs::perms(0755));
    writeFile(h.root / "tree/src/saver/VERSION", "1\n");
    fs::create_directories(h.root / "tree/src/app");
    // From src/app the search goes to the sibling folder "saver"; from usr/bin, further down, it
    // goes to libexec beside bin.
    EXPECT_EQ(SaverPlaces::findBundled((h.root / "tree/src/app").string()), (h.root / "tree/src/saver").string());
    writeFile(h.root / "usr/libexec/glimfen-desktop/saver/glimfen-saver", "x", fs::perms(0755));
    writeFile(h.root / "usr/libexec/glimfen-desktop/saver/VERSION", "1\n");
    fs::create_directories(h.root / "usr/bin");
    EXPECT_EQ(SaverPlaces::findBundled((h.root / "usr/bin").string()),
              (h.root / "usr/libexec/glimfen-desktop/saver").string());
    fs::create_directories(h.root / "nothing/bin");
    // With neither layout present the answer is an empty string, not a guessed path.
    EXPECT_EQ(SaverPlaces::findBundled((h.root / "nothing/bin").string()), "");

    // XScreenSaver 6 has xscreensaver-settings; 5 only xscreensaver-demo.
    XScreenSaver x = XScreenSaver::find(h.places);
    // Both programs are in the folder here, so this also shows that the settings program wins over
    // the demo one.
    EXPECT_EQ(x.major, 6);
    EXPECT_EQ(x.settings, (h.root / "bin/xscreensaver-settings").string());
    // The helper is found through hackFolders, as this home has none in its bin folder.
    EXPECT_TRUE(x.glHelper);
    // Leaves the demo program alone on the path, and with the helper gone too, one search shows
    // both changes.
    fs::remove(h.root / "bin/xscreensaver-settings");
    fs::remove(h.root / "libexec/xscreensaver/xscreensaver-gl-visual");
    x = XScreenSaver::find(h.places);
    EXPECT_EQ(x.major, 5);
    EXPECT_EQ(x.settings, (h.root / "bin/xscreensaver-demo").string());
    EXPECT_FALSE(x.glHelper);
    fs::remove(h.root / "bin/xscreensaver-demo");
    // The last program is gone, so nothing is left to tell a version from.
    EXPECT_FALSE(XScreenSaver::find(h.places).installed());
    // Without XScreenSaver's own program, a GL helper alone is no XScreenSaver.
    writeFile(h.root / "bin/xscreensaver-gl-visual", "#!/bin/sh\n", fs::perms(0755));
    x = XScreenSaver::find(h.places);
    EXPECT_FALSE(x.installed());
}
