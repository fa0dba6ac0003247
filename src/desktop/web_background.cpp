#include "desktop/web_background.h"

#include <QtGlobal>

namespace glimfen {

namespace {

// A page that ran this long since its last load starts a fresh count of crashes.
constexpr qint64 healthyMs = 30'000;

const QString mouseCall = QStringLiteral("gld.mouse(");

} // namespace

WebBackground::WebBackground(std::unique_ptr<WebPage> page) : m_page(std::move(page))
{
    // The page reports to the background that owns it; a page that was dropped cannot
    // report, so nothing queued for it ever reaches a later one.
    m_page->onLoadFinished = [this](bool ok) { loadFinished(ok); };
    m_page->onProcessGone = [this] { processGone(); };
}

WebBackground::~WebBackground()
{
    m_page->onLoadFinished = nullptr;
    m_page->onProcessGone = nullptr;
}

void WebBackground::apply(const QString& json)
{
    m_lastApply = QStringLiteral("gld.apply(") + json + QLatin1Char(')');
    call(m_lastApply);
}

void WebBackground::setStrips(const EdgeStrips& strips)
{
    m_lastStrips = QStringLiteral("gld.strips(") + QString::fromStdString(strips.json()) + QLatin1Char(')');
    call(m_lastStrips);
}

void WebBackground::setRunning(bool running)
{
    m_running = running;
    m_lastRunState = running ? QStringLiteral("gld.resume()") : QStringLiteral("gld.pause()");
    call(m_lastRunState);
}

void WebBackground::setMouse(double x, double y)
{
    call(mouseCall + QStringLiteral("%1,%2)").arg(qint64(x)).arg(qint64(y)));
}

void WebBackground::call(const QString& script)
{
    switch (m_state) {
    case State::ready:
        m_page->evaluate(script);
        return;
    case State::loading:
        // While the page loads the feed may tick many times: only the newest pointer
        // position is worth sending, so a mouse call takes the place of a queued one (at
        // the end of the queue, keeping the order of everything else).
        if (script.startsWith(mouseCall))
            std::erase_if(m_pending, [](const QString& s) { return s.startsWith(mouseCall); });
        m_pending.push_back(script);
        return;
    case State::reloading: // the reloaded page gets the last state; a pointer move is not worth keeping
    case State::failed:
        return;
    }
}

void WebBackground::loadFinished(bool ok)
{
    if (m_state == State::failed)
        return;
    if (!ok) {
        if (m_state == State::reloading)
            return; // a reload after a crash that failed: the page stays as it is
        static bool told = false;
        if (!told) {
            told = true;
            qWarning("glimfen-desktop: the web page did not load: the desktop windows stay black");
        }
        fail();
        return;
    }
    const State was = m_state;
    m_state = State::ready;
    m_sinceLoad.start();
    if (was == State::loading) {
        const std::vector<QString> queued = std::move(m_pending);
        m_pending.clear();
        for (const QString& script : queued)
            m_page->evaluate(script);
        return;
    }
    // Loaded again after its render process died: where it was.
    for (const QString* s : {&m_lastApply, &m_lastStrips, &m_lastRunState})
        if (!s->isEmpty())
            m_page->evaluate(*s);
}

void WebBackground::processGone()
{
    if (m_state == State::failed)
        return;
    if (m_sinceLoad.isValid() && m_sinceLoad.elapsed() >= healthyMs)
        m_crashesInRow = 0;
    if (++m_crashesInRow > maxCrashesInRow) {
        qWarning("glimfen-desktop: the web page on %s stopped %d times in a row: it stays black",
                 qPrintable(m_page->screenName()), maxCrashesInRow + 1);
        m_page->hide();
        fail();
        return;
    }
    qWarning("glimfen-desktop: the web page on %s stopped: loading it again", qPrintable(m_page->screenName()));
    // Before the first load the queue waits for the reload; after it, the reload gets
    // the last state.
    if (m_state == State::ready)
        m_state = State::reloading;
    m_page->reload();
}

void WebBackground::fail()
{
    m_state = State::failed;
    m_pending.clear();
    m_pending.shrink_to_fit();
}

} // namespace glimfen
