#pragma once
// The screen saver for XScreenSaver. The program carries a saver folder (glimfen-saver,
// its resources/ and a VERSION file); the installer copies it into the user's data folder,
// lists it in ~/.xscreensaver, and at every launch, once the user has asked for it, puts
// the copy back when it is missing, damaged or of another version. XScreenSaver then runs
// the copy; the desktop program never runs it itself. Main thread only; the file work is
// synchronous (a few megabytes).

#include <string>
#include <vector>

#include "app/saver_install/xscreensaver_list.h"

namespace glimfen {

class Prefs;

// Where things are. current() is this user's and this program's; tests make their own.
struct SaverPlaces {
    std::string bundled;   // the saver folder the program carries; empty when there is none
    std::string installed; // $XDG_DATA_HOME/glimfen-desktop/saver
    std::string list;      // ~/.xscreensaver
    std::vector<std::string> path;        // folders searched for XScreenSaver's programs ($PATH)
    std::vector<std::string> hackFolders; // where XScreenSaver keeps its display modes and helpers
    // Our note of the entry we wrote into `list` ($XDG_STATE_HOME/glimfen-desktop/
    // xscreensaver-entry): once it is there, an entry the user removed stays removed.
    std::string listNote;

    static SaverPlaces current();
    // The saver folder of a program in `programFolder`: ../saver in the build tree,
    // ../libexec/glimfen-desktop/saver when installed. Empty when neither holds
    // glimfen-saver and VERSION.
    static std::string findBundled(const std::string& programFolder);
    std::string installedProgram() const { return installed + "/glimfen-saver"; }
};

// XScreenSaver as this machine has it.
struct XScreenSaver {
    // 0: not installed. 6 and later have xscreensaver-settings (6.0 gave the settings
    // program that name); 5 and earlier only xscreensaver-demo.
    int major = 0;
    std::string settings; // the settings program
    // XScreenSaver's GL visual helper: without it XScreenSaver skips a "GL:" entry.
    bool glHelper = false;

    bool installed() const { return major > 0; }
    static XScreenSaver find(const SaverPlaces& places);
};

// What installing did.
struct SaverInstall {
    bool copied = false;
    std::string copyError; // why the copy failed, for a person
    XScreenSaver xscreensaver;
    // ~/.xscreensaver: untouched (missing) when XScreenSaver is not installed.
    xscreensaver::FileEdit list{xscreensaver::FileEdit::Outcome::missing, {}, {}};
};

class SaverInstaller {
public:
    struct Copy {
        bool ok = false;
        std::string error;
    };
    // Copies the bundled folder to `installed`. The new copy is made in a new folder beside
    // it and renamed into place (swapped with an old copy, which then goes), so a failure
    // leaves the previous install as it was. A link standing at `installed` is removed,
    // never followed.
    static Copy copyIn(const SaverPlaces& places);
    // True when the two VERSION texts differ; an unreadable one counts as different.
    static bool isOutOfDate(const SaverPlaces& places);

    enum class Synced { notWanted, upToDate, copied, failed };
    // The launch-time refresh: while "saverWanted", copies half made by an earlier run
    // that was stopped are removed, a missing, damaged (no runnable program) or
    // out-of-date copy is made again, silently, and an entry of ours in ~/.xscreensaver is
    // pointed at the installed program. When XScreenSaver is installed and we never
    // listed the saver (XScreenSaver came after the install), the entry is added, once:
    // the note in listNote keeps an entry the user removed from coming back.
    static Synced sync(const SaverPlaces& places, Prefs& prefs);
    static void sync();

    // The panel's action without the windows: "saverWanted" set (before trying, so a failed
    // copy is tried again at the next launch), the copy, and the list (and its note) when
    // XScreenSaver is there.
    static SaverInstall install(const SaverPlaces& places, Prefs& prefs);
    // install() for this user, then the alert saying what to do next, or, when the copy
    // failed, a beep and a window with the reason (saver_alert.cpp).
    static void installAndShow();
};

} // namespace glimfen
