#pragma once
// What the desktop controller reads from the preference store. The program binds it to
// Prefs::shared; the controller keeps no copy of any setting and asks again every time.

#include <optional>

#include <QString>
#include <QVariantMap>

#include "settings/edge_strips.h"
#include "engine/catalogue.h"

namespace glimfen {

class DesktopPrefs {
public:
    virtual ~DesktopPrefs() = default;
    virtual bool paused() = 0;
    virtual bool mouse() = 0;
    // The native renderer's settings; absent when the style has no native entry.
    virtual std::optional<NativeSettings> nativeSettings() = 0;
    // The web page's settings (seven entries).
    virtual QVariantMap engineSettings() = 0;
    virtual EdgeStrips strips(const QString& stableID) = 0;
    // The CPU budget in percent of one core (0: none) for this kind of GL (see Prefs).
    virtual double budgetPercent(bool softwareGl)
    {
        (void)softwareGl;
        return 0;
    }
};

} // namespace glimfen
