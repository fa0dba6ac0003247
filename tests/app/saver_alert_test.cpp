// The windows of "Install Screen Saver…" on the offscreen platform: what they say, which
// buttons they have, and what each button starts (recorded, not started).

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/saver_install/saver_alert.h"

using namespace glimfen;

namespace {

// One launch asked for by a button. The callback given to SaverAlert stores its two arguments here
// and returns true, so a test can check the program and its arguments while no process runs.
struct Started {
    QString program;
    QStringList arguments;
};

// Builds a result whose copy step worked. The major version decides the rest: 6 or 5 gives a GL
// helper and the outcome appended, while 0 stands for no XScreenSaver and gives no helper and the
// outcome missing.
SaverInstall installedWith(int major, const std::string& settings)
{
    SaverInstall r;
    r.copied = true;
    r.xscreensaver.major = major;
    r.xscreensaver.settings = settings;
    r.xscreensaver.glHelper = major > 0;
    r.list.outcome = major > 0 ? xscreensaver::FileEdit::Outcome::appended : xscreensaver::FileEdit::Outcome::missing;
    return r;
}

} // namespace

TEST(SaverAlert, SaysWhatToDoAndStartsTheRightProgram)
{
    SaverPlaces places;
    places.installed = "/home/ann/.local/share/glimfen-desktop/saver";
    struct Row {
        const char* name;
        SaverInstall install;
        QString instructions;
        QString settingsProgram; // empty: no settings button
    };
    const std::vector<Row> rows = {
        {"XScreenSaver 6", installedWith(6, "/usr/bin/xscreensaver-settings"), SaverAlert::kInstructions,
         "/usr/bin/xscreensaver-settings"},
        {"XScreenSaver 5", installedWith(5, "/usr/bin/xscreensaver-demo"), SaverAlert::kInstructions,
         "/usr/bin/xscreensaver-demo"},
        {"no XScreenSaver", installedWith(0, ""), SaverAlert::kNoXScreenSaver, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each press gets a fresh window and an empty record, because a click closes the window
        // and the size checks below must count the launches of one button only.
        for (const char* press : {"settings", "options", "later"}) {
            std::vector<Started> started;
            SaverAlert alert(row.install, places, [&](const QString& p, const QStringList& a) {
                started.push_back({p, a});
                return true;
            });
            EXPECT_EQ(alert.windowTitle(), "Screen saver installed");
            EXPECT_TRUE(alert.isModal() || alert.windowModality() == Qt::ApplicationModal);
            EXPECT_EQ(alert.instructions()->text(), row.instructions);
            EXPECT_EQ(alert.instructions()->width(), 240);
            // Compared with the window's own font, so the check does not depend on the platform's
            // default size.
            EXPECT_LT(alert.instructions()->font().pointSizeF(), alert.font().pointSizeF());
            // The window is not shown yet, so isVisible() would be false for any child; isHidden()
            // tells whether the note itself is hidden.
            EXPECT_TRUE(alert.note()->isHidden());
            EXPECT_EQ(alert.optionsButton()->text(), "Saver Options…");
            EXPECT_EQ(alert.laterButton()->text(), "Later");
            if (row.settingsProgram.isEmpty()) {
                EXPECT_EQ(alert.settingsButton(), nullptr);
                EXPECT_TRUE(alert.laterButton()->isDefault());
            } else {
                // An assertion, not an expectation, because the next lines dereference the button.
                ASSERT_NE(alert.settingsButton(), nullptr);
                EXPECT_EQ(alert.settingsButton()->text(), "Open Screen Saver Settings");
                EXPECT_TRUE(alert.settingsButton()->isDefault());
            }
            // The std::string makes == compare the characters; two const char* would compare
            // addresses.
            QPushButton* button = std::string(press) == "settings" ? alert.settingsButton()
                                  : std::string(press) == "options" ? alert.optionsButton()
                                                                    : alert.laterButton();
            // Only "settings" in the row without XScreenSaver gets here with null, so three rows
            // of three presses make eight clicks.
            if (!button)
                continue;
            // Shown before the click, or the check that it is no longer visible would pass even if
            // the button closed nothing.
            alert.show();
            button->click();
            EXPECT_FALSE(alert.isVisible());
            if (std::string(press) == "settings") {
                ASSERT_EQ(started.size(), 1u);
                EXPECT_EQ(started[0].program, row.settingsProgram);
                EXPECT_TRUE(started[0].arguments.isEmpty());
            } else if (std::string(press) == "options") {
                ASSERT_EQ(started.size(), 1u);
                EXPECT_EQ(started[0].program, "/home/ann/.local/share/glimfen-desktop/saver/glimfen-saver");
                EXPECT_EQ(started[0].arguments, QStringList{"--configure"});
            } else {
                EXPECT_TRUE(started.empty());
            }
        }
    }
}

TEST(SaverAlert, SaysWhatWentWrong)
{
    SaverPlaces places;
    places.installed = "/home/ann/.local/share/glimfen-desktop/saver";
    SaverInstall r = installedWith(6, "/usr/bin/xscreensaver-settings");
    // The copy still counts as done and only the list edit failed, so this is the installed window
    // with its note showing, not the window for a failed copy.
    r.list.outcome = xscreensaver::FileEdit::Outcome::failed;
    r.list.error = "/home/ann/.xscreensaver was left as it was: it holds a NUL byte";
    SaverAlert alert(r, places, [](const QString&, const QStringList&) { return true; });
    EXPECT_FALSE(alert.note()->isHidden());
    EXPECT_TRUE(alert.note()->text().contains("left as it was: it holds a NUL byte"));
    EXPECT_TRUE(alert.note()->text().contains(
        "GL: \"Glimfen Desktop\" /home/ann/.local/share/glimfen-desktop/saver/glimfen-saver --root"));

    // The test owns the returned box and deletes it through the unique_ptr.
    std::unique_ptr<QMessageBox> failed(saverNotInstalledWindow("The screen saver could not be copied: File too large."));
    EXPECT_EQ(failed->windowTitle(), "Screen saver not installed");
    EXPECT_EQ(failed->text(), "Screen saver not installed");
    EXPECT_EQ(failed->informativeText(), "The screen saver could not be copied: File too large.");

    // A file's name is whatever its maker liked: shown as it is, never as markup.
    const QString named = "could not replace /home/ann/<img src=\"http://127.0.0.1:1/b.png\"><b>x</b>: Permission denied";
    std::unique_ptr<QMessageBox> markup(saverNotInstalledWindow(named));
    // This is the object name Qt itself gives the informative label inside a QMessageBox.
    auto* label = markup->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    // The format needs its own check: text() returns the raw string even when the label renders it
    // as rich text, so the comparison below would pass either way.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), named);
}
