/*
 * Shows a local web page in a black child window of the host's window and passes its load results
 * and process loss on to callbacks. Pages in one folder share a profile, whose interceptor blocks
 * requests for anything but files below that folder. The QML component is shared by every page,
 * while each page has its own window and view. Signals declared in the QML text reach the slots
 * here by name. If the file or the view is missing, the window stays black and the failure is
 * reported from the event loop.
 */
#include "desktop/web/engine_page.h"

#include <filesystem>
#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include "base/foreign_text.h"
#include "base/resource_path.h"
#include "view/view_surface.h"

// Information messages are off by default, so blocked addresses and lesser console lines appear
// only when a logging rule enables them.
Q_LOGGING_CATEGORY(glimfenPage, "glimfen.desktop.page", QtWarningMsg)

namespace glimfen {

namespace {

// Lets through file addresses inside one folder (after resolving links), nothing else.
class FolderOnly final : public QWebEngineUrlRequestInterceptor {
public:
    // The folder must already be canonical, since allowed() compares it as plain text with a
    // canonical path.
    explicit FolderOnly(QString folder, QObject* parent) : QWebEngineUrlRequestInterceptor(parent),
        m_folder(std::move(folder))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!allowed(info.requestUrl())) {
            qCInfo(glimfenPage) << "blocked" << info.requestUrl().toDisplayString();
            info.block(true);
        }
    }

private:
    bool allowed(const QUrl& url) const
    {
        if (!url.isLocalFile() || !url.host().isEmpty())
            return false;
        // This resolves links and "..", and is empty for a file that does not exist. With the
        // folder /a/page, a link inside it that leads to /a/other.js is therefore refused.
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        // The added slash keeps out siblings: /a/page2/x.js begins with /a/page but not with
        // /a/page/.
        return !file.isEmpty() && file.startsWith(m_folder + QLatin1Char('/'));
    }
    const QString m_folder;
};

// One profile per page folder, made on first use and kept for the life of the
// application: off the record, its cache in memory, no cookies kept, no spell checker.
QQuickWebEngineProfile* profileFor(const QString& folder)
{
    static std::map<QString, QQuickWebEngineProfile*> profiles;
    auto it = profiles.find(folder);
    if (it != profiles.end())
        return it->second;
    auto* profile = new QQuickWebEngineProfile(qApp);
    profile->setOffTheRecord(true);
    profile->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    // The profile does not take ownership of its interceptor, so it is made the parent to give
    // both the same lifetime.
    profile->setUrlRequestInterceptor(new FolderOnly(folder, profile));
    profiles.emplace(folder, profile);
    return profile;
}

// The view, with every setting that lets a page reach beyond itself turned off. Its
// signals say what the program needs to know in plain terms.
constexpr char viewSource[] = R"(
import QtQuick
import QtWebEngine
WebEngineView {
    signal finished(bool ok)
    signal processGone()
    signal consoleLine(int level, string message)
    backgroundColor: "black"
    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.javascriptCanPaste: false
    settings.localStorageEnabled: false
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: true
    settings.pluginsEnabled: false
    settings.pdfViewerEnabled: false
    settings.errorPageEnabled: false
    settings.showScrollBars: false
    settings.screenCaptureEnabled: false
    settings.webRTCPublicInterfacesOnly: true
    settings.dnsPrefetchEnabled: false
    settings.focusOnNavigationEnabled: false
    settings.autoLoadIconsForPage: false
    settings.touchIconsEnabled: false
    settings.playbackRequiresUserGesture: true
    onLoadingChanged: (info) => {
        if (info.status === WebEngineView.LoadSucceededStatus)
            finished(true)
        else if (info.status === WebEngineView.LoadFailedStatus)
            finished(false)
    }
    onRenderProcessTerminated: (status, code) => processGone()
    onJavaScriptConsoleMessage: (level, message, line, source) => consoleLine(level, message)
    onFeaturePermissionRequested: (origin, feature) => grantFeaturePermission(origin, feature, false)
    onNewWindowRequested: (request) => {}
    onFileDialogRequested: (request) => request.dialogReject()
}
)";

// The engine and component are made on the first call and then reused. A component that failed to
// compile is returned as well, so the caller must check isReady(); its errors are printed just
// once.
QQmlComponent* viewComponent()
{
    static QQmlEngine* engine = nullptr;
    static QQmlComponent* component = nullptr;
    if (!component) {
        engine = new QQmlEngine(qApp);
        component = new QQmlComponent(engine, engine);
        component->setData(QByteArray(viewSource), QUrl());  // a local source: compiled at once
        if (component->isError())
            qWarning() << "glimfen-desktop: the web view cannot be made:" << component->errors();
    }
    return component;
}

// Each caller passes its own static flag, so a kind of failure is printed once per process,
// however many pages meet it.
void tellOnce(bool& told, const QString& text)
{
    if (told)
        return;
    told = true;
    qWarning("glimfen-desktop: %s", qPrintable(text));
}

} // namespace

std::unique_ptr<WebPage> EnginePage::create(WindowHost& host, const QString& pagePath)
{
    ViewSurface* surface = host.surface();
    if (!surface)
        return nullptr;
    return std::make_unique<EnginePage>(surface->window(), pagePath);
}

// The window is shown before the page is checked, so a failure still leaves a black area on the
// desktop.
EnginePage::EnginePage(QWindow& parent, const QString& pagePath) : m_path(pagePath)
{
    // The output's name as the window system gives it: for the log.
    m_screen = parent.screen() ? base::foreignText(parent.screen()->name(), 64) : QString();

    m_window = new QQuickWindow;
    m_window->setColor(Qt::black);
    // Pointer input passes through to what lies beneath, and the window does not take the focus.
    m_window->setFlags(Qt::Widget | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    m_window->setParent(&parent);
    m_window->setGeometry(0, 0, parent.width(), parent.height());
    // A child window does not follow its parent's size by itself. With m_window as the context
    // object, these connections end when it is destroyed.
    connect(&parent, &QWindow::widthChanged, m_window, [this](int w) { m_window->setWidth(w); });
    connect(&parent, &QWindow::heightChanged, m_window, [this](int h) { m_window->setHeight(h); });
    m_window->show();


    // Failures reach the background through onLoadFinished, which it sets once this returns.
    const QFileInfo page(pagePath);
    if (!page.isFile()) {
        static bool told = false;
        tellOnce(told, QStringLiteral("the web page %1 is missing: the desktop windows stay black").arg(pagePath));
        // Queued on this object, so the call is dropped if the page is deleted before the event
        // loop runs.
        QMetaObject::invokeMethod(this, &EnginePage::cannotLoad, Qt::QueuedConnection);
        return;
    }

    QQmlComponent* component = viewComponent();
    // Creation is split in two so that the profile is in place before the view is completed and
    // any address is loaded.
    QObject* made = component->isReady() ? component->beginCreate(component->engine()->rootContext()) : nullptr;
    if (!made) {
        static bool told = false;
        tellOnce(told, QStringLiteral("no web view could be made: the desktop windows stay black"));
        QMetaObject::invokeMethod(this, &EnginePage::cannotLoad, Qt::QueuedConnection);
        return;
    }
    made->setProperty("profile", QVariant::fromValue(profileFor(page.canonicalPath())));
    component->completeCreate();
    m_view = qobject_cast<QQuickItem*>(made);
    // The first parent settles who deletes the view; the second, the visual parent, is what gets
    // it drawn in the window.
    m_view->setParent(m_window);
    m_view->setParentItem(m_window->contentItem());
    m_view->setSize(m_window->size());
    connect(m_window, &QWindow::widthChanged, m_view, [this](int w) { m_view->setWidth(w); });
    connect(m_window, &QWindow::heightChanged, m_view, [this](int h) { m_view->setHeight(h); });
    // These signals exist only in the QML text, so they are connected by string. A name or
    // signature that no longer matches viewSource shows up only at run time.
    connect(made, SIGNAL(finished(bool)), this, SLOT(loadFinished(bool)));
    connect(made, SIGNAL(processGone()), this, SLOT(renderProcessGone()));
    connect(made, SIGNAL(consoleLine(int,QString)), this, SLOT(consoleMessage(int,QString)));
    // Set last, when the profile and signals are ready. The canonical address matters if the page
    // is a link: relative references then resolve in the same folder that the interceptor allows.
    m_view->setProperty("url", QUrl::fromLocalFile(page.canonicalFilePath()));
}

EnginePage::~EnginePage()
{
    // The view is a child of the window, so it goes first; deleting the window would delete it
    // too.
    delete m_view;
    delete m_window;
}

QString EnginePage::title() const
{
    return m_view ? m_view->property("title").toString() : QString();
}

// Without a view the script is dropped, not kept for later.
void EnginePage::evaluate(const QString& script)
{
    // In the page's main world, where its own scripts put gld; no result is wanted.
    if (m_view)
        QMetaObject::invokeMethod(m_view, "runJavaScript", Q_ARG(QString, script));
}

// Counts the reloads asked for, whether or not they succeed; the outcome arrives through
// loadFinished() like that of the first load.
void EnginePage::reload()
{
    if (!m_view)
        return;
    ++m_reloads;
    QMetaObject::invokeMethod(m_view, "reload");
}

// Only the view is hidden. The window stays, showing its black colour.
void EnginePage::hide()
{
    if (m_view)
        m_view->setVisible(false);
}

void EnginePage::loadFinished(bool ok)
{
    if (onLoadFinished)
        onLoadFinished(ok);
}

// Gives the same result as a load that the engine reports as failed, so the owner needs only one
// path for both.
void EnginePage::cannotLoad()
{
    if (onLoadFinished)
        onLoadFinished(false);
}

void EnginePage::renderProcessGone()
{
    if (onProcessGone)
        onProcessGone();
}

void EnginePage::consoleMessage(int level, const QString& message)
{
    // Both values go into one arg() call, so a "%1" inside the page's message is not replaced.
    const QByteArray line = QStringLiteral("page %1: %2").arg(m_screen, message).toUtf8();
    // Level 2 is an error in the engine's numbering: page errors are logged as warnings, page
    // warnings (1) only as information. The "%s" format keeps percent signs in the message from
    // being read as format codes.
    if (level >= 2)
        qCWarning(glimfenPage, "%s", line.constData());
    else
        qCInfo(glimfenPage, "%s", line.constData());
}

QString enginePagePath()
{
    return QString::fromStdString(base::findResource("engine/engine.html"));
}

} // namespace glimfen
