/*
 * Chooses what to tell and offer the user from the extension's state, which the note and the
 * offers each read afresh with a blocking call. An extension on disk that the shell does not know
 * yet gets the login text, and one it knows but does not run gets a row to enable it.
 */
#include "desktop/gnome/gnome_through_xwayland.h"

#include <QDBusConnection>

#include "desktop/gnome/gnome_extension.h"

namespace glimfen {

namespace {

const char xwaylandNote[] =
    "GNOME on Wayland without the Glimfen Desktop extension: the background runs through XWayland, so "
    "fullscreen Wayland windows do not pause it and the overview shows the stock wallpaper. The GNOME "
    "Shell extension gives the full picture.";

// Installed, but the running shell does not know it yet.
bool loginNeeded(const GnomeExtensionState& state)
{
    // The shell must have answered first: after a failed call installed is false too, and says
    // nothing about a login.
    return state.shell && !state.installed && gnomeExtensionOnDisk();
}

class GnomeExtensionOffers final : public HostOffers {
public:
    // The notice needs installed to be false and the row needs it true, so one object never
    // carries both.
    explicit GnomeExtensionOffers(const GnomeExtensionState& state)
    {
        if (loginNeeded(state))
            notice = QString::fromUtf8(gnomeExtensionLoginText);
        if (!state.installed || state.enabled)
            return;
        setRows({{QStringLiteral("gnomeExtension"), QStringLiteral("glimfen-desktop-symbolic"),
                  QStringLiteral("Use the GNOME Shell Extension"), QString(), true, [] {
                      // Captures nothing, so it can outlive this object; a failure is only logged.
                      QString why;
                      if (!enableGnomeExtension(QDBusConnection::sessionBus(), &why))
                          qWarning("glimfen-desktop: the GNOME Shell extension could not be enabled: %s",
                                   qPrintable(why));
                  }}});
    }
};

} // namespace

void noteGnomeThroughXwayland(DesktopPlatform& p)
{
    qInfo("glimfen-desktop: %s", xwaylandNote);
    // The login text below replaces this note, though the log gets both.
    p.note = QString::fromUtf8(xwaylandNote);
    if (loginNeeded(gnomeExtensionState(QDBusConnection::sessionBus()))) {
        qInfo("glimfen-desktop: %s", gnomeExtensionLoginText);
        p.note = QString::fromUtf8(gnomeExtensionLoginText);
    }
}

std::unique_ptr<HostOffers> gnomeExtensionOffers()
{
    const GnomeExtensionState state = gnomeExtensionState(QDBusConnection::sessionBus());
    // The same conditions as in the constructor above, so keep the two in step: null comes back
    // exactly when there would be neither notice nor row.
    if (!loginNeeded(state) && (!state.installed || state.enabled))
        return nullptr;
    return std::make_unique<GnomeExtensionOffers>(state);
}

} // namespace glimfen
