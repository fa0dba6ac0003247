// The feed reader and the version order, without a network.

#include <gtest/gtest.h>

#include "app/updates/checks/appcast.h"
#include "updates_fixture.h"

namespace glimfen::test {
namespace {

// Each row is parsed, then checked with both operators. Missing components count as zero and
// leading zeros do not matter, so "1.2", "1.2.0" and "01.02" are all the same version.
TEST(Version, ComparesAsDottedNumbers)
{
    struct Row {
        const char* a;
        const char* b;
        int order;  // sign of a <=> b
    };
    for (const Row& r : {
             Row{"1.10", "1.9", 1},
             Row{"1.9", "1.10", -1},
             Row{"2", "1.99.99", 1},
             Row{"1.2", "1.2.0", 0},
             Row{"1.2.0.0", "1.2", 0},
             Row{"01.02", "1.2", 0},
             Row{"1.2.1", "1.2", 1},
             Row{"0.0.1", "0", 1},
             Row{" 1.5 ", "1.5", 0},
             // Components longer than any integer type still compare as numbers.
             Row{"1.100000000000000000000000", "1.99999999999999999999999", 1},
             Row{"1.000000000000000000000009", "1.9", 0},
         }) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        const auto a = Version::parse(QString::fromLatin1(r.a));
        const auto b = Version::parse(QString::fromLatin1(r.b));
        // Has to be an ASSERT: the lines below dereference both values, and this leaves the test
        // when either is empty.
        ASSERT_TRUE(a && b);
        const auto c = *a <=> *b;
        // The result of <=> is not an int, so it is mapped to -1, 0 or 1 first. "1.10" against
        // "1.9" gives 1, since 10 is above 9 as a number though not as text.
        EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, r.order);
        // Equality is checked on its own so that it cannot drift from the order: "1.2" and "1.2.0"
        // must be equal by both.
        EXPECT_EQ(*a == *b, r.order == 0);
    }
    // The text form is normalised: the leading zero and the trailing zero component go, but the
    // zero within 10 stays.
    EXPECT_EQ(Version::parse(u"01.10.0")->toString(), "1.10");
}

TEST(Version, RefusesWhatIsNotDottedNumbers)
{
    // Spaces around a version are accepted above, but not alone or inside one. The full-width
    // digit is a digit to Unicode, so it pins the parser to ASCII; it needs fromUtf8 to arrive as
    // one character.
    for (const char* text : {"", " ", "1..2", ".1", "1.", "1.2-beta", "v1.2", "1.2b", "1,2", "+1", "-1", "1 .2",
                             "1.2.\xef\xbc\x93" /* a full-width digit */})
        EXPECT_FALSE(Version::parse(QString::fromUtf8(text))) << text;
}

// A document type declaration is refused whatever it holds, before any entity in it is
// expanded or any outside file is read.
TEST(Appcast, RefusesAnyDocumentTypeDeclaration)
{
    // The item refers to the entity x and has a proper version, so it would count if the
    // declaration were let through.
    const QByteArray item = "<rss version=\"2.0\" xmlns:s=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                            "<channel><item><title>&x;</title><enclosure s:version=\"9\"/></item></channel></rss>";
    for (const QByteArray& dtd : {
             QByteArray("<!DOCTYPE rss [<!ENTITY x \"harmless\">]>"),
             QByteArray("<!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"),
             QByteArray("<!DOCTYPE rss SYSTEM \"http://127.0.0.1:9/rss.dtd\">"),
             QByteArray("<!DOCTYPE rss [<!ENTITY y \"yyyyyyyyyy\"><!ENTITY x \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\">]>"),
         }) {
        const AppcastReading r = readAppcast("<?xml version=\"1.0\"?>" + dtd + item);
        // The exact message matters: an error about the entity itself would mean that reading had
        // gone past the declaration.
        EXPECT_EQ(r.error, "the feed has a document type declaration") << dtd.constData();
        EXPECT_TRUE(r.items.empty());
    }
}

// The appcast attributes are found by namespace, not by prefix; the item's own fields are
// read from RSS's plain elements only.
TEST(Appcast, ReadsItemsByNamespace)
{
    const AppcastReading r = readAppcast(
        "<rss version=\"2.0\" xmlns:up=\"http://www.andymatuschak.org/xml-namespaces/sparkle\""
        " xmlns:other=\"urn:other\"><channel>"
        "<item><link> https://glimfen.example/a </link><description>&lt;p&gt;A&lt;/p&gt;</description>"
        "<enclosure url=\"https://glimfen.example/a.tgz\" up:version=\"2.0\" up:shortVersionString=\"2.0 A\"/></item>"
        "<item><enclosure other:version=\"9.0\" version=\"9.0\"/><link>https://glimfen.example/b</link></item>"
        "<item><other:version>8.0</other:version></item>"
        "<item><up:version>1.5</up:version><enclosure up:version=\"1.6\"/></item>"
        "</channel><item><version>7.0</version></item></rss>");
    ASSERT_EQ(r.error, "");
    // Of five items two remain. The second and third have no version in the appcast namespace, and
    // the last stands outside the channel.
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].version, "2.0");
    EXPECT_EQ(r.items[0].shortVersion, "2.0 A");
    EXPECT_EQ(r.items[0].link, "https://glimfen.example/a");
    EXPECT_EQ(r.items[0].description, "<p>A</p>");
    EXPECT_EQ(r.items[1].version, "1.6") << "the enclosure's attribute goes before the element";
    EXPECT_EQ(newestUpdate(r.items, *Version::parse(u"1.0"))->version, "2.0");
    // A version equal to the running one is not an update, so nothing is returned.
    EXPECT_FALSE(newestUpdate(r.items, *Version::parse(u"2.0")));
}

TEST(Appcast, BrokenDocumentsGiveAnErrorAndNoItems)
{
    // Being well-formed is not enough: "<feed/>" parses but has the wrong root. A second root
    // after a complete feed spoils the whole document.
    for (const char* text : {"", "   ", "<rss><channel><item><enclosure/></item>",
                             "<rss version=\"2.0\"><channel></channel></rss><rss/>", "<feed/>", "\xff\xfe<rss/>"}) {
        const AppcastReading r = readAppcast(text);
        EXPECT_FALSE(r.error.isEmpty()) << text;
        EXPECT_TRUE(r.items.empty()) << text;
    }
}

} // namespace
} // namespace glimfen::test
