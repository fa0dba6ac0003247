// glimfen-render dump: runs a style's simulation exactly as the renderer feeds it and
// prints each frame's data as one JSON line. Every 32-bit lane is written in its shortest
// round-trip form, so two dumps are equal exactly when their bits are.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "engine/number_text.h"
#include "engine/style_setup.h"
#include "tools/commands.h"
#include "tools/style_options.h"

namespace glimfen::tools {

namespace {

const char* kDumpHelp =
    "usage: glimfen-render dump --style ID [options]\n"
    "Runs the style's simulation for N frames and prints one JSON object per frame:\n"
    "  {\"frame\":i,\"dt\":..,\"t\":..,\"count\":..,\"boardFade\":..,\"zw\":[a,b]|null,\n"
    "   \"values\":[[x,y,z,w],...],\"particles\":[...],\"boardParticles\":[...]}\n"
    "The first frame has dt 0, as after a start.\n"
    "Options:\n"
    "  --frames N          how many frames (default 3)\n"
    "  --dt S              seconds between frames (default 1/60; capped at 0.1 as in the renderer)\n";

// Appends the records to `out` as a JSON list of four-number lists. The comma goes before every
// record but the first, so no records give "[]".
void appendRecords(std::string& out, const Records& records)
{
    out += '[';
    bool first = true;
    for (const Float4& r : records) {
        if (!first)
            out += ',';
        first = false;
        out += '[';
        out += shortestText(r.x);
        out += ',';
        out += shortestText(r.y);
        out += ',';
        out += shortestText(r.z);
        out += ',';
        out += shortestText(r.w);
        out += ']';
    }
    out += ']';
}

} // namespace

int dumpCommand(const std::vector<std::string>& words)
{
    StyleOptions opt;
    long long frames = 3;
    double step = 1.0 / 60;
    cli::Args args(words);
    while (!args.done()) {
        const std::string o = args.next();
        if (o == "--help" || o == "-h") {
            std::cout << kDumpHelp << StyleOptions::help();
            return 0;
        }
        // The shared style options get the word first; only what they refuse is compared with the
        // dump's own.
        if (opt.take(o, args))
            continue;
        // Zero is allowed: it prints nothing and still returns 0.
        if (o == "--frames")
            frames = cli::parseInteger(o, args.value(o), 0, 10000000);
        else if (o == "--dt") {
            step = cli::parseNumber(o, args.value(o));
            if (step < 0)
                throw cli::UsageError("--dt cannot be negative");
        } else
            throw cli::UsageError("dump: unknown option \"" + o + "\" (see glimfen-render dump --help)");
    }
    opt.finish();

    const NativeSettings settings = opt.settings();
    ShaderUniforms u;
    fillUniforms(u, settings);
    // The size must be in the uniforms before buildModel(), which is handed them.
    u.size = {float(opt.width), float(opt.height)};
    auto model = buildModel(settings, u, opt.width, opt.height);

    double styleTime = 0, real = 0;
    std::string line;
    for (long long i = 0; i < frames; ++i) {
        // The renderer's frame: dt 0 first, then capped at 0.1 s.
        const double dt = i == 0 ? 0.0 : std::min(step, 0.1);
        // Real time adds the full step while style time adds the capped one, scaled by the speed.
        // With --dt 0.25 and speed 1, frames 0, 1 and 2 have dt 0, 0.1 and 0.1, style time 0, 0.1
        // and 0.2, and real time 0, 0.25 and 0.5.
        real += i == 0 ? 0.0 : step;
        styleTime += settings.speed * dt;
        // The uniform is a float, whose spacing near 100000 is already about 0.008, so the time
        // wraps there: 100000.5 becomes 0.5. The model and the printed "t" get the unwrapped
        // double.
        u.t = float(std::fmod(styleTime, 100000.0));
        u.real = float(real);
        u.mouse = opt.pointer(std::size_t(i));
        const FrameData f = model->frame(dt, styleTime, u);
        // The count and the zw pair go into the uniforms after the model has run, so the next call
        // to frame() sees those of this frame. A frame without zw leaves the earlier pair in
        // u.extra, though its line prints null.
        u.pad.x = float(f.count);
        if (f.zw) {
            u.extra.z = f.zw->x;
            u.extra.w = f.zw->y;
        }

        // One string is reused for all frames, so it has to be emptied here or each line would
        // repeat the ones before it. The frame is written only once its line is complete.
        line.clear();
        line += "{\"frame\":" + std::to_string(i);
        line += ",\"dt\":" + shortestText(dt);
        line += ",\"t\":" + shortestText(styleTime);
        line += ",\"count\":" + std::to_string(f.count);
        line += ",\"boardFade\":" + shortestText(f.boardFade);
        line += ",\"zw\":";
        if (f.zw) {
            line += '[';
            line += shortestText(f.zw->x);
            line += ',';
            line += shortestText(f.zw->y);
            line += ']';
        } else {
            line += "null";
        }
        line += ",\"values\":";
        appendRecords(line, f.values);
        line += ",\"particles\":";
        appendRecords(line, f.particles);
        line += ",\"boardParticles\":";
        appendRecords(line, f.boardParticles);
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace glimfen::tools
