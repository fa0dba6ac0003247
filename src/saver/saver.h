#pragma once
// The screen saver's loop over one window: the renderer stays paused and the saver draws
// one frame every 1/30 s from its own timer (the renderer advances by the real time since
// its last frame, at most 0.1 s, so a saver stopped and continued by its host goes on
// smoothly). Settings are read from the saver domain when it starts and again whenever
// the stored file changes (the options window's OK in another process). Once stopped (its
// host's stop signal, or the window went away) no frame is drawn again.

#include <functional>
#include <string>

#include <QTimer>

#include "settings/saver_settings.h"

namespace glimfen {
class DefaultsStore;
namespace render {
class NativeBackground;
}
} // namespace glimfen

namespace glimfen::saver {

// The window the saver draws into, as far as the loop needs it.
class SaverWindow {
public:
    virtual ~SaverWindow() = default;
    // Reads what the window system has to report; false once the window is gone.
    virtual bool check() = 0;
};

class Saver {
public:
    // One animation step every 1/30 s.
    static constexpr int kStepMs = 33;
    // How many steps pass between two looks at the settings file (about half a second).
    static constexpr int kStepsPerSettingsCheck = 15;

    // `renderer` may be null (no GL for the window): the loop then only watches the window.
    Saver(SaverWindow& window, DefaultsStore& store, SaverOverrides overrides, render::NativeBackground* renderer);

    // Applies the settings and starts the timer.
    void start();
    // One animation step: checks the window, now and then the settings, and draws a frame.
    void step();
    // No more frames; `onStopped` is called once, with the reason.
    void stop(const std::string& why);
    bool stopped() const { return m_stopped; }

    // The stored settings with this run's overrides, as last applied.
    const SaverSettings& applied() const { return m_applied; }
    long framesDrawn() const { return m_frames; }

    std::function<void(const std::string& why)> onStopped;

private:
    void applySettings(const SaverSettings& s);

    SaverWindow& m_window;
    DefaultsStore& m_store;
    SaverOverrides m_overrides;
    render::NativeBackground* m_renderer;
    SaverSettings m_applied;
    QTimer m_timer;
    int m_stepsSinceCheck = 0;
    long m_frames = 0;
    bool m_stopped = false;
};

} // namespace glimfen::saver
