// What a page may reach: files in its own folder, and nothing else. A server on
// 127.0.0.1 started here must see no connection at all, whatever the page tries.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "web/web_support.h"

namespace glimfen::testing {
namespace {

TEST(Network, APageReachesNoServerAndNoFileOutsideItsFolder)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            ++connections;
            s->close();
        }
    });
    // The server does count what reaches it.
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(spinUntil([&] { return connections == 1; }, 5000));
    }
    connections = 0;

    WebWindow w(fixture(QStringLiteral("reach/page/engine.html")));
    w.show(QStringLiteral("{\"port\":%1}").arg(server.serverPort()));
    QJsonObject seen;
    ASSERT_TRUE(spinUntil([&] {
        seen = QJsonDocument::fromJson(w.page() ? w.page()->title().toUtf8() : QByteArray()).object();
        return seen.value("done").toBool();
    }));
    spinFor(1000);
    seen = QJsonDocument::fromJson(w.page()->title().toUtf8()).object();

    EXPECT_EQ(connections, 0);
    EXPECT_EQ(seen.value("insideImage").toString(), "read") << "the page may read its own folder";
    for (const char* key : {"outsideImage", "outsideFetch", "outsideFrame", "fetch", "xhr", "httpImage", "ws"})
        EXPECT_NE(seen.value(key).toString(), "read") << key;
    EXPECT_FALSE(w.page()->title().contains("the secret"));
}

} // namespace
} // namespace glimfen::testing
