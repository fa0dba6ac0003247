/*
 * Turns the state of the desktops into lines of text for the tooltip. One overload gathers frame,
 * stillness and icon cover for each window of the controller and hands them to the other, which
 * works on plain values alone. A state that holds for all screens gives a single line; otherwise
 * each still screen gets its own, followed by the hints. The controller's overload then adds at
 * most one line about software rendering.
 */
#include "app/panel/still_reasons.h"

#include <algorithm>

namespace glimfen {

namespace {

using Stillness = DesktopController::Stillness;

QString allText(Stillness s)
{
    switch (s) {
    case Stillness::asleep:
        return QStringLiteral("All screens: the displays are asleep");
    case Stillness::sessionInactive:
        return QStringLiteral("All screens: another session is in front");
    case Stillness::powerSaver:
        return QStringLiteral("All screens: power saver is on");
    default:
        return QString();
    }
}

// GNOME's desktop icons are drawn by a gjs process (the Desktop Icons extension's).
QString iconsOwner(const QString& program)
{
    return program == QLatin1String("gjs") ? QStringLiteral("GNOME") : program;
}

// The case where the icons give way is tested first, because its wording differs. A missing cover
// or an empty program name falls back to "another program".
QString iconsText(const std::optional<IconCover>& icons)
{
    if (icons && icons->givesWay)
        return QStringLiteral("%1's icons stay in front: the window manager will not put the picture below them")
            .arg(icons->program.isEmpty() ? QStringLiteral("another program") : iconsOwner(icons->program));
    if (!icons || icons->program.isEmpty())
        return QStringLiteral("another program's icons cover the background");
    return QStringLiteral("%1's icons cover the background").arg(icons->program);
}

// How the desktop whose program draws the icons lets the background show.
QString iconsHint(const IconCover& icons)
{
    const QString& p = icons.program;
    // Compositing comes before the program names, so nemo-desktop with this flag set gets the
    // compositing advice and not the Cinnamon line below.
    if (icons.needsCompositing)
        return QStringLiteral("%1: its icons are see-through only with compositing: turn on the desktop's "
                              "compositing")
            .arg(p.isEmpty() ? QStringLiteral("The icons") : p);
    if (p == QLatin1String("xfdesktop"))
        return QStringLiteral("Xfce: turn the desktop's icons and backdrop off in its Desktop settings, "
                              "or run xfdesktop --quit");
    if (p == QLatin1String("caja"))
        return QStringLiteral("MATE: gsettings set org.mate.background show-desktop-icons false");
    if (p == QLatin1String("pcmanfm") || p == QLatin1String("pcmanfm-qt"))
        return QStringLiteral("LXDE/LXQt: turn off the file manager's \"manage desktop\", "
                              "or run %1 --desktop-off")
            .arg(p);
    if (p == QLatin1String("gjs"))
        return QStringLiteral("GNOME: turn the Desktop Icons extension off "
                              "(gnome-extensions disable ding@rastersoft.com)");
    if (p == QLatin1String("nemo-desktop") || p == QLatin1String("nemo"))
        return QStringLiteral("Cinnamon: turn on the desktop's compositing, or "
                              "gsettings set org.nemo.desktop show-desktop-icons false");
    // A program not listed above is named as it is, or called "The desktop" when its name is
    // empty.
    return QStringLiteral("%1: turn its desktop icons off in its settings")
        .arg(p.isEmpty() ? QStringLiteral("The desktop") : p);
}

// Empty for running and for each state not named here; the caller leaves such a screen out.
QString screenText(Stillness s)
{
    switch (s) {
    case Stillness::covered:
        return QStringLiteral("a window covers it");
    case Stillness::hidden:
        return QStringLiteral("it cannot be seen");
    default:
        return QString();
    }
}

} // namespace

QStringList stillReasonLines(Stillness all, const std::vector<ScreenStillness>& screens)
{
    // The user's own pause is what the pill already says.
    if (all == Stillness::paused || screens.empty())
        return {};
    // A state shared by all screens replaces the lines for single ones, and no hints are given.
    if (all != Stillness::running)
        return {allText(all)};
    // Sorts a copy, as the caller's list is const. The sort is stable, so screens with equal left
    // and bottom edges keep their given order and their numbers.
    std::vector<ScreenStillness> ordered = screens;
    std::stable_sort(ordered.begin(), ordered.end(), [](const ScreenStillness& a, const ScreenStillness& b) {
        if (a.frame.left() != b.frame.left())
            return a.frame.left() < b.frame.left();
        // The y axis points up, so the greater bottom edge is the higher screen: with equal left
        // edges and bottoms 0 and 1080, the one at 1080 becomes Monitor 1.
        return a.frame.bottom() > b.frame.bottom();
    });
    QStringList lines, hints;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const bool icons = ordered[i].why == Stillness::underIcons;
        const QString why = icons ? iconsText(ordered[i].icons) : screenText(ordered[i].why);
        // Skipped screens still count in the numbering: if the first screen runs and the second is
        // covered, the only line is for "Monitor 2".
        if (why.isEmpty())
            continue;
        const QString name =
            ordered.size() < 2 ? QStringLiteral("Monitor") : QStringLiteral("Monitor %1").arg(i + 1);
        lines << name + QStringLiteral(": ") + why;
        // Compares the finished text, so two screens under xfdesktop's icons share one hint. The
        // cover is checked before it is read, since it may be absent.
        if (icons && ordered[i].icons && !hints.contains(iconsHint(*ordered[i].icons)))
            hints << iconsHint(*ordered[i].icons);
    }
    // The hints follow all screen lines and carry no screen name.
    return lines + hints;
}

QStringList stillReasonLines(DesktopController& controller)
{
    std::vector<ScreenStillness> screens;
    // Screens that run are gathered too: they count for the numbering and for the drawing test
    // below.
    for (const auto& w : controller.windows())
        screens.push_back({w->frame(), controller.stillness(*w), controller.iconsOver(*w)});
    QStringList lines = stillReasonLines(controller.stillness(), screens);
    // Only a screen that draws shows the lowered quality.
    const bool drawing = std::any_of(screens.begin(), screens.end(),
                                     [](const ScreenStillness& s) { return s.why == Stillness::running; });
    // Being over budget at the lowest quality is tested first, so the milder line appears only
    // when that does not hold. With one screen covered and one running, the line follows the
    // covered screen's.
    if (controller.budgetOverAtLowest() && controller.stillness() == Stillness::running && drawing)
        lines << QStringLiteral("Software rendering: quality at its lowest, still over the CPU budget (%1 % of one core)")
                     .arg(controller.budget().percent());
    else if (controller.qualityLowered() && controller.stillness() == Stillness::running && drawing)
        lines << QStringLiteral("Software rendering: quality lowered to save power");
    return lines;
}

} // namespace glimfen
