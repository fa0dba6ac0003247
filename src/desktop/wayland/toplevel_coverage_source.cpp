/*
 * Answers coverage queries by reading the connection's toplevel list afresh each time, with no
 * cache of its own. Changes reach onChanged through the connection's single callback slot, so a
 * connection serves one source at a time.
 */
#include "desktop/wayland/toplevel_coverage_source.h"

#include "desktop/wayland/wayland_connection.h"

namespace glimfen {

bool coversOutputs(const WaylandToplevel& t)
{
    return (t.fullscreen || t.maximized) && !t.minimized;
}

ToplevelCoverageSource::ToplevelCoverageSource(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection))
{
    m_connection->onToplevelsChanged = [this] {
        if (onChanged)
            onChanged();
    };
}

ToplevelCoverageSource::~ToplevelCoverageSource()
{
    // The installed lambda captures this, and the shared connection may outlive the source.
    m_connection->onToplevelsChanged = nullptr;
}

bool ToplevelCoverageSource::covered(const QRect& geometry)
{
    // The window covering `geometry` is the one on the output of that geometry.
    for (const WaylandOutput* o : m_connection->outputs()) {
        if (o->logicalGeometry() != geometry)
            continue;
        for (const auto& t : m_connection->toplevels())
            if (coversOutputs(*t) && t->outputs.count(o->output))
                return true;
    }
    return false;
}

} // namespace glimfen
