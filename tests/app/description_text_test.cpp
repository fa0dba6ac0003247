// An update's description reduced to its text: what markup leaves, where the cut falls,
// and that hostile nesting gives a bounded, sane text.

#include <gtest/gtest.h>

#include <QStringList>

#include "app/updates/checks/description_text.h"

using namespace glimfen;

// Three tables check the description reader: what htmlText leaves of markup, how much utf8Prefix
// keeps under a byte cap, and what descriptionText gives when both work together. The last one
// expects the cut to come before the markup is read, so the cap counts tags as well as words. No
// state passes between rows, and the trace names the row that failed.
TEST(DescriptionText, MarkupLeavesItsText)
{
    struct Case {
        const char* name;
        QString html;
        // Compared exactly, so line breaks at the ends count. Block tags side by side share one
        // break, while the opening paragraph still leaves its own. A decoded ampersand is not read
        // again together with the text after it.
        QString text;
    } cases[] = {
        {"inline tags go", QStringLiteral("a<b>b</b><i class=\"x\">c</i>"), QStringLiteral("abc")},
        {"blocks leave line breaks", QStringLiteral("<p>one</p><p>two<br>three</p><ul><li>a<li>b</ul>"),
         QStringLiteral("\none\ntwo\nthree\na\nb\n")},
        {"references", QStringLiteral("&lt;b&gt; &amp;amp; &quot;&apos;&nbsp;&#65;&#x42;&#x1F600;"),
         QStringLiteral("<b> &amp; \"' AB\U0001F600")},
        {"unknown and broken references stay", QStringLiteral("&copy; &#0; &#xD800; &#x110000; & &; &amp"),
         QStringLiteral("&copy; &#0; &#xD800; &#x110000; & &; &amp")},
        {"hidden contents go", QStringLiteral("<style>p{}</style>a<SCRIPT>x<y</script >b<title>t</title>c"),
         QStringLiteral("abc")},
        {"a longer name is not the end tag", QStringLiteral("<style></styles>x</style>y"), QStringLiteral("y")},
        {"unclosed hidden element hides the rest", QStringLiteral("a<script>b"), QStringLiteral("a")},
        {"comments go", QStringLiteral("a<!-- <b>x</b> -->b<!-- open"), QStringLiteral("ab")},
        {"'>' inside a quoted value", QStringLiteral("<a title=\"1 > 0\" href='x>y'>link</a>"), QStringLiteral("link")},
        {"'<' that starts no tag is text", QStringLiteral("<b>1 < 2 <3 <</b>"), QStringLiteral("1 < 2 <3 <")},
        {"an unterminated tag ends the text", QStringLiteral("<b>kept</b><img src=\"x"), QStringLiteral("kept")},
        {"images leave nothing", QStringLiteral("<img src=\"/dev/zero\">x"), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(htmlText(c.html), c.text);
    }
}

TEST(DescriptionText, CutOnACharacterBoundary)
{
    struct Case {
        const char* name;
        QString unit;     // repeated past the cap
        // The cap is in UTF-8 bytes, this count in UTF-16 units: 8192 / 3 keeps 2730 three-byte
        // characters with two bytes unused, and 8192 / 4 keeps 2048 pairs, which are 4096 units.
        qsizetype kept;   // UTF-16 units kept
    } cases[] = {
        {"ASCII", QStringLiteral("a"), 8192},
        {"two bytes", QStringLiteral("\u00e9"), 4096},
        {"three bytes", QStringLiteral("\u20ac"), 2730},
        {"a pair, four bytes", QStringLiteral("\U0001F600"), 4096},
        {"one and three", QStringLiteral("a\u20ac"), 4096},
        {"a lone surrogate counts as U+FFFD", QString(QChar(0xDC00)), 2730},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Even the one-byte unit gives 10000 bytes, so every row passes the cap.
        const QString whole = c.unit.repeated(10000);
        const QString cut = utf8Prefix(whole, maxDescriptionBytes);
        EXPECT_EQ(cut.size(), c.kept);
        EXPECT_TRUE(whole.startsWith(cut));
        EXPECT_LE(cut.toUtf8().size(), maxDescriptionBytes);
        EXPECT_FALSE(cut.back().isHighSurrogate());
    }
    EXPECT_EQ(utf8Prefix(u"short", maxDescriptionBytes), QStringLiteral("short"));
}

// Nesting that costs a document model seconds (100 KB of <ul><li>) or more than minutes
// (1 MB of <table><tr><td>) gives the text of the first 8 KiB.
TEST(DescriptionText, HostileNestingIsBounded)
{
    struct Case {
        const char* name;
        QString unit;
        QString word;
        QString between;  // what parts the words
        qsizetype bytes;
    } cases[] = {
        {"100 KB of nested lists", QStringLiteral("<ul><li>x"), QStringLiteral("x"), QStringLiteral(" "), 100 * 1024},
        {"1 MB of nested tables", QStringLiteral("<table><tr><td>cell"), QStringLiteral("cell"), QStringLiteral(" "), 1024 * 1024},
        {"1 MB of nested inline tags", QStringLiteral("<b><i><font size=7>y"), QStringLiteral("y"), QString(), 1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString hostile = QStringLiteral("<html><body>") + c.unit.repeated(c.bytes / c.unit.size());
        // Block tags leave breaks, which simplified() folds to single spaces; inline tags leave
        // nothing, so their words run together.
        const QString text = descriptionText(hostile).simplified();
        // 12 is the length of the two opening tags. For lists, 8180 / 9 gives 908 words, and the 8
        // characters left are tags without their x. A new row's cut must not fall inside its word.
        const qsizetype words = (maxDescriptionBytes - 12) / c.unit.size();
        EXPECT_EQ(text, QStringList(words, c.word).join(c.between));
    }
}
