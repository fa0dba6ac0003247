// A check the user asks for, against feeds served from 127.0.0.1: the window says what
// was found or why nothing could be, and nothing else happens (no announcement, no
// browser, no request beyond the feed's).

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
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
    spinUntil([&] { return finished > 0; }, 5000);
    spinFor(100);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(windowText(*updates), "Couldn't check for updates: the server did not answer within 0.4 s.");
}

} // namespace
} // namespace glimfen::test

namespace glimfen::test {
namespace {

// Watches a FIFO from another thread while the GUI thread works: whoever opens it for
// reading is found out (a writer can then open it without blocking), counted, and let go
// (the writer closes at once, so the reader sees the end of the file instead of hanging).
// The GUI thread must also come back: the window of a description that hangs it, or makes
// it read an endless file, is never shown, and the watchdog ends the program with a
// message instead of letting it hang or eat the machine's memory.
class FifoWatch {
public:
    explicit FifoWatch(std::string path) : m_path(std::move(path))
    {
        if (::mkfifo(m_path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO");
        m_thread = std::thread([this] { watch(); });
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
        ::unlink(m_path.c_str());
    }
    // The GUI thread is expected back within `ms` from now.
    void expectBackWithin(int ms) { m_deadline = steadyMs() + ms; }
    void back() { m_deadline = 0; }
    int opened() const { return m_opened; }

private:
    static long long steadyMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static long residentMiB()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6)) / 1024;
        return 0;
    }
    void watch()
    {
        while (!m_stop) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++m_opened;
                ::close(fd);
            }
            const long long deadline = m_deadline;
            if ((deadline != 0 && steadyMs() > deadline) || residentMiB() > 1024) {
                std::fprintf(stderr, "FAILED: the GUI thread did not come back with the update window "
                                     "(it hangs, or reads an endless file: %ld MiB resident)\n",
                             residentMiB());
                std::_Exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_deadline{0};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

// The description is input from the network: the window shows its text and nothing it
// names is loaded (style sheets, images: a FIFO would hang the GUI thread, /dev/zero fill
// its memory), and no part of it becomes a link, however it is encoded.
TEST_F(UpdateChecks, DescriptionIsShownAsTextAndLoadsNothing)
{
    const std::string fifo = (dir.path() + "/fifo").toStdString();
    FifoWatch watch(fifo);
    const QString f = QString::fromStdString(fifo);
    struct Row {
        const char* name;
        QString description; // as the item's text (escaped into the XML)
        QString shown;       // the window's informative text
    };
    const std::vector<Row> rows = {
        {"plain text with < and &", "Faster start < 1 s & fewer wake-ups; a&b <3",
         "Faster start < 1 s & fewer wake-ups; a&b <3"},
        {"HTML: its text", "<p>What is <b>new</b>: more &amp; better.</p>", "What is new: more & better."},
        {"style sheet link to /dev/zero", "<b>Notes</b><link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">",
         "Notes"},
        {"style sheet link to a FIFO", "<b>Notes</b><link rel=\"stylesheet\" type=\"text/css\" href=\"" + f + "\">",
         "Notes"},
        {"@import of a FIFO", "<style>@import url(\"" + f + "\");</style>Notes", "Notes"},
        {"@import of /dev/zero", "<style>@import \"file:///dev/zero\";</style>Notes", "Notes"},
        {"image from a FIFO", "<img src=\"" + f + "\">Notes", "Notes"},
        {"link to a local file", "<a href=\"file:///etc/passwd\">release notes</a>", "release notes"},
        // Text that comes out of the HTML as markup is still only text.
        {"escaped link to a local file", "&lt;a href=\"file:///etc/passwd\"&gt;notes&lt;/a&gt;",
         "<a href=\"file:///etc/passwd\">notes</a>"},
        {"escaped image from a FIFO", "&lt;img src=\"" + f + "\"&gt;", "<img src=\"" + f + "\">"},
        {"escaped style sheet link to /dev/zero",
         "&lt;link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\"&gt;&lt;b&gt;x&lt;/b&gt;",
         "<link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\"><b>x</b>"},
        // Nesting that kept a document model busy for minutes on the GUI thread: the text of
        // the first 8 KiB, 600 characters of it shown.
        {"200 KB of nested tables", QStringLiteral("<table><tr><td>x").repeated(200 * 1024 / 16),
         QStringList(299, QStringLiteral("x")).join(u' ') + QChar(0x2026)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray item = "<item><title>Version 2.0</title><link>https://glimfen.example/download</link>"
                                "<description>" + row.description.toHtmlEscaped().toUtf8() + "</description>"
                                "<enclosure url=\"https://glimfen.example/a.tar.gz\" sparkle:version=\"2.0\"/></item>";
        server.route("/feed.xml", feed("<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/"
                                       "xml-namespaces/sparkle\"><channel>" + item + "</channel></rss>"));
        setFeed(server.url("/feed.xml").toString());
        auto updates = make();
        const int before = finished;
        watch.expectBackWithin(5000);
        updates->checkForUpdates();
        spinUntil([&] { return finished > before; }, 5000);
        ASSERT_NE(updates->window(), nullptr);
        // Drawn once, as a person would see it (a label lays its text out, and loads what
        // rich text names, when it is shown).
        updates->window()->grab();
        watch.back();
        EXPECT_TRUE(updates->window()->isVisible());
        EXPECT_EQ(windowText(*updates), "Glimfen Desktop 2.0 is available (you have 1.9).");
        EXPECT_EQ(updates->window()->informativeText(), row.shown);
        auto* label = updates->window()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.shown);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        EXPECT_EQ(watch.opened(), 0) << "the FIFO was opened";
        EXPECT_TRUE(opened.empty());
    }
}

} // namespace
} // namespace glimfen::test
