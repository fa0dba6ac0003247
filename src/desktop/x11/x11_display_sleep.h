#pragma once
// The X server's word that the displays sleep: its own screen saver (MIT-SCREEN-SAVER
// notify events) and DPMS. The server sends no DPMS events: its state is polled every
// two seconds, only while some window runs, and while the displays are asleep because of
// DPMS alone (else nothing would notice that they woke).

#include <memory>

#include <QTimer>

#include "desktop/screen_sleep_source.h"

namespace glimfen {

class X11Events;

class X11DisplaySleep final : public DisplaySleep {
public:
    explicit X11DisplaySleep(std::shared_ptr<X11Events> x11);
    bool asleep() const override { return m_xSaverOn || m_dpmsOff; }
    void setPolling(bool anyRunning) override;

private:
    void pollDpms();
    void updatePolling();
    void changed();

    std::shared_ptr<X11Events> m_x11;
    bool m_xSaverOn = false;
    bool m_dpmsOff = false;
    bool m_hasDpms = false;
    bool m_anyRunning = false;
    QTimer m_dpmsTimer;
};

} // namespace glimfen
