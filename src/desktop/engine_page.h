#pragma once
// The web engine page in a desktop window, for machines where the native renderer cannot
// run: a Qt Quick window inside the host's X11 window holding a WebEngineView that shows
// engine.html, a local page that draws the background with Canvas 2D.
//
// The page lives in a child window of the host rather than in a window of its own, so the
// host stays the one X11 desktop window with its atoms and its empty input shape (X hands
// the pointer to a child only inside its parent's input region: clicks still reach the
// desktop below). The view is black until the page has drawn.
//
// What the page may reach: file addresses inside its own folder, nothing else (a request
// interceptor blocks every other address, the network included). Its profile keeps
// nothing on disk. Scripts run in the page's main world; results and errors are ignored.
//
// A page that cannot load (missing file, failed load) says so once in the log and tells
// the window, which then stops queueing calls for it. A page whose render process dies is
// loaded again and handed the last settings, strips and pause state it was sent, at most
// three times in a row (a page that then ran for a while starts a fresh count).

#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include "desktop/desktop_window.h"

class QQuickItem;
class QQuickWindow;
class QWindow;

namespace glimfen {

class EnginePage final : public QObject, public WebPage {
    Q_OBJECT
public:
    // A page in the host's window, showing the file at pagePath; none when the host has
    // no window to show it in.
    static std::unique_ptr<WebPage> create(WindowHost& host, const QString& pagePath);

    EnginePage(QWindow& parent, const QString& pagePath);
    ~EnginePage() override;

    void evaluate(const QString& script) override;

    // The page's document title: how a page can report something to the program.
    QString title() const;
    // The window the page is shown in.
    QQuickWindow* window() const { return m_window; }
    // Loads started again after the render process died.
    int reloads() const { return m_reloads; }

private slots:
    void loadFinished(bool ok);
    void renderProcessGone();
    void consoleMessage(int level, const QString& message);

private:
    void cannotLoad();
    void runNow(const QString& script);

    QString m_screen;  // for the log
    QString m_path;
    QQuickWindow* m_window = nullptr;
    QPointer<QQuickItem> m_view;
    bool m_ready = false;      // loaded, and not being loaded again after a crash
    bool m_everLoaded = false;
    bool m_gaveUp = false;
    int m_crashesInRow = 0;
    int m_reloads = 0;
    QElapsedTimer m_sinceLoad;
    // The last settings, strips and pause state sent: what a reloaded page gets.
    QString m_lastApply;
    QString m_lastStrips;
    QString m_lastRunState;
};

// engine/engine.html found relative to the running program (base/resource_path.h:
// <prefix>/share/glimfen-desktop/engine/ when installed); empty when there is none.
QString enginePagePath();

// Qt WebEngine's set-up, which must come before the application object is made.
void prepareWebEngine();

// Qt Quick draws with its software renderer from now on: for machines whose GL does not
// work (or is not to be used), where its GL renderer could not start at all. Call before
// the first Qt Quick window is made.
void useSoftwareScenes();

} // namespace glimfen
