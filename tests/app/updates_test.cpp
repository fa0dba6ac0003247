// A check the user asks for, against feeds served from 127.0.0.1: the window says what
// was found or why nothing could be, and nothing else happens (no announcement, no
// browser, no request beyond the feed's).

#include <QPushButton>

#include "updates_fixture.h"

namespace glimfen::test {
namespace {

class UpdateChecks : public UpdatesFixture {};

const QByteArray entityBomb =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE rss [\n"
    " <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
    " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
    " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
    " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
    " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
    " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
    "]>\n"
    "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
    "<item><title>&f;</title><enclosure sparkle:version=\"3.0\" url=\"https://x.example/a\"/></item>"
    "</channel></rss>\n";

const QByteArray versionElements =
    "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
    "<item><sparkle:version>2.0</sparkle:version><sparkle:shortVersionString>2.0 Winter</sparkle:shortVersionString>"
    "<link>https://glimfen.example/2.0</link></item>"
    "<item><version>1.11</version></item>"
    "</channel></rss>";

Response feed(const QByteArray& body) { return Response{200, body, {{"Content-Type", "application/rss+xml"}}}; }
Response redirect(const QByteArray& to) { return Response{302, {}, {{"Location", to}}}; }

struct Case {
    const char* name;
    QString running;
    std::vector<std::pair<QByteArray, Response>> routes;
    QString feed;       // a path on the server ("/feed.xml") or a whole address
    QString text;       // the window's text: exactly, or with `contains` its start
    QString contains;   // when set, the text starts with `text` and holds this
    int requests = 1;   // requests the server sees
    int timeoutMs = 5000;
    bool update = false;
};

std::vector<Case> cases()
{
    const QByteArray big(2 * 1024 * 1024, ' ');
    return {
        {"newer", "1.9", {{"/feed.xml", feed(appcast({{"2.0", ""}}))}}, "/feed.xml",
         "Glimfen Desktop 2.0 is available (you have 1.9).", {}, 1, 5000, true},
        {"equal", "1.9", {{"/feed.xml", feed(appcast({{"1.9", ""}, {"1.9.0", ""}}))}}, "/feed.xml",
         "You're up to date."},
        {"older", "1.9", {{"/feed.xml", feed(appcast({{"1.8", ""}, {"1.0", ""}}))}}, "/feed.xml",
         "You're up to date."},
        {"out of order, short version shown", "1.9",
         {{"/feed.xml", feed(appcast({{"1.10", ""}, {"2.1", "2.1 Autumn"}, {"2.0", ""}}))}}, "/feed.xml",
         "Glimfen Desktop 2.1 Autumn is available (you have 1.9).", {}, 1, 5000, true},
        {"1.10 is newer than 1.9", "1.9", {{"/feed.xml", feed(appcast({{"1.10", ""}}))}}, "/feed.xml",
         "Glimfen Desktop 1.10 is available (you have 1.9).", {}, 1, 5000, true},
        {"1.9 is older than 1.10", "1.10", {{"/feed.xml", feed(appcast({{"1.9", ""}, {"1.10", ""}}))}},
         "/feed.xml", "You're up to date."},
        {"versions that do not parse are skipped", "1.9",
         {{"/feed.xml", feed(appcast({{"3.0-beta", ""}, {"banana", ""}, {"", ""}, {"1.9.1", ""}}))}},
         "/feed.xml", "Glimfen Desktop 1.9.1 is available (you have 1.9).", {}, 1, 5000, true},
        {"version elements", "1.9", {{"/feed.xml", feed(versionElements)}}, "/feed.xml",
         "Glimfen Desktop 2.0 Winter is available (you have 1.9).", {}, 1, 5000, true},
        {"malformed XML", "1.9", {{"/feed.xml", feed("<rss version=\"2.0\"><channel><item></channel></rss>")}},
         "/feed.xml", "Couldn't check for updates: the feed is not valid XML (line 1: ", "."},
        {"not RSS", "1.9", {{"/feed.xml", feed("<html><body>moved</body></html>")}}, "/feed.xml",
         "Couldn't check for updates: the feed is not an RSS document."},
        {"entity-expansion bomb", "1.9", {{"/feed.xml", feed(entityBomb)}}, "/feed.xml",
         "Couldn't check for updates: the feed has a document type declaration."},
        {"oversized body, announced", "1.9", {{"/feed.xml", feed(big)}}, "/feed.xml",
         "Couldn't check for updates: the feed is larger than 1 MiB."},
        {"oversized body, streamed without end", "1.9",
         {{"/feed.xml", Response{200, "<rss version=\"2.0\">", {}, false, false, true}}}, "/feed.xml",
         "Couldn't check for updates: the feed is larger than 1 MiB."},
        {"404", "1.9", {}, "/feed.xml", "Couldn't check for updates: the server answered 404 (Not Found)."},
        {"redirect to a file: address", "1.9", {{"/feed.xml", redirect("file:///etc/passwd")}}, "/feed.xml",
         "Couldn't check for updates: the feed redirects to an address that is not https (file:///etc/passwd)."},
        {"redirect to plain http elsewhere", "1.9", {{"/feed.xml", redirect("http://glimfen.example/feed.xml")}},
         "/feed.xml",
         "Couldn't check for updates: the feed redirects to an address that is not https "
         "(http://glimfen.example/feed.xml)."},
        {"redirect within loopback", "1.9",
         {{"/feed.xml", redirect("/moved.xml")}, {"/moved.xml", feed(appcast({{"2.0", ""}}))}}, "/feed.xml",
         "Glimfen Desktop 2.0 is available (you have 1.9).", {}, 2, 5000, true},
        {"server never answers", "1.9", {{"/feed.xml", Response{200, {}, {}, true}}}, "/feed.xml",
         "Couldn't check for updates: the server did not answer within 0.3 s.", {}, 1, 300},
        {"plain http feed address", "1.9", {}, "http://glimfen.example/feed.xml",
         "Couldn't check for updates: the feed address is not an https address (http://glimfen.example/feed.xml).",
         {}, 0},
    };
}

TEST_F(UpdateChecks, CheckOnRequestShowsWhatTheFeedSays)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        FeedServer local;
        for (const auto& [path, response] : c.routes)
            local.route(path, response);
        setFeed(c.feed.startsWith('/') ? local.url(c.feed.toLatin1()).toString() : c.feed);
        auto updates = make(c.running, c.timeoutMs);
        const int before = finished;
        check(*updates);
        ASSERT_EQ(finished, before + 1) << "the check did not finish";
        spinFor(100);  // room for anything that should not happen

        const QString text = windowText(*updates);
        if (c.contains.isEmpty()) {
            EXPECT_EQ(text, c.text);
        } else {
            EXPECT_TRUE(text.startsWith(c.text) && text.contains(c.contains) && text.endsWith('.')) << qPrintable(text);
        }
        ASSERT_NE(updates->window(), nullptr);
        EXPECT_EQ(updates->window()->windowTitle(), "Glimfen Desktop");
        EXPECT_EQ(updates->window()->objectName(), "glimfen-updates");
        EXPECT_TRUE(updates->window()->isVisible());
        if (c.update)
            EXPECT_EQ(buttons(*updates), (QStringList{"Open Download Page", "Later"}));
        else
            EXPECT_EQ(buttons(*updates), QStringList{"OK"});
        EXPECT_EQ(int(local.requests().size()), c.requests);
        EXPECT_EQ(finished, before + 1);
        EXPECT_TRUE(notifier.shown.empty());
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(QFile::exists(statePath())) << "a check on request keeps no state";
        EXPECT_FALSE(updates->nextCheck());
    }
}

// Only an https download page opens, and only when the user asks for it.
TEST_F(UpdateChecks, DownloadPageOpensOnlyWhenHttps)
{
    struct Row {
        QByteArray link;
        bool opens;
    };
    for (const Row& row : {Row{"https://glimfen.example/download", true}, Row{"http://glimfen.example/download", false},
                           Row{"file:///etc/passwd", false}, Row{"", false}}) {
        SCOPED_TRACE(row.link.constData());
        opened.clear();
        server.route("/feed.xml", feed(appcast({{"2.0", ""}}, row.link)));
        setFeed(server.url("/feed.xml").toString());
        auto updates = make();
        check(*updates);
        ASSERT_NE(updates->window(), nullptr);
        auto* open = qobject_cast<QPushButton*>(updates->window()->buttons().value(0));
        ASSERT_TRUE(open && open->text() == "Open Download Page");
        EXPECT_TRUE(opened.empty()) << "nothing opens before the user asks";
        EXPECT_EQ(open->isEnabled(), row.opens);
        open->click();
        spinFor(50);
        EXPECT_EQ(opened, row.opens ? std::vector<QUrl>{QUrl(row.link)} : std::vector<QUrl>{});
        EXPECT_EQ(updates->window(), row.opens ? nullptr : updates->window());
    }
}

// Without a feed address nothing touches the network: the window says that updates come
// with the package manager, and the scheduled checks never start.
TEST_F(UpdateChecks, WithoutAFeedNoConnectionIsMade)
{
    server.route("/feed.xml", feed(appcast({{"2.0", ""}})));
    struct Row {
        const char* name;
        QString builtIn;
        std::optional<QString> stored;
    };
    for (const Row& row : {Row{"no address anywhere", "", std::nullopt},
                           Row{"an empty stored address wins over the build's", server.url("/feed.xml").toString(), ""},
                           Row{"blank stored address", "", "  "}}) {
        SCOPED_TRACE(row.name);
        builtInFeed = row.builtIn;
        if (row.stored)
            setFeed(*row.stored);
        else
            store.remove("updateFeed");
        auto updates = make();
        updates->checkForUpdates();
        EXPECT_EQ(windowText(*updates), "Updates for Glimfen Desktop come with your package manager.");
        EXPECT_EQ(buttons(*updates), QStringList{"OK"});
        updates->startUpdater();
        EXPECT_FALSE(updates->nextCheck());
        spinFor(200);
        EXPECT_EQ(server.connections(), 0);
        EXPECT_TRUE(notifier.shown.empty());
        EXPECT_FALSE(QFile::exists(statePath()));
    }
}

// The stored address wins over the build's; the build's serves when nothing is stored.
TEST_F(UpdateChecks, StoredFeedAddressWins)
{
    server.route("/build.xml", feed(appcast({{"2.0", ""}})));
    server.route("/stored.xml", feed(appcast({{"3.0", ""}})));
    builtInFeed = server.url("/build.xml").toString();
    auto updates = make();
    check(*updates);
    EXPECT_EQ(windowText(*updates), "Glimfen Desktop 2.0 is available (you have 1.9).");
    setFeed(server.url("/stored.xml").toString());
    check(*updates);
    EXPECT_EQ(windowText(*updates), "Glimfen Desktop 3.0 is available (you have 1.9).");
    EXPECT_EQ(server.requests(), (std::vector<QByteArray>{"/build.xml", "/stored.xml"}));
}

// Asking again while a check runs starts no second request; the one window shows its end.
TEST_F(UpdateChecks, OneCheckAtATime)
{
    server.route("/feed.xml", Response{200, {}, {}, true});
    setFeed(server.url("/feed.xml").toString());
    auto updates = make("1.9", 400);
    updates->checkForUpdates();
    updates->checkForUpdates();
    spinUntil([&] { return finished > 0; });
    spinFor(100);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(windowText(*updates), "Couldn't check for updates: the server did not answer within 0.4 s.");
}

} // namespace
} // namespace glimfen::test
