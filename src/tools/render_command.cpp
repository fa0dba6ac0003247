// glimfen-render render: draws a style through the real renderer on the headless GPU
// device and writes PNG stills.

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include <QImage>

#include "render/device.h"
#include "tools/commands.h"
#include "tools/headless_run.h"

namespace glimfen::tools {

namespace {

const char* kRenderHelp =
    "usage: glimfen-render render --style ID --size WxH [options] (--out FILE.png | --out-dir DIR)\n"
    "Draws the style with the native renderer on the headless GPU device and writes PNGs of\n"
    "what a window of that size would show.\n"
    "Options:\n"
    "  --scale K           pixels per point of the imagined screen (default 1)\n"
    "  --time T            run T seconds at 60 frames a second and write the last frame\n"
    "  --frames N          draw N frames (default 1) ...\n"
    "  --fps F             ... F a second (default 60); the first has dt 0, later ones 1/F\n"
    "                      (the renderer caps dt at 0.1 s)\n"
    "  --out FILE.png      write the last frame there\n"
    "  --out-dir DIR       write every frame there as ID-0000.png, ID-0001.png, ...\n"
    "  --drawable          write the drawable as drawn (the style's render scale) instead of\n"
    "                      stretching it over the window's pixels\n";

// Reads the view back and saves it, giving false when the read returns no image or the save fails.
// outW and outH only matter when raw is false; with raw set the PNG keeps the drawable's own size.
bool writePng(const render::HeadlessView& view, int outW, int outH, bool raw, const std::string& path)
{
    const Image img = view.read();
    if (img.empty())
        return false;
    // This QImage only borrows img's pixels, with a stride of four bytes per pixel, so img has to
    // outlive it. The conversion on the next line goes to a different format and so makes its own
    // buffer, and RGB32 leaves the PNG without transparency.
    QImage q(img.rgba.data(), img.width, img.height, img.width * 4, QImage::Format_RGBA8888);
    QImage out = q.convertToFormat(QImage::Format_RGB32);
    // A window shows the drawable stretched over its pixels with a linear filter.
    if (!raw && (out.width() != outW || out.height() != outH))
        out = out.scaled(outW, outH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out.save(QString::fromStdString(path), "PNG");
}

} // namespace

// Parses everything first, then draws frames in order and writes the ones that have a path.
// Returns 0 after help or a full run and 1 when drawing or writing fails; bad options leave as a
// UsageError before any frame is drawn.
int renderCommand(const std::vector<std::string>& words)
{
    StyleOptions opt;
    // A time of -1 means --time was not given, which works because the option accepts only 0 and
    // up.
    double scale = 1, time = -1, fps = 60;
    long long frames = 1;
    bool framesGiven = false, raw = false;
    std::string out, outDir;
    cli::Args args(words);
    while (!args.done()) {
        const std::string o = args.next();
        if (o == "--help" || o == "-h") {
            std::cout << kRenderHelp << StyleOptions::budgetLevelHelp() << StyleOptions::help();
            return 0;
        }
        // The shared options get the first look; each call returns false without touching args
        // when the word is not its own, so the chain below still sees it.
        if (opt.take(o, args) || opt.takeBudgetLevel(o, args))
            continue;
        if (o == "--scale") {
            scale = cli::parseNumber(o, args.value(o));
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too.
            if (!(scale > 0 && scale <= 8))
                throw cli::UsageError("--scale takes a number above 0 and at most 8");
        } else if (o == "--time") {
            time = cli::parseNumber(o, args.value(o));
            if (!(time >= 0 && time <= 3600))
                throw cli::UsageError("--time takes seconds from 0 to 3600");
        } else if (o == "--frames") {
            frames = cli::parseInteger(o, args.value(o), 1, 100000);
            framesGiven = true;
        } else if (o == "--fps") {
            fps = cli::parseNumber(o, args.value(o));
            if (!(fps > 0 && fps <= 1000))
                throw cli::UsageError("--fps takes a rate above 0 and at most 1000");
        } else if (o == "--out") {
            out = args.value(o);
        } else if (o == "--out-dir") {
            outDir = args.value(o);
        } else if (o == "--drawable") {
            raw = true;
        } else {
            throw cli::UsageError("render: unknown option \"" + o + "\" (see glimfen-render render --help)");
        }
    }
    opt.finish();
    // The two sides are equal when both paths are missing or both are given, so one test refuses
    // both mistakes.
    if (out.empty() == outDir.empty())
        throw cli::UsageError("render needs exactly one of --out FILE.png and --out-dir DIR");
    if (time >= 0 && framesGiven)
        throw cli::UsageError("--time and --frames cannot be used together");
    // The extra frame is the one at time 0: --time 0.5 gives 30 + 1 = 31 frames, the last with
    // index 30 at 30/60 = 0.5 s, and --time 0 gives a single frame. The rate is 60 here whatever
    // --fps said.
    if (time >= 0) {
        fps = 60;
        frames = (long long)std::llround(time * 60) + 1;
    }
    if (!outDir.empty()) {
        // The error code keeps create_directories from throwing; whether the folder is there
        // afterwards is what decides, so one that already existed is fine.
        std::error_code ec;
        std::filesystem::create_directories(outDir, ec);
        if (!std::filesystem::is_directory(outDir))
            throw cli::UsageError("--out-dir: cannot make the folder " + outDir);
    }

    HeadlessRun run(opt, scale, int(std::lround(fps)));
    if (const std::string why = run.problem(); !why.empty()) {
        std::cerr << "glimfen-render render: cannot draw \"" << opt.style << "\": " << why << "\n";
        return 1;
    }
    // The window's size in pixels, at least 1 each way so that scaling never gets an empty target:
    // 1440x900 at scale 1.5 gives 2160x1350.
    const int outW = int(std::max(std::round(opt.width * scale), 1.0));
    const int outH = int(std::max(std::round(opt.height * scale), 1.0));
    for (long long i = 0; i < frames; ++i) {
        // The time comes from the index instead of a running sum, so rounding does not pile up.
        // With --time, a T between two frames caps the last one: 0.992 s rounds to 60 steps, and
        // frame 60 is drawn at 0.992, not 1.0.
        run.drawAt(time >= 0 ? std::min(double(i) / 60, time) : double(i) / fps, std::size_t(i));
        std::string path;
        if (!outDir.empty()) {
            char name[32];
            // Four digits is a minimum: frame 7 gives -0007.png and frame 12345 gives -12345.png.
            // The longest run, 3600 s or 216001 frames, still fits the buffer.
            std::snprintf(name, sizeof name, "-%04lld.png", i);
            path = (std::filesystem::path(outDir) / (opt.style + name)).string();
        } else if (i == frames - 1) {
            path = out;
        }
        // With --out the earlier frames are drawn but not read back; only the last one has a path.
        if (path.empty())
            continue;
        if (!writePng(run.view(), outW, outH, raw, path)) {
            std::cerr << "glimfen-render render: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}

} // namespace glimfen::tools
