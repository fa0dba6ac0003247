/*
 * Turns the compositor's protocol events into lists of outputs and toplevels and announces changes
 * through two callbacks. The static listeners recover their object from the user data, then fill
 * in a record or call a connection method. A toplevel's values are held back and applied together
 * at its done event; an output's are written at once, but outputs() leaves it out until its first
 * done. open() finishes its round trips before Qt's event loop takes over reading. From then on
 * readEvents() and dispatchPending() deliver the events, until checkError() marks the connection
 * broken and reading and flushing stop.
 */
#include "desktop/wayland/wayland_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <wayland-client.h>

#include "desktop/wayland/wayland_platform.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace glimfen {

namespace {

// Versions this code speaks (the compositor may offer newer ones).
constexpr std::uint32_t compositorVersion = 4;
constexpr std::uint32_t layerShellVersion = 4;
// Version 3 is the first with the release request, which destroyOutput prefers.
constexpr std::uint32_t outputVersion = 3;
constexpr std::uint32_t xdgOutputManagerVersion = 3;
// The fullscreen state exists from version 2 on, the parent event from version 3.
constexpr std::uint32_t toplevelManagerVersion = 3;

// The cast is valid only because each registration that ends up here passes a WaylandConnection
// pointer as its user data.
WaylandConnection* connectionOf(void* data)
{
    return static_cast<WaylandConnection*>(data);
}

// --- registry ---

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version)
{
    connectionOf(data)->registryGlobal(name, interface, version);
}

void onGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    connectionOf(data)->registryGlobalRemove(name);
}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// --- outputs ---
// `data` of the output listeners is a pair of the connection and the output record.
struct OutputData {
    WaylandConnection* connection;
    WaylandOutput* output;
};

void outputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                    const char* make, const char* model, std::int32_t)
{
    WaylandOutput& o = *static_cast<OutputData*>(data)->output;
    o.position = QPoint(x, y);
    o.make = QString::fromUtf8(make ? make : "");
    o.model = QString::fromUtf8(model ? model : "");
}

// An output may list several modes; only the one flagged as current counts.
void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<OutputData*>(data)->output->modeSize = QSize(width, height);
}

// Sent after each batch of changes, not just the first, so ready is simply set again and the
// callback runs each time.
void outputDone(void* data, wl_output*)
{
    auto* d = static_cast<OutputData*>(data);
    d->output->ready = true;
    d->connection->outputChanged(*d->output);
}

// The lower bound of 1 keeps the division in logicalGeometry valid.
void outputScale(void* data, wl_output*, std::int32_t factor)
{
    static_cast<OutputData*>(data)->output->scale = std::max(1, factor);
}

// Name and description come from xdg-output (wl_output is bound at version 3).
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}

// The entries are positional and must follow the protocol's event order. Unused events still need
// a function, since libwayland aborts the program when an event meets a null entry.
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale, outputName,
                                           outputDescription};

void xdgLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y)
{
    static_cast<OutputData*>(data)->output->logicalPosition = QPoint(x, y);
}

void xdgLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height)
{
    static_cast<OutputData*>(data)->output->logicalSize = QSize(width, height);
}

void xdgDone(void* data, zxdg_output_v1* xdg)
{
    // From version 3 on, wl_output.done closes each change; before, this event did.
    auto* d = static_cast<OutputData*>(data);
    // Without the ready check an old xdg-output could announce an output whose wl_output
    // description is still incomplete.
    if (zxdg_output_v1_get_version(xdg) < 3 && d->output->ready)
        d->connection->outputChanged(*d->output);
}

void xdgName(void* data, zxdg_output_v1*, const char* name)
{
    static_cast<OutputData*>(data)->output->name = QString::fromUtf8(name ? name : "");
}

void xdgDescription(void* data, zxdg_output_v1*, const char* description)
{
    static_cast<OutputData*>(data)->output->description = QString::fromUtf8(description ? description : "");
}

const zxdg_output_v1_listener xdgOutputListener = {xdgLogicalPosition, xdgLogicalSize, xdgDone, xdgName,
                                                   xdgDescription};

// --- foreign toplevels ---
struct ToplevelData {
    WaylandConnection* connection;
    WaylandToplevel* toplevel;
};

void toplevelTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void toplevelAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}

// Enter and leave are increments, so nextOutputs is carried from one done event to the next and
// never cleared in between.
void toplevelOutputEnter(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output)
{
    static_cast<ToplevelData*>(data)->toplevel->nextOutputs.insert(output);
}

void toplevelOutputLeave(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output)
{
    static_cast<ToplevelData*>(data)->toplevel->nextOutputs.erase(output);
}

// Unlike the outputs, the states come as the complete current set, so the flags are cleared first
// and a state that is absent has ended. The array's size is in bytes: 8 bytes hold two states. If
// those are maximized and activated, only nextMaximized is set, as the default case skips the
// other.
void toplevelState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
{
    WaylandToplevel& t = *static_cast<ToplevelData*>(data)->toplevel;
    t.nextMaximized = t.nextMinimized = t.nextFullscreen = false;
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        switch (values[i]) {
        case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED: t.nextMaximized = true; break;
        case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED: t.nextMinimized = true; break;
        case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN: t.nextFullscreen = true; break;
        default: break;
        }
    }
}

void toplevelDoneEvent(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    auto* d = static_cast<ToplevelData*>(data);
    d->connection->toplevelDone(*d->toplevel);
}

// toplevelClosed deletes both the record and the ToplevelData that d points to, so nothing may use
// d after the call.
void toplevelClosedEvent(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    auto* d = static_cast<ToplevelData*>(data);
    d->connection->toplevelClosed(*d->toplevel);
}

void toplevelParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener toplevelListener = {
    toplevelTitle, toplevelAppId, toplevelOutputEnter, toplevelOutputLeave, toplevelState,
    toplevelDoneEvent, toplevelClosedEvent, toplevelParent};

void managerToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
{
    connectionOf(data)->toplevelAdded(handle);
}

void managerFinished(void* data, zwlr_foreign_toplevel_manager_v1*)
{
    connectionOf(data)->toplevelManagerFinished();
}

const zwlr_foreign_toplevel_manager_v1_listener managerListener = {managerToplevel, managerFinished};

// The listener data is read from each proxy and deleted before the proxy goes, because the proxy
// holds the only pointer to it. The xdg-output extends the wl_output and is destroyed first.
// Release tells the compositor that the client is done with the output; a plain destroy, for older
// versions, drops only the client's side.
void destroyOutput(WaylandOutput& o)
{
    if (o.xdgOutput) {
        delete static_cast<OutputData*>(zxdg_output_v1_get_user_data(o.xdgOutput));
        zxdg_output_v1_destroy(o.xdgOutput);
    }
    if (o.output) {
        delete static_cast<OutputData*>(wl_output_get_user_data(o.output));
        if (wl_output_get_version(o.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(o.output);
        else
            wl_output_destroy(o.output);
    }
    // Clearing the pointers makes a second call on the same record do nothing.
    o.xdgOutput = nullptr;
    o.output = nullptr;
}

void destroyToplevel(WaylandToplevel& t)
{
    if (t.handle) {
        delete static_cast<ToplevelData*>(zwlr_foreign_toplevel_handle_v1_get_user_data(t.handle));
        zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
        t.handle = nullptr;
    }
}

} // namespace

// A default QSize is empty, so an output that never got a logical size takes the fallback: a
// 3840x2160 mode at scale 2 gives 1920x1080 at the wl_output position.
QRect WaylandOutput::logicalGeometry() const
{
    if (!logicalSize.isEmpty())
        return QRect(logicalPosition, logicalSize);
    // No xdg-output: the mode size over the scale (rotated outputs aside).
    return QRect(position, modeSize / std::max(1, scale));
}

std::shared_ptr<WaylandConnection> WaylandConnection::open(QString* why)
{
    auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return std::shared_ptr<WaylandConnection>();
    };
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return fail(QStringLiteral("cannot connect to the Wayland compositor (%1)").arg(qEnvironmentVariable("WAYLAND_DISPLAY")));
    // The object exists before the registry listener is added because its address becomes the
    // listener's user data. With m_display stored at once, an early return below drops the last
    // reference and the destructor closes whatever was opened.
    std::shared_ptr<WaylandConnection> c(new WaylandConnection);
    c->m_display = display;
    c->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(c->m_registry, &registryListener, c.get());
    // First the globals, then what the bound objects report about themselves.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0)
        return fail(QStringLiteral("the Wayland connection failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Only the compositor global is required here. The layer shell and both managers may be
    // missing, so callers must expect layerShell() to be null.
    if (!c->m_compositor)
        return fail(QStringLiteral("the compositor offers no wl_compositor"));

    c->m_notifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, c.get());
    connect(c->m_notifier, &QSocketNotifier::activated, c.get(), &WaylandConnection::readEvents);
    // The connection is the context object, so Qt drops this hook when it is destroyed. The raw
    // pointer avoids a shared_ptr that would keep the connection alive through its own hook.
    // Flushing comes after dispatching so that requests made by the event handlers also leave
    // before the loop sleeps.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, c.get(), [raw = c.get()] {
            // Events another reader (the EGL library) took off the socket wait in our
            // queue without waking the notifier: dispatch them before sleeping.
            raw->dispatchPending();
            raw->flush();
        });
    return c;
}

// Proxies must go before the display they belong to, so the disconnect comes last. The flush
// before it sends the release and destroy requests queued by the steps above.
WaylandConnection::~WaylandConnection()
{
    if (!m_display)
        return;
    for (auto& t : m_toplevels)
        destroyToplevel(*t);
    m_toplevels.clear();
    if (m_toplevelManager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_toplevelManager);
    for (auto& [name, o] : m_outputs)
        destroyOutput(*o);
    m_outputs.clear();
    if (m_xdgOutputManager)
        zxdg_output_manager_v1_destroy(m_xdgOutputManager);
    // An older layer shell has no destroy request, so only the client's proxy is freed.
    if (m_layerShell) {
        if (zwlr_layer_shell_v1_get_version(m_layerShell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(m_layerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_layerShell));
    }
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void WaylandConnection::registryGlobal(std::uint32_t name, const char* interface, std::uint32_t version)
{
    // Binding at the lower of the two versions keeps the compositor from sending events that the
    // listeners don't know, and this code from asking for more than is offered. An offer of 5
    // against our 4 binds 4; an offer of 2 binds 2.
    auto bind = [&](const wl_interface* iface, std::uint32_t ours) {
        return wl_registry_bind(m_registry, name, iface, std::min(version, ours));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        m_compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, compositorVersion));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        m_layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, layerShellVersion));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        m_xdgOutputManager =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, xdgOutputManagerVersion));
        // Outputs announced before the manager get their xdg-output now.
        for (auto& [n, o] : m_outputs)
            watchOutput(*o);
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        m_toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            bind(&zwlr_foreign_toplevel_manager_v1_interface, toplevelManagerVersion));
        zwlr_foreign_toplevel_manager_v1_add_listener(m_toplevelManager, &managerListener, this);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<WaylandOutput>();
        o->globalName = name;
        o->output = static_cast<wl_output*>(bind(&wl_output_interface, outputVersion));
        // The listener data keeps the record's raw address. Moving the unique_ptr into the map
        // below leaves the record where it is, so the address stays valid.
        wl_output_add_listener(o->output, &outputListener, new OutputData{this, o.get()});
        watchOutput(*o);
        m_outputs[name] = std::move(o);
    }
}

// Called both when an output appears and when the manager appears, since globals come in no fixed
// order. Whichever comes second creates the xdg-output, and the check on o.xdgOutput prevents a
// duplicate.
void WaylandConnection::watchOutput(WaylandOutput& o)
{
    if (!m_xdgOutputManager || o.xdgOutput)
        return;
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &xdgOutputListener, new OutputData{this, &o});
}

// The name may belong to any kind of global, and those that aren't outputs are ignored. The record
// leaves the map before the callbacks run, so a handler that calls outputs() no longer sees it.
void WaylandConnection::registryGlobalRemove(std::uint32_t name)
{
    auto it = m_outputs.find(name);
    if (it == m_outputs.end())
        return;
    // The host's surfaces hold no reference to the output (it is named only when a
    // surface is made), so the proxy can go at once.
    wl_output* gone = it->second->output;
    // Both values are saved because the record is about to be erased. The pointer serves
    // afterwards only as a key for the toplevels' sets and is never dereferenced.
    const bool wasReady = it->second->ready;
    destroyOutput(*it->second);
    m_outputs.erase(it);
    bool toplevelsChanged = false;
    for (auto& t : m_toplevels) {
        // The erase stands left of the || so that it runs for every toplevel; the other way round,
        // the first hit would skip the rest.
        toplevelsChanged = t->outputs.erase(gone) > 0 || toplevelsChanged;
        t->nextOutputs.erase(gone);
    }
    if (wasReady && onOutputsChanged)
        onOutputsChanged();
    if (toplevelsChanged && onToplevelsChanged)
        onToplevelsChanged();
}

void WaylandConnection::outputChanged(WaylandOutput&)
{
    if (onOutputsChanged)
        onOutputsChanged();
}

std::vector<const WaylandOutput*> WaylandConnection::outputs() const
{
    std::vector<const WaylandOutput*> list;
    for (const auto& [name, o] : m_outputs)
        if (o->ready)
            list.push_back(o.get());
    return list;
}

// Null for an unknown name and also for an output still waiting for its first done event. The
// pointer is valid until the output is removed.
const WaylandOutput* WaylandConnection::output(std::uint32_t globalName) const
{
    auto it = m_outputs.find(globalName);
    return it != m_outputs.end() && it->second->ready ? it->second.get() : nullptr;
}

// The listener is attached while the manager's event is being handled, before the handle's own
// events are dispatched. The new entry has no outputs and no states, so it covers nothing until
// its first done event, which is also when the change is announced.
void WaylandConnection::toplevelAdded(zwlr_foreign_toplevel_handle_v1* handle)
{
    auto t = std::make_unique<WaylandToplevel>();
    t->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, new ToplevelData{this, t.get()});
    m_toplevels.push_back(std::move(t));
}

void WaylandConnection::toplevelDone(WaylandToplevel& t)
{
    // Copied rather than moved, because later enter and leave events build on this set: a window
    // on A that enters B must end up with both.
    t.outputs = t.nextOutputs;
    t.maximized = t.nextMaximized;
    t.minimized = t.nextMinimized;
    t.fullscreen = t.nextFullscreen;
    if (onToplevelsChanged)
        onToplevelsChanged();
}

// The reference is dead once the entry is erased. The callback runs last and finds the list
// without the closed toplevel.
void WaylandConnection::toplevelClosed(WaylandToplevel& t)
{
    destroyToplevel(t);
    std::erase_if(m_toplevels, [&](const auto& p) { return p.get() == &t; });
    if (onToplevelsChanged)
        onToplevelsChanged();
}

// offersForeignToplevels() is false from here on, and the null pointer keeps the destructor from
// destroying the manager twice.
void WaylandConnection::toplevelManagerFinished()
{
    zwlr_foreign_toplevel_manager_v1_destroy(m_toplevelManager);
    m_toplevelManager = nullptr;
}

void WaylandConnection::flush()
{
    if (m_broken)
        return;
    // EAGAIN means the socket's buffer is full, not that the connection failed; the rest stays
    // queued for a later flush.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN)
        checkError();
}

// libwayland's read protocol: prepare_read succeeds only with an empty queue and announces the
// intent to read, which lets several readers share the socket. A successful prepare must be
// followed by a read or a cancel. Reading only queues the events, hence the dispatch at the end.
void WaylandConnection::readEvents()
{
    if (m_broken)
        return;
    // Events already queued go first; a dispatch that fails (the connection is gone, its
    // error set) leaves them queued, and asking again would go round for ever.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            checkError();
            return;
        }
    }
    if (wl_display_read_events(m_display) < 0) {
        checkError();
        return;
    }
    dispatchPending();
}

void WaylandConnection::dispatchPending()
{
    if (m_broken)
        return;
    if (wl_display_dispatch_pending(m_display) < 0)
        checkError();
}

// Returns whether the connection is broken. Only the first failure logs and ends the event loop;
// later ones find m_broken set and change nothing.
bool WaylandConnection::checkError()
{
    int error = wl_display_get_error(m_display);
    // A read or dispatch that failed without setting the display's error (it sets one
    // for every failure but EAGAIN) still means the connection is unusable.
    if (!error && errno != EAGAIN && errno != EINTR)
        error = errno;
    if (!error || m_broken)
        return m_broken;
    m_broken = true;
    // A closed socket keeps reporting itself readable, so an enabled notifier would fire again and
    // again.
    m_notifier->setEnabled(false);
    qWarning("glimfen-desktop: lost the connection to the Wayland compositor (%s)", std::strerror(error));
    QCoreApplication::exit(1);
    return true;
}

namespace {
void probeGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        *static_cast<bool*>(data) = true;
}
void probeGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener probeListener = {probeGlobal, probeGlobalRemove};
} // namespace

// Gives three answers: true or false once the compositor has listed its globals, and nullopt when
// it can't be reached or the round trip fails. One round trip is enough because nothing is bound.
// The listener writes to a local variable, which is fine because the registry is destroyed before
// the function returns.
std::optional<bool> waylandOffersLayerShell()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return std::nullopt;
    bool found = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &probeListener, &found);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered ? std::optional<bool>(found) : std::nullopt;
}

} // namespace glimfen
