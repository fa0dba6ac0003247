/*
 * Does the start-up work of Qt WebEngine and makes the page factory, which fixes the path once,
 * when it is made, for every page it opens later.
 */
#include "desktop/web/web_platform.h"

#include <QCoreApplication>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "desktop/web/engine_page.h"

namespace glimfen {

void prepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
}

DesktopWindow::PageFactory makeWebPages(QString pagePath)
{
    if (pagePath.isEmpty())
        pagePath = enginePagePath();
    return [pagePath](WindowHost& host) { return EnginePage::create(host, pagePath); };
}

} // namespace glimfen
