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
    if (all != Stillness::running)
        return {allText(all)};
    std::vector<ScreenStillness> ordered = screens;
    std::stable_sort(ordered.begin(), ordered.end(), [](const ScreenStillness& a, const ScreenStillness& b) {
        if (a.frame.left() != b.frame.left())
            return a.frame.left() < b.frame.left();
        return a.frame.bottom() > b.frame.bottom();
    });
    QStringList lines;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const QString why = screenText(ordered[i].why);
        if (why.isEmpty())
            continue;
        const QString name =
            ordered.size() < 2 ? QStringLiteral("Monitor") : QStringLiteral("Monitor %1").arg(i + 1);
        lines << name + QStringLiteral(": ") + why;
    }
    return lines;
}

QStringList stillReasonLines(DesktopController& controller)
{
    std::vector<ScreenStillness> screens;
    for (const auto& w : controller.windows())
        screens.push_back({w->frame(), controller.stillness(*w)});
    QStringList lines = stillReasonLines(controller.stillness(), screens);
    if (controller.qualityLowered() && controller.stillness() == Stillness::running)
        lines << QStringLiteral("Software rendering: quality lowered to save power");
    return lines;
}

} // namespace glimfen
