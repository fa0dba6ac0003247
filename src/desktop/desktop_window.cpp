#include "desktop/desktop_window.h"

#include "desktop/platform_sources.h"

namespace glimfen {

namespace {
const QString mouseCall = QStringLiteral("gld.mouse(");
}

QString pageText(const EdgeStrips& strips)
{
    return QString::fromStdString(strips.json());
}

DesktopWindow::DesktopWindow(const ScreenInfo& screen, std::unique_ptr<WindowHost> host)
    : m_screenID(screen.displayID), m_frame(screen.frame), m_host(std::move(host))
{
    m_host->place(screen.geometry);
}

DesktopWindow::~DesktopWindow()
{
    // The renderer and the page draw into the host's window: they go first.
    m_renderer.reset();
    m_web.reset();
}

void DesktopWindow::moveTo(const ScreenInfo& screen)
{
    m_frame = screen.frame;
    m_host->place(screen.geometry);
}

void DesktopWindow::useNative(const RendererFactory& makeRenderer)
{
    if (m_web) {
        m_web.reset();
        m_loaded = false;
        m_pageFailed = false;
        m_pending.clear();
    }
    if (!m_renderer && makeRenderer) {
        m_renderer = makeRenderer(*m_host);
        if (m_renderer)
            m_renderer->setStrips(m_strips);
    }
}

void DesktopWindow::showWeb(const QString& json, const PageFactory& makePage)
{
    if (m_renderer) {
        if (m_renderer->running())
            m_renderer->setRunning(false);
        m_renderer.reset();
    }
    if (!m_web && makePage) {
        m_web = makePage(*m_host);
        if (m_web) {
            // The page reports to the window that owns it; a page that was dropped cannot
            // report, so nothing queued for it ever reaches a later one.
            m_web->onLoaded = [this] { pageLoaded(); };
            m_web->onFailed = [this] { pageFailed(); };
        }
    }
    run(QStringLiteral("gld.apply(") + json + QLatin1Char(')'));
    run(QStringLiteral("gld.strips(") + pageText(m_strips) + QLatin1Char(')'));
}

void DesktopWindow::setStrips(const EdgeStrips& strips)
{
    m_strips = strips;
    if (m_renderer)
        m_renderer->setStrips(m_strips);
    else
        run(QStringLiteral("gld.strips(") + pageText(m_strips) + QLatin1Char(')'));
}

void DesktopWindow::run(const QString& script)
{
    if (!m_web || m_pageFailed)
        return;
    if (m_loaded) {
        m_web->evaluate(script);
        return;
    }
    // While the page loads the feed may tick many times: only the newest pointer
    // position is worth sending, so a mouse call takes the place of a queued one (at
    // the end of the queue, keeping the order of everything else).
    if (script.startsWith(mouseCall))
        std::erase_if(m_pending, [](const QString& s) { return s.startsWith(mouseCall); });
    m_pending.push_back(script);
}

void DesktopWindow::pageLoaded()
{
    m_loaded = true;
    const std::vector<QString> queued = std::move(m_pending);
    m_pending.clear();
    for (const QString& script : queued)
        m_web->evaluate(script);
}

void DesktopWindow::pageFailed()
{
    m_pageFailed = true;
    m_pending.clear();
}

void DesktopWindow::close()
{
    m_renderer.reset();
    m_web.reset();
    m_host->close();
}

} // namespace glimfen
