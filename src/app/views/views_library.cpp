// The views' library: its one entry point (app/views/views_library.h).
#include "app/views/views_library.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) void
glimfen_make_shell_views(const glimfen::ShellViews::Setup& setup, std::unique_ptr<glimfen::ShellViews>& views)
{
    static_assert(std::is_same_v<decltype(&glimfen_make_shell_views), glimfen::MakeShellViewsEntry>);
    views = glimfen::makeShellViews(setup);
}
