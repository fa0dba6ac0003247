/*
 * Adapts a Prefs object to the DesktopPrefs interface by forwarding each call, so that values are
 * asked for afresh and none is kept here.
 */
#pragma once
// The controller's view of the application's preference store (Prefs::shared).

#include "desktop/desktop_prefs.h"
#include "settings/prefs.h"

namespace glimfen {

class SharedPrefs final : public DesktopPrefs {
public:
    explicit SharedPrefs(Prefs& prefs) : m_prefs(prefs) {}
    bool paused() override { return m_prefs.paused(); }
    bool mouse() override { return m_prefs.mouse(); }
    std::optional<NativeSettings> nativeSettings() override { return m_prefs.nativeSettings(); }
    QVariantMap engineSettings() override { return m_prefs.engineSettings(); }
    EdgeStrips strips(const QString& stableID) override { return m_prefs.strips(stableID.toStdString()); }
    double budgetPercent(bool softwareGl) override { return m_prefs.budgetPercent(softwareGl); }

private:
    // Held by reference and not owned: the store must outlive this adapter.
    Prefs& m_prefs;
};

} // namespace glimfen
