// The web host's library: its one entry point (desktop/web/web_plugin.h).
#include "desktop/web/web_plugin.h"

#include "desktop/web/web_platform.h"

extern "C" __attribute__((visibility("default"))) void glimfen_make_web_pages(glimfen::DesktopWindow::PageFactory& pages)
{
    static_assert(std::is_same_v<decltype(&glimfen_make_web_pages), glimfen::MakeWebPagesEntry>);
    pages = glimfen::makeWebPages();
}
