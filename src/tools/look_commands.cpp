// glimfen-render thumbs and sheet: pictures of the styles as the real renderer draws
// them on the headless GPU device, after a few seconds of style time.
//   thumbs: one small JPEG "style-<id>.jpg" per selectable style, for the panel's tiles;
//   sheet:  one PNG with every catalogue style side by side, for review.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "engine/catalogue.h"
#include "render/device.h"
#include "tools/commands.h"
#include "tools/headless_run.h"
#include "tools/style_options.h"

namespace glimfen::tools {

namespace {

// The member defaults are those --help states. Each command sets its own starting values before it
// reads any options (thumbs 60 frames a second, sheet a 1280x720 view), so an option on the
// command line still wins.
struct StillOptions {
    double width = 960, height = 540; // view size in points
    double scale = 1;                 // pixels per point of the view
    double seconds = 4;               // style time before the picture is taken
    int fps = 30;                     // frame rate of the simulated clock
};

QImage toQImage(const Image& img)
{
    // A null QImage is how a failure travels from here through renderStill to both commands, which
    // test for it with isNull().
    if (img.empty())
        return {};
    // This QImage only borrows the pixels, in rows of width * 4 bytes without padding, so it must
    // not outlive img. The conversion to another format below gives the caller memory of its own.
    QImage out(img.rgba.data(), img.width, img.height, img.width * 4, QImage::Format_RGBA8888_Premultiplied);
    return out.convertToFormat(QImage::Format_RGB32); // deep copy, opaque
}

// Draws the style for `seconds` of style time at a fixed frame rate and returns the last
// frame (empty when nothing could be drawn).
QImage renderStill(const StyleOptions& style, const StillOptions& o)
{
    // Works on a copy, so the caller's settings stay as they were for the next style, and the
    // still's view size replaces the one in the style options.
    StyleOptions opt = style;
    opt.width = o.width;
    opt.height = o.height;
    HeadlessRun run(opt, o.scale, o.fps);
    if (!run.problem().empty())
        return {};
    // Converts style time to clock time: at speed 0.9, 4 seconds of style time take 4.44 seconds.
    // The floor of 0.05 keeps a speed of zero from dividing by zero and bounds the work, since 4
    // seconds then become at most 80.
    const double realSeconds = o.seconds / std::max(run.renderer().settings()->speed, 0.05);
    // Rounds up so that the picture is never taken early: 4.44 seconds at 30 frames a second are
    // 133.3 frames, so 134. At least 1, even for --seconds 0.
    const int frames = std::max(1, int(std::ceil(realSeconds * o.fps)));
    // The bound is inclusive: frame 0 is drawn at time 0 and the last one at frames / fps, so 134
    // means 135 draws. The frames are drawn in order, and just the last is read back.
    for (int i = 0; i <= frames; ++i)
        run.drawAt(double(i) / o.fps, std::size_t(i));
    return toQImage(run.view().read());
}

// Returns a copy, so one parsed set of user settings serves each style in a command's loop and
// nothing carries over from one to the next.
StyleOptions optionsFor(const std::string& id, const StyleOptions& user)
{
    StyleOptions o = user;
    o.style = id;
    return o;
}

// The value is read from args only once the option's name has matched, so a false return leaves
// args untouched and the caller can offer the same option to takeUserOption.
bool takeStillOption(const std::string& o, cli::Args& args, StillOptions& still)
{
    if (o == "--view")
        cli::parseSize(o, args.value(o), still.width, still.height);
    else if (o == "--scale")
        still.scale = std::clamp(cli::parseNumber(o, args.value(o)), 0.25, 4.0);
    else if (o == "--seconds")
        still.seconds = std::clamp(cli::parseNumber(o, args.value(o)), 0.0, 120.0);
    else if (o == "--fps")
        still.fps = int(cli::parseInteger(o, args.value(o), 1, 240));
    else
        return false;
    return true;
}

// Shared by the help of both commands. The defaults in this text are written by hand and have to
// be changed together with StillOptions and the values the commands start from.
const char* kStillHelp =
    "  --view WxH          view size in points the styles are drawn at (default 960x540)\n"
    "  --scale F           pixels per point of the view (default 1)\n"
    "  --seconds S         style time before the picture is taken (default 4)\n"
    "  --fps N             frame rate of the simulated clock (default 30; thumbs: 60)\n"
    "  --brightness, --amount, --speed, --palette, --breathe: the user's settings, as for dump\n";

// The user's settings a tool may change; the style itself comes from the command.
bool takeUserOption(const std::string& o, cli::Args& args, StyleOptions& user)
{
    // Refused here, these end in the command's unknown-option error. Otherwise a style or size
    // could be accepted and then silently overwritten by optionsFor or renderStill.
    if (o == "--style" || o == "--size" || o == "--pointer" || o == "--pointer-path" || o == "--mouse-on")
        return false;
    return user.take(o, args);
}

// The commands call this after reading their arguments, so --help and usage errors work on a
// machine without a usable device.
bool needDevice()
{
    if (render::Device::available())
        return true;
    std::cerr << "glimfen-render: " << render::Device::unavailableReason() << "\n";
    return false;
}

} // namespace

int thumbsCommand(const std::vector<std::string>& words)
{
    StillOptions still;
    still.fps = 60; // the desktop's own rate: trails and fades look as they do there
    StyleOptions user;
    std::string outDir;
    int thumbW = 480, thumbH = 270, quality = 85;
    cli::Args args(words);
    while (!args.done()) {
        const std::string o = args.next();
        if (o == "--help" || o == "-h") {
            std::cout << "usage: glimfen-render thumbs --out-dir DIR [options]\n"
                         "Draws every selectable style with the real renderer and writes one JPEG\n"
                         "DIR/style-<id>.jpg per style (16:9).\n"
                         "Options:\n"
                         "  --thumb WxH         picture size in pixels (default 480x270)\n"
                         "  --quality N         JPEG quality 1..100 (default 85)\n"
                      << kStillHelp;
            return 0;
        }
        if (o == "--out-dir")
            outDir = args.value(o);
        else if (o == "--thumb") {
            double w, h;
            cli::parseSize(o, args.value(o), w, h);
            // The clamp comes before the cast, so a huge number cannot overflow the int. The
            // result lies between 16x9 and 4096 each way.
            thumbW = int(std::clamp(w, 16.0, 4096.0));
            thumbH = int(std::clamp(h, 9.0, 4096.0));
        } else if (o == "--quality")
            quality = int(cli::parseInteger(o, args.value(o), 1, 100));
        else if (takeStillOption(o, args, still) || takeUserOption(o, args, user))
            continue;
        else
            throw cli::UsageError("thumbs: unknown option \"" + o + "\" (see glimfen-render thumbs --help)");
    }
    // Checked after the loop, so the options may come in any order and --help works without a
    // directory.
    if (outDir.empty())
        throw cli::UsageError("--out-dir DIR is required");
    std::error_code ec;
    // With an error_code this overload does not throw when the directory cannot be made; the
    // trouble shows up below as pictures that cannot be saved.
    std::filesystem::create_directories(outDir, ec);
    if (!needDevice())
        return 1;
    int failures = 0;
    for (const StyleChoice& choice : styleChoices()) {
        const QImage picture = renderStill(optionsFor(choice.id, user), still);
        const std::string path = (std::filesystem::path(outDir) / ("style-" + choice.id + ".jpg")).string();
        // The aspect ratio is ignored so that each file has exactly the size asked for. The
        // default 960x540 view simply halves to 480x270, but a --view of another shape is
        // stretched. A null picture stays null, so drawing and saving share one failure branch.
        const QImage thumb = picture.isNull() ? QImage()
                                              : picture.scaled(thumbW, thumbH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (thumb.isNull() || !thumb.save(QString::fromStdString(path), "JPEG", quality)) {
            std::cerr << "glimfen-render thumbs: could not make " << path << "\n";
            // One failed style does not stop the others; it only turns the exit status to 1 at the
            // end. Standard output lists just the files that were written.
            ++failures;
            continue;
        }
        std::cout << path << "\n";
    }
    return failures ? 1 : 0;
}

int sheetCommand(const std::vector<std::string>& words)
{
    StillOptions still;
    still.width = 1280;
    still.height = 720;
    StyleOptions user;
    std::string out;
    std::vector<std::string> only;
    int tileW = 384;
    cli::Args args(words);
    while (!args.done()) {
        const std::string o = args.next();
        if (o == "--help" || o == "-h") {
            std::cout << "usage: glimfen-render sheet --out FILE.png [options]\n"
                         "Draws every catalogue style with the real renderer and puts them side by\n"
                         "side, named, on one contact sheet.\n"
                         "Options:\n"
                         "  --tile W            width of one picture on the sheet in pixels (default 384)\n"
                         "  --only ID[,ID...]   just these styles\n"
                      << kStillHelp << "  (--view defaults to 1280x720 here)\n";
            return 0;
        }
        if (o == "--out")
            out = args.value(o);
        else if (o == "--tile")
            tileW = int(cli::parseInteger(o, args.value(o), 32, 3840));
        else if (o == "--only") {
            std::string list = args.value(o);
            std::size_t pos = 0;
            // Splits at commas and skips empty pieces. For "a,,b" pos goes 0, 2, 3, 5: "a" is
            // taken, the piece at 2 is empty, "b" runs to the end because a missing comma counts
            // as the list's size, and 5 ends the loop.
            while (pos <= list.size()) {
                const std::size_t comma = std::min(list.find(',', pos), list.size());
                if (comma > pos) {
                    const std::string id = list.substr(pos, comma - pos);
                    // Checked while parsing, so a mistyped id stops the command before anything is
                    // drawn.
                    if (!NativeStyle::find(id))
                        throw cli::UsageError("--only: unknown style \"" + id + "\"");
                    only.push_back(id);
                }
                pos = comma + 1;
            }
        } else if (takeStillOption(o, args, still) || takeUserOption(o, args, user))
            continue;
        else
            throw cli::UsageError("sheet: unknown option \"" + o + "\" (see glimfen-render sheet --help)");
    }
    if (out.empty())
        throw cli::UsageError("--out FILE.png is required");
    if (!needDevice())
        return 1;

    // Keeps the order given, and an id named twice gets two tiles. Without any ids the whole
    // catalogue is drawn.
    std::vector<std::string> ids = only;
    if (ids.empty())
        for (const auto& [id, style] : NativeStyle::all())
            ids.push_back(id);
    const int columns = std::min<int>(5, int(ids.size()));
    // Division rounded up: 7 styles give 5 columns and (7 + 4) / 5 = 2 rows, while 3 styles give 3
    // columns and one row.
    const int rows = (int(ids.size()) + columns - 1) / columns;
    // Gives the tile the shape of the view, so pictures are not distorted: 384 * 720 / 1280 = 216.
    const int tileH = int(std::lround(tileW * still.height / still.width));
    const int label = 22, gap = 6;
    // Each cell brings one gap and the extra one closes the far edge. With the default tiles, 5
    // columns and 2 rows make 5 * 390 + 6 = 1956 by 2 * 244 + 6 = 494 pixels.
    QImage sheet(columns * (tileW + gap) + gap, rows * (tileH + label + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(18, 18, 22));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font;
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(220, 220, 228));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Fills row by row: with 5 columns, i = 6 is column 1 of row 1, at x = 396 and y = 250 for
        // the default tiles.
        const int x = gap + int(i % std::size_t(columns)) * (tileW + gap);
        const int y = gap + int(i / std::size_t(columns)) * (tileH + label + gap);
        const QImage picture = renderStill(optionsFor(ids[i], user), still);
        // A style that could not be drawn leaves its tile in the background colour but still gets
        // its name below, and the other tiles keep their places.
        if (!picture.isNull())
            painter.drawImage(QRect(x, y, tileW, tileH), picture);
        painter.drawText(QRect(x, y + tileH, tileW, label), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(ids[i]));
        // Progress goes to standard error, so standard output holds nothing but the path of the
        // finished sheet.
        std::cerr << "." << std::flush;
    }
    std::cerr << "\n";
    // Painting has to be over before the image is saved; the painter's destructor would end it
    // only when the function returns.
    painter.end();
    if (!sheet.save(QString::fromStdString(out), "PNG")) {
        std::cerr << "glimfen-render sheet: could not write " << out << "\n";
        return 1;
    }
    std::cout << out << "\n";
    return 0;
}

} // namespace glimfen::tools
