#pragma once
// The module's render thread: one for all the Wallpaper items in the process, with an
// event loop of its own (the views' frame timers run there). Everything the render device
// does happens on it: the device and its EGL context are made there, the styles' shaders
// compiled and their models built there, frames drawn and read back there. The GUI thread
// only posts work to it and is posted finished frames and results back; it never waits
// for it, not even when the last item goes: the thread then ends by itself after the work
// posted before, and the next render thread (the wallpaper chosen again) waits, on its
// own thread, for the last one to have ended before it sets up a device.

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace glimfen::plasma {

class RenderThread {
public:
    // Started at once; `last` runs on it after everything posted before the end.
    explicit RenderThread(std::function<void()> last);
    // Posts the end and returns at once.
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Runs `task` on the render thread, after the tasks posted before it.
    void post(std::function<void()> task);
    // Runs `task` on the GUI thread, from its event loop (from any thread).
    static void toGui(std::function<void()> task);

private:
    std::shared_ptr<QThread> m_thread;
    QObject* m_target; // lives on the render thread, deleted there when it ends
    std::function<void()> m_last;
};

} // namespace glimfen::plasma
