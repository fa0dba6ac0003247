/*
 * Turns the outputs held by the Wayland connection into the desktop's screen list and passes their
 * changes on. screens() reads the connection afresh on each call and keeps no copy, so a handler
 * of onChanged sees the outputs as they are then. Each report from the connection restarts a
 * zero-interval single-shot timer, which folds a burst into one onChanged.
 */
#include "desktop/wayland/wayland_screen_source.h"

#include "desktop/screen_identity.h"
#include "desktop/wayland/wayland_connection.h"

namespace glimfen {

QString serialFromDescription(const QString& description, const QString& make, const QString& model,
                              const QString& name)
{
    if (make.isEmpty() || model.isEmpty() || name.isEmpty())
        return {};
    const QString head = make + QLatin1Char(' ') + model;
    const QString tail = QStringLiteral(" (") + name + QLatin1Char(')');
    if (!description.startsWith(head) || !description.endsWith(tail) ||
        description.size() < head.size() + tail.size())
        return {};
    // With make "ACME", model "X1" and name "DP-1", "ACME X1 123 (DP-1)" has 18 characters; head
    // and tail take 7 each, leaving " 123". The size test above keeps head and tail from
    // overlapping, which would make this length negative.
    const QString middle = description.mid(head.size(), description.size() - head.size() - tail.size());
    // The serial is separated from the model by a space; "MAKE MODEL (NAME)" has none.
    if (!middle.isEmpty() && !middle.startsWith(QLatin1Char(' ')))
        return {};
    return middle.trimmed();
}

QString outputStableID(const QString& make, const QString& model, const QString& description, const QString& name,
                       std::uint32_t globalName)
{
    return stableID(make, model, serialFromDescription(description, make, model, name), name, globalName);
}

WaylandScreenSource::WaylandScreenSource(std::shared_ptr<WaylandConnection> connection)
    : m_connection(std::move(connection))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        if (onChanged)
            onChanged();
    });
    m_connection->onOutputsChanged = [this] { m_coalesce.start(); };
}

WaylandScreenSource::~WaylandScreenSource()
{
    // The connection is shared and can outlive this object, while its callback holds a bare this.
    m_connection->onOutputsChanged = nullptr;
}

std::vector<ScreenInfo> WaylandScreenSource::screens()
{
    std::vector<ScreenInfo> list;
    const std::vector<const WaylandOutput*> outputs = m_connection->outputs();
    if (outputs.empty())
        return list;
    // Wayland has no primary output: the first announced one anchors the global space.
    const GlobalSpace space(outputs.front()->logicalGeometry());
    for (const WaylandOutput* o : outputs) {
        ScreenInfo info;
        info.displayID = o->globalName;
        info.stableID = outputStableID(o->make, o->model, o->description, o->name, o->globalName);
        info.geometry = o->logicalGeometry();
        info.frame = space.frame(info.geometry);
        info.backingScale = o->scale;
        list.push_back(info);
    }
    return list;
}

} // namespace glimfen
