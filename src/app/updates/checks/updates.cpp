#include "app/updates/checks/updates.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QLabel>
#include <QPushButton>

#include "app/updates/checks/description_text.h"
#include "app/updates/desktop_notifier.h"
#include "app/updates/checks/update_state.h"
#include "base/foreign_text.h"
#include "settings/defaults_store.h"

namespace glimfen {

namespace {

using namespace std::chrono_literals;

constexpr qint64 maxFeedBytes = 1024 * 1024;
constexpr int maxRedirects = 5;
constexpr auto checkInterval = 24h;
// A scheduled check this close to its due time runs: the timer and the wall clock may
// disagree by a little.
constexpr auto dueSlack = 1min;
// The longest version text and description the window shows (and the notification).
constexpr qsizetype maxVersionChars = 64;
constexpr qsizetype maxDetailChars = 600;
// A reason a check failed may quote the server (its status phrase, an address).
constexpr qsizetype maxErrorChars = 300;
// The window's least width, in device-independent pixels.
constexpr int minWindowWidth = 340;

bool isLoopbackHost(const QUrl& url)
{
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// A feed may be fetched from https, or from plain http on this machine.
bool feedAllowed(const QUrl& url)
{
    return isHttps(url) || (url.isValid() && url.scheme() == QLatin1String("http") && isLoopbackHost(url));
}

// Redirects never leave https; loopback http may lead only to loopback http.
bool redirectAllowed(const QUrl& from, const QUrl& to)
{
    if (isHttps(to))
        return true;
    return from.scheme() == QLatin1String("http") && isLoopbackHost(from) && to.isValid() &&
           to.scheme() == QLatin1String("http") && isLoopbackHost(to);
}

QString shown(const QUrl& url)
{
    const QString s = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return s.size() > 120 ? s.left(119) + QChar(0x2026) : s;
}

// One line of at most `max` characters of a text from the feed or its server, without
// controls (a line break is a space, runs of spaces one).
QString elided(const QString& text, qsizetype max)
{
    return base::foreignText(base::foreignText(text, text.size()).simplified(), max);
}

QString seconds(std::chrono::milliseconds t)
{
    return QString::number(double(t.count()) / 1000.0, 'g', 3) + QStringLiteral(" s");
}

} // namespace

namespace updateTexts {
QString available(const QString& version, const QString& running)
{
    return QStringLiteral("Glimfen Desktop %1 is available (you have %2).").arg(version, running);
}
QString upToDate()
{
    return QStringLiteral("You're up to date.");
}
QString failed(const QString& reason)
{
    return QStringLiteral("Couldn't check for updates: %1.").arg(reason);
}
QString packageManager()
{
    return QStringLiteral("Updates for Glimfen Desktop come with your package manager.");
}
} // namespace updateTexts

Updates::Options Updates::defaultOptions()
{
    Options o;
    o.builtInFeed = builtInUpdateFeed();
    o.runningVersion = QString::fromLatin1(appVersion());
    o.statePath = UpdateState::defaultPath();
    o.now = [] { return QDateTime::currentDateTimeUtc(); };
    o.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return o;
}

Updates::Updates(DefaultsStore& store, UpdateNotifier* notifier, Options options, QObject* parent)
    : QObject(parent), m_store(store), m_notifier(notifier), m_options(std::move(options))
{
    const Options defaults = defaultOptions();
    if (!m_options.now)
        m_options.now = defaults.now;
    if (!m_options.openUrl)
        m_options.openUrl = defaults.openUrl;
    if (m_options.statePath.isEmpty())
        m_options.statePath = defaults.statePath;
    if (const auto v = Version::parse(m_options.runningVersion))
        m_running = *v;

    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("the server did not answer within ") + seconds(m_options.timeout)); });
    m_daily.setSingleShot(true);
    connect(&m_daily, &QTimer::timeout, this, &Updates::scheduledCheckDue);

    if (m_notifier) {
        m_notifier->onActivated = [this] {
            if (m_announced)
                showWindow(Result{Result::Kind::available, *m_announced, {}});
        };
    }
}

Updates::~Updates()
{
    if (m_notifier)
        m_notifier->onActivated = nullptr;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
    delete m_window;
}

Updates& Updates::shared()
{
    static DesktopNotifier* notifier = new DesktopNotifier(QDBusConnection::sessionBus());
    static Updates* updates =
        new Updates(DefaultsStore::shared(DefaultsStore::Domain::desktop), notifier, defaultOptions());
    return *updates;
}

QString Updates::feedAddress() const
{
    return updateFeedAddress(m_store, m_options.builtInFeed);
}

QMessageBox* Updates::window() const
{
    return m_window;
}

std::optional<QDateTime> Updates::nextCheck() const
{
    return m_nextCheck;
}

void Updates::checkForUpdates()
{
    if (feedAddress().isEmpty()) {
        showText(updateTexts::packageManager());
        return;
    }
    m_userWaiting = true;
    fetch();
}

void Updates::startUpdater()
{
    if (m_started)
        return;
    m_started = true;
    if (feedAddress().isEmpty()) {
        qCInfo(glimfenUpdates, "no update feed: updates come with the package manager");
        return;
    }
    scheduleNext();
}

// Starts reading the feed, unless a check runs already (its result serves both).
void Updates::fetch()
{
    if (m_reply)
        return;
    m_feedUrl = QUrl(feedAddress(), QUrl::StrictMode);
    if (!feedAllowed(m_feedUrl)) {
        deliver(Result{Result::Kind::failed, {},
                       QStringLiteral("the feed address is not an https address (%1)").arg(shown(m_feedUrl))});
        return;
    }
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(m_feedUrl);
    // Every redirect is looked at (redirected() below) before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("glimfen-desktop/%1").arg(QString::fromLatin1(appVersion())));
    m_body.clear();
    m_reply = m_network->get(request);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (redirectAllowed(m_feedUrl, target)) {
            m_body.clear();
            emit reply->redirectAllowed();
        }
        else
            fail(QStringLiteral("the feed redirects to an address that is not https (%1)").arg(shown(target)));
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxFeedBytes && m_reply == reply)
            fail(QStringLiteral("the feed is larger than 1 MiB"));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_body += reply->readAll();
        if (m_body.size() > maxFeedBytes)
            fail(QStringLiteral("the feed is larger than 1 MiB"));
    });
    connect(reply, &QNetworkReply::finished, this, &Updates::finishReply);
    m_deadline.start(m_options.timeout);
}

// Ends the running check with an error: the transfer stops at once.
void Updates::fail(const QString& reason)
{
    if (!m_reply)
        return;
    m_deadline.stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_body.clear();
    deliver(Result{Result::Kind::failed, {}, reason});
}

void Updates::finishReply()
{
    if (!m_reply)
        return;
    m_deadline.stop();
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    m_body += reply->readAll();
    const QByteArray body = std::exchange(m_body, {});

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Where a redirect that was not followed pointed (the network layer drops the target
    // of one it refuses, to a file: say).
    QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty())
        target = QUrl::fromEncoded(reply->rawHeader("Location"));
    target = reply->url().resolved(target);
    Result result;
    if (reply->error() == QNetworkReply::TooManyRedirectsError) {
        result.error = QStringLiteral("the feed redirects more than %1 times").arg(maxRedirects);
    } else if (status.isValid() && status.toInt() >= 300 && status.toInt() <= 399 && target != reply->url() &&
               !redirectAllowed(m_feedUrl, target)) {
        result.error = QStringLiteral("the feed redirects to an address that is not https (%1)").arg(shown(target));
    } else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        result.error = phrase.isEmpty() ? QStringLiteral("the server answered %1").arg(status.toInt())
                                        : QStringLiteral("the server answered %1 (%2)").arg(status.toInt()).arg(
                                              elided(phrase, 60));
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (body.size() > maxFeedBytes) {
        result.error = QStringLiteral("the feed is larger than 1 MiB");
    } else {
        const AppcastReading reading = readAppcast(body);
        if (!reading.error.isEmpty()) {
            result.error = reading.error;
        } else if (auto update = newestUpdate(reading.items, m_running)) {
            result.kind = Result::Kind::available;
            result.update = std::move(*update);
        } else {
            result.kind = Result::Kind::upToDate;
        }
    }
    deliver(result);
}

void Updates::deliver(const Result& result)
{
    if (std::exchange(m_userWaiting, false))
        showWindow(result);
    if (std::exchange(m_scheduledRunning, false))
        recordScheduled(result);
    emit checkFinished();
}

void Updates::showWindow(const Result& result)
{
    switch (result.kind) {
    case Result::Kind::available: {
        // The description may be HTML: it is shown as plain text, never as markup.
        const QString detail = elided(descriptionText(result.update.description), maxDetailChars);
        const QUrl link(result.update.link, QUrl::StrictMode);
        showText(updateTexts::available(elided(result.update.displayVersion(), maxVersionChars),
                                        m_options.runningVersion),
                 detail, link);
        break;
    }
    case Result::Kind::upToDate:
        showText(updateTexts::upToDate());
        break;
    case Result::Kind::failed:
        showText(updateTexts::failed(elided(result.error, maxErrorChars)), {}, {}, QMessageBox::Warning);
        break;
    }
}

// Replaces the window with one saying `text`. An update's window (with a `download` page)
// has the buttons "Open Download Page", enabled only when the page is an https address,
// and "Later"; the others have one OK button.
void Updates::showText(const QString& text, const QString& detail, const std::optional<QUrl>& download,
                       QMessageBox::Icon icon)
{
    delete m_window;
    auto* box = new QMessageBox(icon, QStringLiteral("Glimfen Desktop"), text);
    // Wide enough for the title: a message box sizes itself to its text, and "You're up to
    // date." alone leaves the title bar too short for "Glimfen Desktop".
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(minWindowWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    box->setObjectName(QStringLiteral("glimfen-updates"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        // The box makes the label of its informative text for rich text with links that
        // open: made with a text that is plainly not markup, it is set to plain text before
        // it gets the real one.
        box->setInformativeText(QStringLiteral(" "));
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
            label->setTextInteractionFlags(label->textInteractionFlags() &
                                           ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
            box->setInformativeText(detail);
        }
    }
    if (download) {
        const QUrl link = *download;
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        open->setEnabled(isHttps(link));
        connect(open, &QPushButton::clicked, this, [this, link] {
            if (isHttps(link))
                m_options.openUrl(link);
        });
    } else {
        box->addButton(QMessageBox::Ok);
    }
    m_window = box;
    box->show();
    box->raise();
    box->activateWindow();
}

// Sets the timer to the next due time: a day after the last check (a last check in the
// future, after the clock was set back, counts as now), or at once when none was made.
void Updates::scheduleNext()
{
    const QDateTime now = m_options.now();
    const UpdateState state = UpdateState::load(m_options.statePath);
    QDateTime due = now;
    if (state.lastCheck)
        due = std::min(*state.lastCheck, now).addDuration(checkInterval);
    m_nextCheck = due;
    m_daily.start(std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(due))));
}

void Updates::scheduledCheckDue()
{
    m_nextCheck.reset();
    if (feedAddress().isEmpty()) {
        qCInfo(glimfenUpdates, "the update feed was removed: scheduled checks stop");
        return;
    }
    // Another instance (another display) may have checked in the meantime.
    const QDateTime now = m_options.now();
    const UpdateState state = UpdateState::load(m_options.statePath);
    if (state.lastCheck && std::min(*state.lastCheck, now).addDuration(checkInterval) > now.addDuration(dueSlack)) {
        scheduleNext();
        return;
    }
    m_scheduledRunning = true;
    fetch();
}

void Updates::recordScheduled(const Result& result)
{
    UpdateState state = UpdateState::load(m_options.statePath);
    state.lastCheck = m_options.now();
    if (result.kind == Result::Kind::failed) {
        qCInfo(glimfenUpdates, "scheduled update check failed: %s", qPrintable(elided(result.error, maxErrorChars)));
    } else if (result.kind == Result::Kind::available) {
        const auto announced = Version::parse(state.lastAnnounced);
        const auto found = Version::parse(result.update.version);
        if (found && (!announced || *found > *announced)) {
            m_announced = result.update;
            state.lastAnnounced = result.update.version;
            if (m_notifier)
                m_notifier->announce(
                    QStringLiteral("Glimfen Desktop %1 is available")
                        .arg(elided(result.update.displayVersion(), maxVersionChars)),
                    QStringLiteral("You have %1.").arg(m_options.runningVersion));
        }
    }
    state.save(m_options.statePath);
    if (m_started)
        scheduleNext();
}

} // namespace glimfen
