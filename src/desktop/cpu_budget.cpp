#include "desktop/cpu_budget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include "render/device.h"

namespace glimfen {

double ProcessCpuSource::processSeconds()
{
    rusage r{};
    if (getrusage(RUSAGE_SELF, &r) != 0)
        return 0;
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double ProcessCpuSource::wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<double> statCpuSeconds(const std::string& statText, long ticksPerSecond)
{
    // "PID (NAME) STATE PPID ...": utime and stime are the 14th and 15th fields, the 12th
    // and 13th after the name's closing parenthesis.
    const std::size_t close = statText.rfind(')');
    if (close == std::string::npos || ticksPerSecond <= 0)
        return std::nullopt;
    std::istringstream rest(statText.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 1; i <= 13; ++i) {
        if (!(rest >> field))
            return std::nullopt;
        if (i == 12 || i == 13) {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(field.c_str(), &end, 10);
            if (!end || *end != '\0' || field[0] == '-')
                return std::nullopt;
            (i == 12 ? utime : stime) = v;
        }
    }
    return double(utime + stime) / double(ticksPerSecond);
}

double ProcessAndPeerCpuSource::processSeconds()
{
    if (m_peer > 0) {
        std::ifstream f("/proc/" + std::to_string(m_peer) + "/stat");
        std::string text;
        std::getline(f, text);
        const std::optional<double> s = statCpuSeconds(text, ::sysconf(_SC_CLK_TCK));
        if (s && *s >= m_peerSeconds)
            m_peerSeconds = *s;
        else if (!s)
            m_peer = 0; // gone: its pid may be another process's next
    }
    return m_own.processSeconds() + m_peerSeconds;
}

bool softwareRenderer(const std::string& glRenderer)
{
    return render::Device::isSoftwareRenderer(glRenderer);
}

void CpuBudget::configure(double percent, double renderScale, double floor, int fps, bool startAtFloor)
{
    std::vector<Level> ladder;
    const int topFps = std::max(fps, 1);
    // Drawable scale first, in steps of 15 %, down to the floor (never above 1).
    double f = 1;
    ladder.push_back({f, topFps});
    if (renderScale > 0 && floor < renderScale) {
        const double minF = floor / renderScale;
        while (f * 0.85 >= minF - 1e-9) {
            f *= 0.85;
            ladder.push_back({f, topFps});
        }
        if (f > minF + 0.02) {
            f = minF;
            ladder.push_back({f, topFps});
        }
    }
    // Then the frame rate, in steps of 20 %, down to 10 fps (or the lowest set).
    for (int r = topFps; r > m_lowestFps;) {
        r = std::max(m_lowestFps, std::min(r - 1, int(std::lround(r * 0.8))));
        ladder.push_back({f, r});
    }
    const bool same = ladder.size() == m_ladder.size() &&
                      std::equal(ladder.begin(), ladder.end(), m_ladder.begin(), [](const Level& a, const Level& b) {
                          return a.scale == b.scale && a.fps == b.fps;
                      });
    // The level where the drawable reaches the floor, at the user's rate.
    std::size_t floorIndex = 0;
    while (floorIndex + 1 < ladder.size() && ladder[floorIndex + 1].fps == topFps)
        ++floorIndex;
    const bool wasActive = active();
    m_percent = percent > 0 ? percent : 0;
    if (!same) {
        m_ladder = std::move(ladder);
        m_dearer.assign(m_ladder.size(), 1.0);
        m_index = std::min(m_index, m_ladder.size() - 1);
    }
    if (startAtFloor && renderScale >= 1 && active() && (!same || !wasActive) && m_index < floorIndex) {
        m_index = floorIndex;
        m_lastWasDown = true;
        m_hold = firstHoldAtFloor;
        m_holdFromFirstReading = true;
    }
    if (!active())
        m_index = 0;
    if (active() && (!same || !wasActive))
        startWarmUp();
    restart();
}

void CpuBudget::startWarmUp()
{
    m_warmingUp = true;
    m_warmEnd = -1; // from the next reading
}

void CpuBudget::restart()
{
    m_haveLast = false;
    m_readings = 0;
    m_usage = 0;
}

double CpuBudget::predict(std::size_t i) const
{
    const Level& now = m_ladder[m_index];
    const Level& to = m_ladder[i];
    const double pixels = (to.scale * to.scale) / (now.scale * now.scale);
    return m_usage * (double(to.fps) / double(now.fps)) * (0.3 + 0.7 * pixels) * m_dearer[i];
}

bool CpuBudget::sample(double cpuSeconds, double wallSeconds)
{
    if (!active())
        return false;
    if (!m_haveLast || wallSeconds - m_lastWall > 10 || wallSeconds < m_lastWall) {
        // The first reading, or a gap (a pause, a stall): start the measurement here.
        m_haveLast = true;
        m_lastCpu = cpuSeconds;
        m_lastWall = wallSeconds;
        if (m_holdFromFirstReading)
            m_lastChange = wallSeconds; // the start at the floor counts as a step down
        m_holdFromFirstReading = false;
        return false;
    }
    if (m_warmingUp) {
        if (m_warmEnd < 0)
            m_warmEnd = wallSeconds + warmUp;
        if (wallSeconds < m_warmEnd) {
            m_lastCpu = cpuSeconds; // the measurement starts after it
            m_lastWall = wallSeconds;
            return false;
        }
        m_warmingUp = false;
    }
    const double dt = wallSeconds - m_lastWall;
    if (dt < 0.5)
        return false; // too short to mean anything; the next reading covers it
    const double use = 100 * std::max(cpuSeconds - m_lastCpu, 0.0) / dt;
    m_lastCpu = cpuSeconds;
    m_lastWall = wallSeconds;
    m_usage = m_readings == 0 ? use : 0.5 * m_usage + 0.5 * use;
    ++m_readings;
    if (m_readings < 2)
        return false;

    const double since = wallSeconds - m_lastChange;
    // A step up that has lasted twice the hold without a step down was right: the next
    // one may come after the first hold again.
    if (!m_lastWasDown && since >= 2 * m_hold)
        m_hold = holdUp;
    std::size_t to = m_index;
    if (m_usage > m_percent * 1.1 && since >= holdDown && m_index + 1 < m_ladder.size()) {
        // Down: straight to the first level predicted to fit, or the last one.
        to = m_index + 1;
        while (to + 1 < m_ladder.size() && predict(to) > m_percent * 0.9)
            ++to;
        if (!m_lastWasDown && since < 2 * m_hold) {
            m_hold = std::min(m_hold * 2, maxHoldUp); // it went up too soon: wait longer next time
            // And this level costs more than the prediction said: remember by how much.
            if (m_predictedUp > 0)
                m_dearer[m_index] = std::max(m_dearer[m_index], m_dearer[m_index] * m_usage / m_predictedUp);
        }
        m_lastWasDown = true;
    } else if (m_index > 0 && since >= m_hold && predict(m_index - 1) <= m_percent * 0.8) {
        // Up: one step, when it is predicted to stay well inside the budget.
        to = m_index - 1;
        m_predictedUp = predict(to);
        m_lastWasDown = false;
    }
    if (to == m_index)
        return false;
    m_index = to;
    m_lastChange = wallSeconds;
    m_readings = 0; // what the old level cost says little about the new one
    return true;
}

std::string CpuBudget::describe() const
{
    char line[160];
    if (!active()) {
        std::snprintf(line, sizeof line, "off");
        return line;
    }
    std::snprintf(line, sizeof line, "%g%% of one core, using %.0f%%: scale %.2f, %d fps%s", m_percent, m_usage,
                  level().scale, level().fps, lowered() ? " (lowered)" : "");
    return line;
}

} // namespace glimfen
