/*
 * Keeps at most one background, native or web, on a screen's host window and swaps one for the
 * other on request. The old background is destroyed before its replacement is made, so the two
 * never share the window. The last strips are stored here and handed to each new background.
 */
#include "desktop/desktop_window.h"

#include "desktop/platform_sources.h"

namespace glimfen {

DesktopWindow::DesktopWindow(const ScreenInfo& screen, std::unique_ptr<WindowHost> host)
    : m_screenID(screen.displayID), m_frame(screen.frame), m_host(std::move(host))
{
    m_host->place(screen.geometry);
}

DesktopWindow::~DesktopWindow()
{
    // The renderer and the page draw into the host's window: they go first.
    m_background.reset();
}

void DesktopWindow::moveTo(const ScreenInfo& screen)
{
    // The screen ID stays as it was; setScreenID changes it separately.
    m_frame = screen.frame;
    m_host->place(screen.geometry);
}

void DesktopWindow::useNative(const RendererFactory& makeRenderer)
{
    if (web())
        m_background.reset();
    // A factory that returns null leaves the window empty, and the next call tries again.
    if (!m_background && makeRenderer) {
        m_background = makeRenderer(*m_host);
        if (m_background)
            m_background->setStrips(m_strips);
    }
}

void DesktopWindow::showWeb(const QString& json, const PageFactory& makePage)
{
    if (BackgroundRenderer* r = renderer()) {
        if (r->running())
            r->setRunning(false);
        m_background.reset();
    }
    if (!m_background && makePage)
        if (std::unique_ptr<WebPage> page = makePage(*m_host))
            m_background = std::make_unique<WebBackground>(std::move(page));
    if (WebBackground* page = web()) {
        page->apply(json);
        page->setStrips(m_strips);
    }
}

void DesktopWindow::setStrips(const EdgeStrips& strips)
{
    m_strips = strips;
    if (m_background)
        m_background->setStrips(m_strips);
}

void DesktopWindow::close()
{
    m_background.reset();
    m_host->close();
}

} // namespace glimfen
