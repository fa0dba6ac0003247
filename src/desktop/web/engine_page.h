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
// The page only runs scripts and reports its loads and its render process's deaths: what
// is sent to it, and what happens after a load failed or the page crashed, is
// WebBackground's (desktop/web_background.h).

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include "desktop/desktop_window.h"
#include "desktop/web_background.h"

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
    void reload() override;
    void hide() override;
    QString screenName() const override { return m_screen; }

    // The page's document title: how a page can report something to the program.
    QString title() const;
    // The window the page is shown in.
    QQuickWindow* window() const { return m_window; }
    // Loads started again (after the render process died).
    int reloads() const { return m_reloads; }

private slots:
    void loadFinished(bool ok);
    void renderProcessGone();
    void consoleMessage(int level, const QString& message);

private:
    void cannotLoad();

    QString m_screen;  // for the log
    QString m_path;
    QQuickWindow* m_window = nullptr;
    QPointer<QQuickItem> m_view;
    int m_reloads = 0;
};

// engine/engine.html found relative to the running program (base/resource_path.h:
// <prefix>/share/glimfen-desktop/engine/ when installed); empty when there is none.
QString enginePagePath();

} // namespace glimfen
