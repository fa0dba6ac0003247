#pragma once
// The web page as a window's background, for machines where the native renderer cannot
// run. This is the one place that speaks the page's call protocol: the page's script
// object `gld` takes
//
//   gld.apply(settings)   the engine settings, a JSON object of seven entries
//   gld.strips(strips)    the edge strips in their JSON form
//   gld.pause()           stop drawing
//   gld.resume()          go on drawing
//   gld.mouse(x, y)       the pointer in whole points from the top-left corner (-9999: off)
//
// Calls made while the page loads wait in a queue and arrive in order once it has loaded
// (a pointer move takes the place of a queued one). A page that cannot load (its file is
// missing, the view could not be made, the load failed) clears the queue and takes
// nothing more. A page whose render process dies is loaded again and handed the last
// settings, strips and pause state it was sent, at most three times in a row (a page that
// then ran for 30 s starts a fresh count); the fourth time it gives up as if it could not
// load, and stays black.

#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QString>

#include "desktop/background.h"

namespace glimfen {

// The page as a host makes it (desktop/web/: Qt WebEngine in the host's window).
class WebPage {
public:
    virtual ~WebPage() = default;
    // Evaluates a script in the page; the result and any error are ignored.
    virtual void evaluate(const QString& script) = 0;
    // Loads the page again (its render process died).
    virtual void reload() = 0;
    // Shows nothing more: the window stays black.
    virtual void hide() = 0;
    // Which screen the page is on, for the log.
    virtual QString screenName() const { return QString(); }
    // Set by the background. A load finished: ok, or it cannot load.
    std::function<void(bool ok)> onLoadFinished;
    // Set by the background: the page's render process died.
    std::function<void()> onProcessGone;
};

class WebBackground final : public Background {
public:
    explicit WebBackground(std::unique_ptr<WebPage> page);
    ~WebBackground() override;
    WebBackground(const WebBackground&) = delete;
    WebBackground& operator=(const WebBackground&) = delete;

    // The engine settings as JSON.
    void apply(const QString& json);
    void setStrips(const EdgeStrips& strips) override;
    bool running() const override { return m_running; }
    void setRunning(bool running) override;
    void setMouse(double x, double y) override;

    WebPage& page() { return *m_page; }
    // The page has loaded (and is not being loaded again after a crash).
    bool loaded() const { return m_state == State::ready; }
    // The page cannot load, or gave up after its render process died too often.
    bool failed() const { return m_state == State::failed; }
    // The calls waiting for the first load.
    const std::vector<QString>& pending() const { return m_pending; }

    static constexpr int maxCrashesInRow = 3;

private:
    enum class State { loading, ready, reloading, failed };
    void call(const QString& script);
    void loadFinished(bool ok);
    void processGone();
    void fail();

    std::unique_ptr<WebPage> m_page;
    State m_state = State::loading;
    std::vector<QString> m_pending;
    bool m_running = false;
    int m_crashesInRow = 0;
    QElapsedTimer m_sinceLoad;
    // The last settings, strips and pause state sent: what a reloaded page gets.
    QString m_lastApply;
    QString m_lastStrips;
    QString m_lastRunState;
};

} // namespace glimfen
