// The options window's controls over a store in a private folder: what it shows, what OK
// stores, and that nothing else stores anything.

#include <filesystem>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include "saver/options_window.h"
#include "settings/defaults_store.h"
#include "support/temp_folder.h"

namespace glimfen::saver {
namespace {

using glimfen::testing::TempFolder;
using glimfen::testing::readText;
using glimfen::testing::writeText;

// Gives the id kept with the selected item, such as "aurora", not the shown text "Aurora".
QString current(QComboBox* box) { return box->currentData().toString(); }

// Selects the entry that carries this id. A failed ASSERT leaves only this helper, so the calling
// test goes on with the earlier choice, already marked as failed.
void choose(QComboBox* box, const char* id)
{
    const int i = box->findData(QString::fromLatin1(id));
    ASSERT_GE(i, 0) << id;
    box->setCurrentIndex(i);
    // Qt emits activated for a user's choice only, so setCurrentIndex alone would not reach what
    // is connected to that signal.
    emit box->activated(i); // as a user's choice does
}

// No settings file exists here, so what the controls show are the built-in defaults. Building the
// window must not create the file either, which the last check confirms.
TEST(SaverOptionsWindow, FirstRunShowsTheDefaults)
{
    TempFolder dir;
    DefaultsStore store(dir.file("saver.json").string());
    OptionsWindow w(SaverSettings::read(store), store);
    EXPECT_EQ(w.windowTitle(), "Glimfen Desktop");
    EXPECT_EQ(w.width(), 380);
    EXPECT_EQ(current(w.styleBox()), "aurora");
    EXPECT_EQ(w.styleBox()->currentText(), "Aurora");
    EXPECT_EQ(current(w.coloursBox()), "own");
    EXPECT_EQ(w.coloursBox()->currentText(), "Own");
    EXPECT_TRUE(w.coloursBox()->isEnabled());
    // The sliders count in thousandths: 900 is a factor of 0.9.
    EXPECT_EQ(w.speedSlider()->value(), 900);
    EXPECT_EQ(w.brightnessSlider()->value(), 900);
    EXPECT_TRUE(w.okButton()->isDefault());
    EXPECT_FALSE(std::filesystem::exists(dir.file("saver.json")));
}

// Dusk is chosen while mesh is selected, then the style changes under it: a palette the new style
// lacks must fall back to own, both on screen and in what is stored.
TEST(SaverOptionsWindow, OkStoresTheChoicesAndCloses)
{
    TempFolder dir;
    DefaultsStore store(dir.file("saver.json").string());
    OptionsWindow w(SaverSettings::read(store), store);
    w.show();
    choose(w.styleBox(), "mesh");
    choose(w.coloursBox(), "dusk");
    choose(w.styleBox(), "fireflies"); // no dusk there: back to own
    EXPECT_EQ(current(w.coloursBox()), "own");
    // The colours list is refilled for each style; for fireflies it has three entries.
    EXPECT_EQ(w.coloursBox()->count(), 3);
    w.speedSlider()->setValue(450);
    w.brightnessSlider()->setValue(1000);
    // Nothing is stored before OK.
    EXPECT_FALSE(std::filesystem::exists(dir.file("saver.json")));
    w.okButton()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // A second store reads the file itself, so the check does not rest on what the first one holds
    // in memory. The slider's 450 comes back as 0.45.
    DefaultsStore reread(dir.file("saver.json").string());
    EXPECT_EQ(SaverSettings::read(reread), (SaverSettings{"fireflies", "own", 0.45, 1.0}));
}

// Style and speed are both changed before closing, and the file must still be the same to the
// byte.
TEST(SaverOptionsWindow, ClosingStoresNothing)
{
    TempFolder dir;
    writeText(dir.file("saver.json"), R"({"style": "snow"})");
    DefaultsStore store(dir.file("saver.json").string());
    OptionsWindow w(SaverSettings::read(store), store);
    w.show();
    EXPECT_EQ(current(w.styleBox()), "snow");
    choose(w.styleBox(), "rain");
    w.speedSlider()->setValue(300);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(readText(dir.file("saver.json")), R"({"style": "snow"})");
}

// The store accepts more than the controls can show: 1.5 would be 1500 on a slider that ends at
// 1000. If OK took its values from the controls, the style would be lost and the speed would drop
// to 1.0, so untouched controls must leave the stored values as they are.
TEST(SaverOptionsWindow, StoredValuesOutsideThePickersAreKeptUntilChanged)
{
    TempFolder dir;
    writeText(dir.file("saver.json"), R"({"style": "contour", "speed": 1.5, "brightness": 0.95})");
    DefaultsStore store(dir.file("saver.json").string());
    OptionsWindow w(SaverSettings::read(store), store);
    EXPECT_EQ(w.styleBox()->currentIndex(), -1); // not offered by the picker
    EXPECT_EQ(w.speedSlider()->value(), 1000);   // shown at the end of the range
    w.okButton()->click();
    DefaultsStore reread(dir.file("saver.json").string());
    EXPECT_EQ(SaverSettings::read(reread), (SaverSettings{"contour", "own", 1.5, 0.95}));
}

TEST(SaverOptionsWindow, AFailedSaveIsShownAndTheWindowStaysOpen)
{
    TempFolder dir;
    // This file takes the name of the folder the store needs, so saving has to fail.
    writeText(dir.path() / "glimfen-desktop", "a file where the folder should be");
    DefaultsStore store(dir.file("saver.json").string());
    OptionsWindow w(SaverSettings::read(store), store);
    w.show();
    // isHidden asks for the label's own state, whereas isVisible also depends on its parents being
    // shown.
    EXPECT_TRUE(w.message()->isHidden());
    w.okButton()->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.message()->isHidden());
    EXPECT_EQ(w.message()->text().toStdString(), "Couldn't save the screen saver settings: " +
                                                     (dir.path() / "glimfen-desktop").string() +
                                                     " is a file, not a folder");
}

} // namespace
} // namespace glimfen::saver
