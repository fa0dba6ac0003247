#pragma once
// What the update tests share: a settings store and a state file in a scratch folder, a
// local feed server, a clock the test sets, a notifier and a browser that only record.

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QDateTime>
#include <QTimeZone>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "feed_server.h"
#include "app/updates/checks/update_state.h"
#include "app/updates/checks/updates.h"
#include "settings/defaults_store.h"

// Readable test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace glimfen::test {

class RecordingNotifier : public UpdateNotifier {
public:
    void announce(const QString& summary, const QString& body) override { shown.push_back({summary, body}); }
    std::vector<std::pair<QString, QString>> shown;
};

class UpdatesFixture : public ::testing::Test {
protected:
    UpdatesFixture() : store((dir.path() + "/config/desktop.json").toStdString()) {}

    std::unique_ptr<Updates> make(const QString& running = QStringLiteral("1.9"), int timeoutMs = 5000)
    {
        Updates::Options o;
        o.runningVersion = running;
        o.builtInFeed = builtInFeed;
        o.statePath = statePath();
        o.timeout = std::chrono::milliseconds(timeoutMs);
        o.now = [this] { return clock; };
        o.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        auto u = std::make_unique<Updates>(store, &notifier, o);
        QObject::connect(u.get(), &Updates::checkFinished, [this] { ++finished; });
        return u;
    }

    void setFeed(const QString& address) { store.setText("updateFeed", address.toStdString()); }
    QString statePath() const { return dir.path() + "/state/glimfen-desktop/updates.json"; }

    static QString windowText(const Updates& u) { return u.window() ? u.window()->text() : QString(); }
    static QStringList buttons(const Updates& u)
    {
        QStringList names;
        if (u.window())
            for (QAbstractButton* b : u.window()->buttons())
                names << b->text();
        return names;
    }

    // A check the user asked for, run to its end.
    void check(Updates& u)
    {
        const int before = finished;
        u.checkForUpdates();
        spinUntil([&] { return finished > before; }, 10000);
    }

    QTemporaryDir dir;
    DefaultsStore store;
    FeedServer server;
    RecordingNotifier notifier;
    std::vector<QUrl> opened;
    QString builtInFeed;
    QDateTime clock = QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc());
    int finished = 0;
};

} // namespace glimfen::test
