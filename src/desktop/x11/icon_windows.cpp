/*
 * Decides, from a list ordered bottom to top and without asking the X server, which icon window
 * hides a screen and which of our windows must move down. Both rules compare positions in that
 * list, so they depend on its order.
 */
#include "desktop/x11/icon_windows.h"

#include <algorithm>
#include <cstdint>

#include <QByteArray>
#include <QList>

#include "base/foreign_text.h"

namespace glimfen {

namespace {
bool intersects(const QRect& a, const QRect& b)
{
    return !a.intersected(b).isEmpty();
}
} // namespace

QString programOfClass(const QByteArray& wmClass)
{
    // value() gives an empty array for a part that is absent, so a single name without a separator
    // is used as the instance.
    const QList<QByteArray> parts = wmClass.split('\0');
    const QByteArray instance = parts.value(0), klass = parts.value(1);
    return base::foreignText(QString::fromUtf8(klass.isEmpty() ? instance : klass).toLower(), programNameChars);
}

std::optional<IconCover> iconsCovering(const std::vector<StackedDesktop>& stack, const QRect& screen,
                                       bool compositing, const std::vector<std::uint32_t>& givenWay)
{
    // Comes before the opacity rule: a window in givenWay counts even if it is see-through or
    // covers only part of the screen.
    for (std::size_t i = stack.size(); i-- > 0;) {
        const StackedDesktop& w = stack[i];
        if (!w.ours && intersects(w.rect, screen) &&
            std::find(givenWay.begin(), givenWay.end(), w.id) != givenWay.end())
            return IconCover{w.program, false, true};
    }
    // Our own window of this screen: an icon window below it hides nothing.
    std::size_t oursAt = 0;
    // The rectangles must be equal; with no match oursAt stays 0 and the whole stack is searched.
    for (std::size_t i = 0; i < stack.size(); ++i)
        if (stack[i].ours && stack[i].rect == screen) {
            oursAt = i;
            break;
        }
    for (std::size_t i = stack.size(); i-- > oursAt;) {
        const StackedDesktop& w = stack[i];
        if (w.ours || !w.rect.contains(screen))
            continue;
        if (w.argb && compositing)
            continue;  // see-through: the picture shows between the icons
        return IconCover{w.program, w.argb};
    }
    return std::nullopt;
}

std::vector<Restack> restacksNeeded(const std::vector<StackedDesktop>& stack)
{
    std::vector<Restack> moves;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (!stack[i].ours)
            continue;
        // The lowest icon window over our screen, and whether any of them is below ours.
        std::optional<std::size_t> lowest;
        bool above = false;
        for (std::size_t j = 0; j < stack.size(); ++j) {
            if (stack[j].ours || !intersects(stack[j].rect, stack[i].rect))
                continue;
            if (!lowest)
                lowest = j;
            above = above || j < i;
        }
        // above is set only once lowest is, so the dereference is valid. With icons at 0 and 2 and
        // ours at 1, ours goes below the one at 0; with ours at 0 nothing moves.
        if (above)
            moves.push_back({stack[i].id, stack[*lowest].id});
    }
    return moves;
}

} // namespace glimfen
