#pragma once
// The desktop host's own connection to the Wayland compositor (not Qt's): the globals it
// binds (compositor, layer shell, xdg-output manager, foreign-toplevel manager), the
// outputs with what they report about themselves, and the other clients' toplevels.
// Events are read and dispatched on the main thread from Qt's event loop; requests are
// flushed each time the loop is about to wait. A broken connection (the compositor went
// away) ends the program's event loop with exit code 1.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QObject>
#include <QRect>
#include <QString>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
class QSocketNotifier;

namespace glimfen {

struct WaylandOutput {
    std::uint32_t globalName = 0;  // the registry's name of the wl_output global
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    QString name;         // connector name ("DP-1"), from xdg-output
    QString description;  // from xdg-output
    QString make, model;  // from wl_output.geometry
    QPoint position;      // wl_output.geometry, compositor space
    QSize modeSize;       // current mode, pixels
    int scale = 1;        // wl_output.scale
    QPoint logicalPosition;
    QSize logicalSize;    // from xdg-output; empty when there is none
    bool ready = false;   // the first full description has arrived

    // The output's rectangle in the compositor's logical space.
    QRect logicalGeometry() const;
};

struct WaylandToplevel {
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::set<wl_output*> outputs;
    bool maximized = false, minimized = false, fullscreen = false;
    // Arrived but not yet applied (they apply together at the handle's done event).
    std::set<wl_output*> nextOutputs;
    bool nextMaximized = false, nextMinimized = false, nextFullscreen = false;
};

class WaylandConnection : public QObject {
    Q_OBJECT
public:
    // Connects to the compositor named by WAYLAND_DISPLAY and learns its globals and
    // outputs (two round trips). nullptr, with the reason in *why, when it cannot.
    static std::shared_ptr<WaylandConnection> open(QString* why = nullptr);
    ~WaylandConnection() override;

    wl_display* display() const { return m_display; }
    wl_compositor* compositor() const { return m_compositor; }
    zwlr_layer_shell_v1* layerShell() const { return m_layerShell; }
    bool offersForeignToplevels() const { return m_toplevelManager != nullptr; }

    // The outputs whose description is complete, by global name (the order they came in).
    std::vector<const WaylandOutput*> outputs() const;
    const WaylandOutput* output(std::uint32_t globalName) const;
    const std::vector<std::unique_ptr<WaylandToplevel>>& toplevels() const { return m_toplevels; }

    // An output was added, removed or changed its description.
    std::function<void()> onOutputsChanged;
    // A toplevel appeared, changed (after its done event) or closed.
    std::function<void()> onToplevelsChanged;

    // Sends the queued requests now.
    void flush();

    // Listener entry points (called from the protocol listeners in the .cpp).
    void registryGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
    void registryGlobalRemove(std::uint32_t name);
    void outputChanged(WaylandOutput& output);
    void toplevelAdded(zwlr_foreign_toplevel_handle_v1* handle);
    void toplevelDone(WaylandToplevel& toplevel);
    void toplevelClosed(WaylandToplevel& toplevel);
    void toplevelManagerFinished();

private:
    WaylandConnection() = default;
    void watchOutput(WaylandOutput& output);
    void readEvents();
    void dispatchPending();
    bool checkError();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    zxdg_output_manager_v1* m_xdgOutputManager = nullptr;
    std::uint32_t m_xdgOutputVersion = 0;
    zwlr_foreign_toplevel_manager_v1* m_toplevelManager = nullptr;
    std::map<std::uint32_t, std::unique_ptr<WaylandOutput>> m_outputs;
    std::vector<std::unique_ptr<WaylandToplevel>> m_toplevels;
    QSocketNotifier* m_notifier = nullptr;
    bool m_broken = false;
};

} // namespace glimfen
