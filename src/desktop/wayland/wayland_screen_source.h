#pragma once
// The screens on Wayland: the compositor's outputs (wl_output with xdg-output), in the
// order they were announced. displayID is the wl_output global's name (unique for as long
// as the compositor runs; an output that comes back is a new global); stableID follows the
// same rule as on X11 from what the output reports (make, model, serial; its connector
// name). Changes arrive together at most once per pass of the event loop.

#include <memory>

#include <QObject>
#include <QTimer>

#include "desktop/platform_sources.h"

namespace glimfen {

class WaylandConnection;

// The serial number inside a wlroots-style output description, "MAKE MODEL SERIAL (NAME)",
// the only place the core protocols carry it; empty when the description has another form.
QString serialFromDescription(const QString& description, const QString& make, const QString& model,
                              const QString& name);
// An output's stable id: the X11 rule (make|model|serial, the connector added when there is
// no serial; the connector alone without make and model) over what the output reports.
QString outputStableID(const QString& make, const QString& model, const QString& description, const QString& name,
                       std::uint32_t globalName);

class WaylandScreenSource : public QObject, public ScreenSource {
    Q_OBJECT
public:
    explicit WaylandScreenSource(std::shared_ptr<WaylandConnection> connection);
    ~WaylandScreenSource() override;
    std::vector<ScreenInfo> screens() override;

private:
    std::shared_ptr<WaylandConnection> m_connection;
    QTimer m_coalesce;
};

} // namespace glimfen
