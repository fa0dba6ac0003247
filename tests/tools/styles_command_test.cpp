// glimfen-render styles (the tests' and tools' list of styles) and glimfen_catalogue_files
// (the installed files' lists): both say what the catalogue says, in the order offered.
#include <fstream>
#include <sstream>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "support/temp_folder.h"
#include "tools/run_command.h"

using namespace glimfen;
using glimfen::testing::runCommand;

namespace {

// Runs two command-line tools through the shell and compares what they produce with styleChoices()
// and NativeStyle, read in the test's own process. The first test takes the renderer's list as
// plain lines and as JSON. The second fills a small template and reads the result back from one
// stream, so its checks have to follow the order of the template's lines.
const std::string kRender = GLIMFEN_RENDER;
const std::string kFiles = GLIMFEN_CATALOGUE_FILES;

} // namespace

TEST(StylesCommand, ListsTheOfferedStylesAsLinesAndAsTheCataloguesEntries)
{
    std::string want;
    for (const StyleChoice& c : styleChoices())
        want += c.id + "\n";
    const auto plain = runCommand(kRender + " styles");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, want);

    const auto json = runCommand(kRender + " styles --json");
    ASSERT_EQ(json.exitCode, 0);
    QJsonParseError error;
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(std::size_t(entries.size()), styleChoices().size());
    for (std::size_t i = 0; i < styleChoices().size(); ++i) {
        const QJsonObject e = entries[int(i)].toObject();
        const NativeStyle& s = *NativeStyle::find(styleChoices()[i].id);
        SCOPED_TRACE(s.id);
        EXPECT_EQ(e.value("id").toString().toStdString(), s.id);
        EXPECT_EQ(e.value("name").toString().toStdString(), s.name);
        EXPECT_EQ(e.value("c1").toString().toStdString(), s.c1);
        EXPECT_EQ(e.value("c2").toString().toStdString(), s.c2);
        EXPECT_EQ(e.value("bg").toString().toStdString(), s.bg);
        // Shortest round-trip texts: the same doubles, bit for bit.
        for (const auto& [key, v] : {std::pair{"speed", s.speed}, {"density", s.density}, {"scale", s.scale},
                                     {"fade", s.fade}, {"size", s.size}, {"spacing", s.spacing},
                                     {"brightness", s.brightness}, {"renderScale", s.renderScale},
                                     {"budgetFloor", s.budgetFloor}})
            EXPECT_EQ(e.value(QLatin1String(key)).toDouble(), v) << key;
        EXPECT_EQ(e.value("seed").toInteger(), s.seed);
        QStringList palettes;
        for (const std::string& p : s.palettes)
            palettes << QString::fromStdString(p);
        EXPECT_EQ(e.value("palettes").toVariant().toStringList(), palettes);
    }
    // A misspelt option has to end in exit code 2; the redirection keeps the tool's error message
    // out of the test output.
    EXPECT_EQ(runCommand(kRender + " styles --jsn 2>/dev/null").exitCode, 2);
}

TEST(CatalogueFiles, WritesTheOfferedStylesIntoATemplate)
{
    glimfen::testing::TempFolder dir;
    const std::string in = (dir.path() / "t.in").string(), out = (dir.path() / "t").string();
    // The temporary stream is closed at the end of this statement, so the whole template is
    // written before the tool starts.
    std::ofstream(in) << "<a>\n%%# a note for the template's reader\n  %%STYLE_OPTIONS%%\n</a>\n"
                         "Show this style instead of the stored one: %%STYLE_IDS%%.\nlast line\n";
    ASSERT_EQ(runCommand(kFiles + " " + in + " " + out).exitCode, 0);
    std::istringstream lines(glimfen::testing::readText(out));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "<a>");
    for (const StyleChoice& c : styleChoices()) {
        // The note line leaves nothing behind, so the options start right after the first line,
        // each with the two spaces that stood before the placeholder.
        std::getline(lines, line);
        EXPECT_EQ(line, "  <option id=\"" + c.id + "\" _label=\"" + c.name + "\" arg-set=\"--style " + c.id + "\"/>");
    }
    std::getline(lines, line);
    EXPECT_EQ(line, "</a>");
    // The ids as a sentence, wrapped at 90 columns (a line ends only where its next word
    // would not fit), every word kept.
    std::string sentence, wrappedLine;
    std::vector<std::string> wrapped;
    // The line that stops the loop stays in wrappedLine for the check further down; if it never
    // came, the loop would end with the file and that check would fail.
    while (std::getline(lines, wrappedLine) && wrappedLine != "last line") {
        EXPECT_LE(wrappedLine.size(), 90u) << wrappedLine;
        sentence += (sentence.empty() ? "" : " ") + wrappedLine;
        wrapped.push_back(wrappedLine);
    }
    // The first space in the next line gives the length of its first word. After a line of 85
    // characters, a word of 5 had to wrap (85 + 1 + 5 = 91), while one of 4 would have fitted
    // exactly and fails here.
    for (std::size_t i = 0; i + 1 < wrapped.size(); ++i)
        EXPECT_GT(wrapped[i].size() + 1 + wrapped[i + 1].find(' '), 90u) << wrapped[i];
    std::string ids;
    // Three ids a, b and c become "a, b or c". The test for i == 0 comes first, so a single id
    // gets no "or" in front.
    for (std::size_t i = 0; i < styleChoices().size(); ++i)
        ids += (i == 0 ? "" : i + 1 == styleChoices().size() ? " or " : ", ") + styleChoices()[i].id;
    EXPECT_EQ(sentence, "Show this style instead of the stored one: " + ids + ".");
    EXPECT_EQ(wrappedLine, "last line");

    // A template without a place for the styles is refused, and nothing is written.
    std::ofstream(in) << "<a/>\n";
    const std::string none = (dir.path() / "none").string();
    EXPECT_EQ(runCommand(kFiles + " " + in + " " + none + " 2>/dev/null").exitCode, 1);
    EXPECT_FALSE(std::ifstream(none).good());
}
