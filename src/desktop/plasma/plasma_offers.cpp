/*
 * Turns the state of Plasma's wallpaper into at most one panel row. Pressing its button runs use()
 * on the PlasmaWallpaper member, whose used() and changed() signals come back here and replace the
 * row with a new text. No row exists until the first answer arrives: the state starts as asking,
 * so that answer always counts as a change.
 */
#include "desktop/plasma/plasma_offers.h"

#include <QDBusConnection>

#include "desktop/plasma/plasma_desktops.h"

namespace glimfen {

namespace {

class PlasmaOffers final : public HostOffers {
public:
    PlasmaOffers() : m_plasma(QDBusConnection::sessionBus())
    {
        connect(&m_plasma, &PlasmaWallpaper::changed, this, [this] {
            const PlasmaWallpaper::State state = m_plasma.state();
            qInfo("glimfen-desktop: Plasma's desktops show %s",
                  state == PlasmaWallpaper::State::ours     ? "our wallpaper plugin"
                  : state == PlasmaWallpaper::State::theirs ? "another wallpaper"
                                                            : "nothing we can ask (plasmashell does not answer)");
            // The note appears only when the offer was taken in this run. If the plugin was
            // already set at the start, button and note are both empty, and setRows() drops the
            // row.
            if (state == PlasmaWallpaper::State::ours)
                show(false, m_accepted ? QStringLiteral("Glimfen Desktop is now Plasma\u2019s wallpaper, under your "
                                                        "icons and widgets.")
                                       : QString());
            else
                show(true, QStringLiteral("Plasma draws its own desktop: Glimfen Desktop shows there as Plasma\u2019s "
                                          "wallpaper, under your icons and widgets, and this panel still sets the "
                                          "style."));
        });
        connect(&m_plasma, &PlasmaWallpaper::used, this, [this](bool ok) {
            if (ok) {
                // Has to be set before the state turns to ours, since the changed() handler picks
                // its note by it; use() emits used() before it asks for the state again.
                m_accepted = true;
                qInfo("glimfen-desktop: Plasma's wallpaper plugin now draws the desktop");
                return;
            }
            qWarning("glimfen-desktop: plasmashell did not take the wallpaper plugin: %s", qPrintable(m_plasma.error()));
            // The button stays for another try. The refresh that follows a failed use() replaces
            // this note only if the state differs: from theirs to theirs nothing is emitted and
            // the error remains readable.
            show(true, QStringLiteral("Plasma did not take the wallpaper: %1").arg(m_plasma.error()));
        });
    }

    QStringList stillReasons() const override
    {
        // While the state is asking or ours the list is empty, which leaves the explanation to the
        // controller's own reasons.
        if (m_plasma.state() == PlasmaWallpaper::State::theirs)
            return {QStringLiteral("Plasma shows its own wallpaper: \u201cUse as Plasma wallpaper\u201d below shows "
                                   "Glimfen Desktop there")};
        if (m_plasma.state() == PlasmaWallpaper::State::noShell)
            return {QStringLiteral("Plasma\u2019s shell does not answer (%1): Glimfen Desktop shows once it is "
                                   "Plasma\u2019s wallpaper").arg(m_plasma.error())};
        return {};
    }

    void refresh() override { m_plasma.refresh(); }

private:
    void show(bool offered, const QString& note)
    {
        // The action keeps a plain pointer to this object, so a copy of the row must not be run
        // after the object is gone.
        setRows({{QStringLiteral("plasmaWallpaper"), QStringLiteral("app"),
                  offered ? QStringLiteral("Use as Plasma wallpaper") : QString(), note, false,
                  [this] { m_plasma.use(); }}});
    }

    PlasmaWallpaper m_plasma;
    bool m_accepted = false; // the panel's offer was taken in this run
};

} // namespace

std::unique_ptr<HostOffers> makePlasmaOffers()
{
    return std::make_unique<PlasmaOffers>();
}

} // namespace glimfen
