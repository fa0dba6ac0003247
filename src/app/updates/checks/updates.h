#pragma once
// Update checks. On Linux the package manager installs updates: the program only tells
// the user that a newer version exists and where to read about it. It never downloads or
// runs anything.
//
// The feed is an appcast (appcast.h) at an address chosen when the program is built (the
// CMake cache entry GLIMFEN_UPDATE_FEED, empty by default) or stored under "updateFeed"
// in the desktop settings, which wins, an empty text included (that turns checks off;
// update_feed.h). The store is read at every check. Without a feed address nothing here
// touches the network. The program opens this part as a library of its own when it first
// checks (updates_library.h).
//
// Safety: the feed is fetched over https only (plain http only from a loopback address,
// which the tests use); a redirect may lead only to https (or, from loopback http, to
// loopback http); the body is capped at 1 MiB and a check gives up after a time-out.
// Everything is asynchronous: no call here waits for the network or the notification
// service. A result is only ever shown; its link opens in the browser only when it is an
// https address.
//
// Two ways in:
// - checkForUpdates(): the user asked. A small window titled "Glimfen Desktop" says what
//   was found, or why nothing could be.
// - startUpdater(): scheduled checks, with a feed address only: at most one a day, the
//   last check and the newest version announced kept in UpdateState. A newer version is
//   announced once, through the UpdateNotifier; activating the announcement opens the
//   window of checkForUpdates() for it. A failed scheduled check is one log line under
//   the category glimfen.updates and shows nothing. A single-shot timer set to the next
//   due time is the only wake-up.
//
// Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/updates/checks/appcast.h"
#include "app/updates/update_feed.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace glimfen {

class DefaultsStore;

// Where the scheduled checks announce a newer version: the desktop's notifications
// (desktop_notifier.h). A notifier that cannot reach a notification service drops the
// announcement quietly; onActivated is then never called.
class UpdateNotifier {
public:
    virtual ~UpdateNotifier() = default;
    // Shows one announcement; a later one replaces it.
    virtual void announce(const QString& summary, const QString& body) = 0;
    // The user activated the last announcement. Called on the main thread.
    std::function<void()> onActivated;
};

// The window's texts.
namespace updateTexts {
QString available(const QString& version, const QString& running);
QString upToDate();
QString failed(const QString& reason);
QString packageManager();
} // namespace updateTexts

class Updates : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The build's feed address; the store's "updateFeed" wins over it.
        QString builtInFeed;
        QString runningVersion;
        // The state file of the scheduled checks.
        QString statePath;
        // A check that has not finished by then fails.
        std::chrono::milliseconds timeout{std::chrono::seconds(30)};
        // The wall clock (UTC).
        std::function<QDateTime()> now;
        // Opens an https address in the browser.
        std::function<bool(const QUrl&)> openUrl;
    };
    // The options the program runs with: GLIMFEN_UPDATE_FEED, appVersion(),
    // UpdateState::defaultPath(), the system clock, QDesktopServices.
    static Options defaultOptions();

    // `store` (the desktop domain) and `notifier` must outlive this object; the notifier may
    // be null (then nothing is announced).
    Updates(DefaultsStore& store, UpdateNotifier* notifier, Options options, QObject* parent = nullptr);
    ~Updates() override;

    // The program's instance, over the shared desktop store and the desktop notifications,
    // created on first use (a QApplication must exist).
    static Updates& shared();

    // The feed address now: the store's "updateFeed" text when there is one, else the
    // build's.
    QString feedAddress() const;

    // A check the user asked for; the result shows in the window. While a check runs,
    // asking again starts no second one: the window shows when it finishes.
    void checkForUpdates();
    // Starts the scheduled checks (once; later calls do nothing).
    void startUpdater();

    // The window, while it is open (its object name is "glimfen-updates").
    QMessageBox* window() const;
    // When the next scheduled check is due; absent while none is scheduled.
    std::optional<QDateTime> nextCheck() const;

signals:
    // A check finished and its result was handled (shown, announced, logged, stored).
    void checkFinished();

private:
    struct Result {
        enum class Kind { available, upToDate, failed } kind = Kind::failed;
        AppcastItem update;
        QString error;
    };

    void fetch();
    void fail(const QString& reason);
    void finishReply();
    void deliver(const Result& result);
    void showWindow(const Result& result);
    void showText(const QString& text, const QString& detail = {}, const std::optional<QUrl>& download = {},
                  QMessageBox::Icon icon = QMessageBox::Information);
    void scheduleNext();
    void scheduledCheckDue();
    void recordScheduled(const Result& result);

    DefaultsStore& m_store;
    UpdateNotifier* m_notifier;
    Options m_options;
    Version m_running;

    std::unique_ptr<QNetworkAccessManager> m_network;  // made for the first check
    QPointer<QNetworkReply> m_reply;
    QUrl m_feedUrl;           // of the running check
    QByteArray m_body;
    QTimer m_deadline;
    bool m_userWaiting = false;       // the running check should end in the window
    bool m_scheduledRunning = false;  // the running check is a scheduled one

    bool m_started = false;
    QTimer m_daily;
    std::optional<QDateTime> m_nextCheck;
    std::optional<AppcastItem> m_announced;  // what the last announcement was about

    QPointer<QMessageBox> m_window;
};

} // namespace glimfen
