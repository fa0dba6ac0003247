/*
 * Runs the saver's timer-driven loop. start() applies the stored settings and starts the timer;
 * after that step() first checks the window, then at intervals the settings, and draws last.
 * m_applied is what a fresh reading is compared with, and m_stopped is never cleared, so a stopped
 * saver cannot be started again.
 */
#include "saver/saver.h"

#include <QtGlobal>

#include "render/native_background.h"
#include "settings/defaults_store.h"

namespace glimfen::saver {

Saver::Saver(SaverWindow& window, DefaultsStore& store, SaverOverrides overrides, render::NativeBackground* renderer)
    : m_window(window), m_store(store), m_overrides(std::move(overrides)), m_renderer(renderer)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kStepMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
}

void Saver::start()
{
    if (m_stopped)
        return;
    applySettings(m_overrides.appliedTo(SaverSettings::read(m_store)));
    m_timer.start();
}

void Saver::applySettings(const SaverSettings& s)
{
    // Recorded before the check below, so settings with no native form are not applied again at
    // each look while they stay unchanged.
    m_applied = s;
    const auto native = saverNativeSettings(s);
    if (!native)
        return;
    qInfo("glimfen-saver: showing %s (colours %s, speed %g, brightness %g)", native->style.id.c_str(),
          native->palette.id.c_str(), s.speed, s.brightness);
    // The renderer stays paused: apply() draws one frame with the new settings at once.
    if (m_renderer)
        m_renderer->apply(*native);
}

void Saver::step()
{
    if (m_stopped)
        return;
    if (!m_window.check()) {
        stop("the window went away");
        return;
    }
    // 15 steps of 33 ms make a look about every 495 ms.
    if (++m_stepsSinceCheck >= kStepsPerSettingsCheck) {
        m_stepsSinceCheck = 0;
        // Reading is a stat of the file unless another process replaced it.
        const SaverSettings now = m_overrides.appliedTo(SaverSettings::read(m_store));
        if (!(now == m_applied))
            applySettings(now);
    }
    if (m_renderer) {
        m_renderer->drawFrame();
        ++m_frames;
    }
}

void Saver::stop(const std::string& why)
{
    if (m_stopped)
        return;
    // Set before onStopped runs, so a stop() made from inside the callback returns at once.
    m_stopped = true;
    m_timer.stop();
    if (onStopped)
        onStopped(why);
}

} // namespace glimfen::saver
