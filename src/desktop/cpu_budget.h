#pragma once
// The CPU budget: on a software GL rasterizer every pixel is drawn by the processor, so
// the program holds its own cost (the whole process, all screens, and on GNOME the
// shell's) to a share of one core. Fed with the process's CPU time and the monotonic clock
// about once a second, it picks a quality level for all windows together: first a smaller
// drawable (a scale factor on the style's render scale, down to the style's floor), then a
// lower frame rate (down to 10 fps, or lower where a compositor's cost is counted too). It
// goes down as soon as a smoothed reading is clearly over the budget, and up one step at a
// time only after a hold and only when the step is predicted to stay well under it; every
// reversal doubles the hold, so the picture does not pump. A step up that is undone at
// once also teaches it how much dearer that level is than predicted, so a level that does
// not fit is not tried again and again.
// Plain logic: no clock, no timer, no Qt; the controller drives it.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace glimfen {

// What the machine reports to the budget: nothing here reads a clock of its own.
class CpuSource {
public:
    virtual ~CpuSource() = default;
    // CPU time (user + system, all threads) this process has used, seconds.
    virtual double processSeconds() = 0;
    // Monotonic wall time, seconds.
    virtual double wallSeconds() = 0;
};

// getrusage(RUSAGE_SELF) and the steady clock.
class ProcessCpuSource final : public CpuSource {
public:
    double processSeconds() override;
    double wallSeconds() override;
};

// This process's CPU time plus a peer's, read from /proc/PID/stat: on GNOME the shell
// composites every frame of ours, and on software GL that costs it more than drawing the
// frame costs us, so the budget holds the two together. A peer that has gone (or whose
// file cannot be read) adds what it had used until then.
class ProcessAndPeerCpuSource final : public CpuSource {
public:
    explicit ProcessAndPeerCpuSource(long peerPid) : m_peer(peerPid) {}
    double processSeconds() override;
    double wallSeconds() override { return m_own.wallSeconds(); }

private:
    ProcessCpuSource m_own;
    long m_peer;
    double m_peerSeconds = 0;
};

// User plus system seconds from the text of a /proc/PID/stat file (the process's name, in
// parentheses, may hold spaces and parentheses itself); nullopt when it is not one.
std::optional<double> statCpuSeconds(const std::string& statText, long ticksPerSecond);

// Whether the GL_RENDERER text names a software rasterizer (llvmpipe, softpipe, swrast).
bool softwareRenderer(const std::string& glRenderer);

class CpuBudget {
public:
    struct Level {
        double scale = 1; // factor on the style's render scale
        int fps = 24;
    };

    // percent: of one core, <= 0 means no budget (level 0 always). renderScale: the
    // style's; floor: the style's budgetFloor; fps: the user's rate. Keeps the current level
    // where the ladder allows it. startAtFloor (a software rasterizer, where a style drawn
    // at full scale costs far more than the budget): a style drawn at scale 1 starts at its
    // floor's scale rather than at the top, when the budget comes on or the ladder
    // changes, and climbs only after the longest first hold (firstHoldAtFloor).
    void configure(double percent, double renderScale, double floor, int fps, bool startAtFloor = false);
    // The lowest frame rate the ladder goes down to (minFps unless told): lower where the
    // budget holds a compositor's cost too, which grows with our frame rate, not with the
    // size we draw at. Takes effect at the next configure().
    void setLowestFps(int fps) { m_lowestFps = std::max(1, fps); }
    bool active() const { return m_percent > 0; }
    double percent() const { return m_percent; }

    // Forgets the last reading (after a pause: the idle time is not a measurement).
    void restart();
    // The next warmUp seconds of readings measure nothing (another style is shown: its
    // first seconds cost far more than it will). configure() does it itself when the
    // budget comes on or the ladder changes.
    void startWarmUp();
    // One reading; true when the level changed.
    bool sample(double cpuSeconds, double wallSeconds);

    const Level& level() const { return m_ladder[m_index]; }
    bool lowered() const { return m_index > 0; }
    // At the ladder's last level and still clearly over the budget (the smoothed reading).
    bool overAtLowest() const
    {
        return active() && m_index + 1 == m_ladder.size() && m_readings >= 2 && m_usage > m_percent * 1.1;
    }
    // The smoothed use in percent of one core (0 before two readings).
    double usage() const { return m_usage; }
    std::size_t levelIndex() const { return m_index; }
    std::size_t levelCount() const { return m_ladder.size(); }
    // One line for the log: "25% of one core, using 23%: scale 0.70, 24 fps".
    std::string describe() const;

    // The first seconds after the budget comes on or the ladder changes (a new style)
    // measure nothing: the style's shaders are compiled and the driver generates its code
    // then, which costs far more than the style will (seen: 69 % of a core where it then
    // used 15 %), and going down on that only means climbing back for a minute.
    static constexpr double warmUp = 4.0;
    // Seconds over the budget before going down, and the first hold before going up.
    static constexpr double holdDown = 2.0;
    // A minute at the least between a change and the next step up: a step up that does
    // not fit is undone within seconds, and two changes a minute show as pumping.
    static constexpr double holdUp = 60.0;
    static constexpr double maxHoldUp = 480.0;
    static constexpr double firstHoldAtFloor = 60.0;
    static constexpr int minFps = 10;

private:
    // Predicted use at ladder index i, from the use now at m_index: frame rate in
    // proportion, and of each frame a fixed 30 % (present, swap, simulation) plus 70 %
    // in proportion to the pixels drawn; times what a reversal taught about level i.
    double predict(std::size_t i) const;

    double m_percent = 0;
    int m_lowestFps = minFps;
    std::vector<Level> m_ladder{Level{}};
    std::size_t m_index = 0;
    bool m_haveLast = false;
    double m_lastCpu = 0, m_lastWall = 0;
    double m_usage = 0;
    int m_readings = 0;
    double m_lastChange = -1e9;
    double m_hold = holdUp;
    bool m_lastWasDown = false;
    // Per ladder level: how much dearer it came out than predicted when a step up to it
    // was undone (1 until then); kept while the ladder stays.
    std::vector<double> m_dearer{1.0};
    double m_predictedUp = 0; // the prediction that the last step up was made on
    bool m_holdFromFirstReading = false; // started at the floor: the hold runs from the next reading
    bool m_warmingUp = false;            // the warm-up has not started or not ended yet
    double m_warmEnd = 0;
};

} // namespace glimfen
