// glimfen-render time: per-frame cost of styles on the headless GPU device, split into the
// simulation (the model's frame()), encoding (the rest of the renderer's frame on the
// processor) and GPU completion (waiting for the GPU to finish the frame).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "render/device.h"
#include "tools/commands.h"
#include "tools/headless_run.h"

namespace glimfen::tools {

namespace {

const char* kTimeHelp =
    "usage: glimfen-render time --style ID|all --size WxH [--frames N] [--scale K] [options]\n"
    "Draws N frames (default 120) at 60 a second on the headless GPU device and prints, per\n"
    "style, the median and largest cost per frame in milliseconds of the simulation,\n"
    "encoding, and GPU completion (waiting after each frame until the GPU is done).\n"
    "The first frame, which pays for first-use work, is left out of the figures.\n"
    "Options:\n"
    "  --frames N          frames to draw (default 120)\n"
    "  --scale K           pixels per point (default 1)\n";

// In milliseconds, although stat() takes its samples in seconds. Both stay 0 when there are no
// samples.
struct Stat {
    double median = 0, max = 0;
};

// Takes the samples by value because it sorts them. An even count averages the middle two: 1, 2, 3
// and 4 ms give a median of 2.5 and a maximum of 4.
Stat stat(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median * 1000, v.back() * 1000};
}

} // namespace

int timeCommand(const std::vector<std::string>& words)
{
    StyleOptions opt;
    long long frames = 120;
    double scale = 1;
    cli::Args args(words);
    while (!args.done()) {
        const std::string o = args.next();
        if (o == "--help" || o == "-h") {
            std::cout << kTimeHelp << StyleOptions::budgetLevelHelp() << StyleOptions::help();
            return 0;
        }
        // The shared options are tried first, and the names below are compared only when neither
        // call took the option.
        if (opt.take(o, args) || opt.takeBudgetLevel(o, args))
            continue;
        // At least 2, because the first frame is not counted and one sample must remain.
        if (o == "--frames")
            frames = cli::parseInteger(o, args.value(o), 2, 100000);
        else if (o == "--scale") {
            scale = cli::parseNumber(o, args.value(o));
            // Written as a negated range so that a NaN, for which both comparisons are false, is
            // refused too.
            if (!(scale > 0 && scale <= 8))
                throw cli::UsageError("--scale takes a number above 0 and at most 8");
        } else
            throw cli::UsageError("time: unknown option \"" + o + "\" (see glimfen-render time --help)");
    }
    std::vector<std::string> styles;
    // "all" is a word of this command and not a style id, so it bypasses finish(), which raises a
    // usage error for an unknown style.
    if (opt.style == "all") {
        for (const auto& [id, s] : NativeStyle::all())
            styles.push_back(id);
    } else {
        opt.finish();
        styles.push_back(opt.style);
    }
    render::Device* device = render::Device::shared();
    if (!device || !render::Device::available()) {
        std::cerr << "glimfen-render time: the native renderer is not available: " << render::Device::unavailableReason()
                  << "\n";
        return 1;
    }

    std::printf("%s, %gx%g points at scale %g, %lld frames (ms per frame)\n", device->name(), opt.width, opt.height,
                scale, frames);
    std::printf("%-10s %9s %9s %9s %9s %9s %9s %9s\n", "style", "drawable", "sim med", "sim max", "enc med", "enc max",
                "gpu med", "gpu max");
    int status = 0;
    for (const std::string& id : styles) {
        StyleOptions one = opt;
        one.style = id;
        HeadlessRun run(one, scale, 60);
        // A style that cannot be drawn gets a line in the table with the reason and makes the exit
        // status 1, but the remaining styles are still measured.
        if (const std::string why = run.problem(); !why.empty()) {
            std::printf("%-10s not drawn: %s\n", id.c_str(), why.c_str());
            status = 1;
            continue;
        }
        std::vector<double> sim, enc, gpu;
        for (long long i = 0; i < frames; ++i) {
            // The style's clock advances by exactly 1/60 second a frame however long the drawing
            // takes, so a slow machine is given the same frame times as a fast one.
            run.drawAt(double(i) / 60, std::size_t(i));
            // Started after drawAt() has returned, so this covers only the waiting that is left.
            // Finishing each frame here also keeps its GPU work from running into the next frame's
            // figures.
            const auto t0 = std::chrono::steady_clock::now();
            device->finish();
            const double wait = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Skipped only after finish(), so the first frame's GPU work is over before the second
            // is timed. The default 120 frames leave 119 samples.
            if (i == 0)
                continue;
            sim.push_back(run.renderer().lastTiming().simulation);
            enc.push_back(run.renderer().lastTiming().encoding);
            gpu.push_back(wait);
        }
        // The three are sorted separately, so the largest values in one row may come from
        // different frames and need not add up to the cost of any single one.
        const Stat s = stat(sim), e = stat(enc), g = stat(gpu);
        const std::string size =
            std::to_string(run.view().drawableWidth()) + "x" + std::to_string(run.view().drawableHeight());
        std::printf("%-10s %9s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", id.c_str(), size.c_str(), s.median, s.max,
                    e.median, e.max, g.median, g.max);
        // Shows each row as soon as its style is done, even when the output goes to a pipe and
        // would be held in a buffer.
        std::fflush(stdout);
    }
    return status;
}

} // namespace glimfen::tools
