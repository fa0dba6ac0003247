/*
 * Serves update feeds to a client in the same process. A test registers routes, hands out url()
 * and then turns the event loop, without which nothing is accepted or answered. Each connection
 * collects bytes until its request header is complete, is logged, gets the response routed at that
 * moment, and is closed once that is written, unless the response is silent or endless. appcast()
 * builds feed bodies to put in a route.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for the update tests: it answers each path with a
// canned response and counts what it was asked. It runs on the test's own event loop and
// stops when it is destroyed.

#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include "support/event_loop.h"

namespace glimfen::test {

struct Response {
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // The request is still logged and the connection stays open, so the client has to give up by
    // itself.
    bool silent = false;          // read the request, never answer
    bool contentLength = true;    // send Content-Length (else the body ends with the connection)
    // Content-Length still states the size of body alone unless contentLength is turned off too.
    bool endless = false;         // after the body, keep sending spaces until the client goes
};

class FeedServer {
public:
    FeedServer()
    {
        // Port 0 lets the system pick a free port, so servers running side by side do not collide.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so take them until none is
            // left.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            }
        });
    }

    // The key is the request target as sent, query included; a second call for the same path
    // replaces the first.
    void route(const QByteArray& path, Response r) { m_routes[path] = std::move(r); }
    QUrl url(const QByteArray& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path)));
    }
    int connections() const { return m_connections; }
    const std::vector<QByteArray>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* s)
    {
        QByteArray& in = m_pending[s];
        in += s->readAll();
        // A header may arrive in pieces; wait for the blank line that ends it.
        if (!in.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> line = in.left(in.indexOf("\r\n")).split(' ');
        const QByteArray path = line.value(1);
        m_requests.push_back(path);
        // This ends the buffer that in refers to, so path is taken out first.
        m_pending.erase(s);
        // One answer per connection: whatever the client sends later is not read as a new request.
        QObject::disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr);
        const auto it = m_routes.find(path);
        const Response r = it != m_routes.end() ? it->second : Response{404, "not here", {}};
        if (r.silent)
            return;
        QByteArray out = "HTTP/1.0 " + QByteArray::number(r.status) + " " + phrase(r.status) + "\r\n";
        for (const auto& [name, value] : r.headers)
            out += name + ": " + value + "\r\n";
        if (r.contentLength)
            out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n" + r.body;
        s->write(out);
        // The status line is always written, so this signal comes even for an empty body.
        QObject::connect(s, &QTcpSocket::bytesWritten, s, [s, endless = r.endless] {
            // Refilling below 64 KiB keeps less than 128 KiB queued however slowly the client
            // reads.
            if (endless && s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 65536)
                s->write(QByteArray(65536, ' '));
            else if (!endless && s->bytesToWrite() == 0)
                s->disconnectFromHost();
        });
    }

    static QByteArray phrase(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
        }
    }

    QTcpServer m_server;
    std::map<QByteArray, Response> m_routes;
    std::map<QTcpSocket*, QByteArray> m_pending;
    std::vector<QByteArray> m_requests;
    int m_connections = 0;
};

using testing::spinFor;
using testing::spinUntil;

// An appcast with one item per (version, short version) pair.
inline QByteArray appcast(const std::vector<std::pair<QByteArray, QByteArray>>& items,
                          const QByteArray& link = "https://glimfen.example/download")
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
                     "<channel><title>Glimfen Desktop</title>\n";
    for (const auto& [version, shortVersion] : items) {
        // Values go in unescaped, so callers pass text that is already valid XML.
        xml += "<item><title>Version " + version + "</title><link>" + link + "</link>"
               "<description><![CDATA[<p>What is <b>new</b>.</p>]]></description>"
               "<enclosure url=\"https://glimfen.example/glimfen.tar.gz\" sparkle:version=\"" + version + "\"";
        // An empty short version leaves the attribute out instead of writing it empty.
        if (!shortVersion.isEmpty())
            xml += " sparkle:shortVersionString=\"" + shortVersion + "\"";
        xml += " length=\"1\" type=\"application/octet-stream\"/></item>\n";
    }
    return xml + "</channel></rss>\n";
}

} // namespace glimfen::test
