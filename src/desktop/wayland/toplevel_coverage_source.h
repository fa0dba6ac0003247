#pragma once
// Covered screens on Wayland, from the compositor's list of every client's toplevels
// (wlr-foreign-toplevel-management): an output is covered while a toplevel on it is
// fullscreen or maximised and not minimised. Without that protocol nothing is ever
// covered (the compositor then still sends no frame callbacks to a surface it hides).

#include <memory>

#include <QObject>

#include "desktop/platform_sources.h"

namespace glimfen {

class WaylandConnection;
struct WaylandToplevel;

// Whether this toplevel, as last reported, covers the whole of its outputs.
bool coversOutputs(const WaylandToplevel& toplevel);

class ToplevelCoverageSource : public QObject, public CoverageSource {
    Q_OBJECT
public:
    explicit ToplevelCoverageSource(std::shared_ptr<WaylandConnection> connection);
    ~ToplevelCoverageSource() override;
    bool covered(const QRect& geometry) override;

private:
    std::shared_ptr<WaylandConnection> m_connection;
};

} // namespace glimfen
