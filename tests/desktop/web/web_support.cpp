/*
 * Puts numbers on what a live page does. A test builds a WebWindow, shows a page in it, then
 * either asks the page through its title or grabs the screen and reduces the picture to one figure
 * between 0 and 1. The picture measures read scan lines as QRgb, so they expect 32-bit images such
 * as grabScreen() returns. The process figures share one path: processes() takes a snapshot of
 * /proc, tree() picks this process and its descendants out of it, and the public functions sum or
 * filter that list.
 */
#include "web/web_support.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "desktop/platform_sources.h"
#include "desktop/web/web_platform.h"
#include "desktop/x11/x11_desktop_window.h"

namespace glimfen::testing {

QString fixture(const QString& relative)
{
    return QStringLiteral(GLIMFEN_SOURCE_DIR "/tests/desktop/web/fixtures/") + relative;
}

WebWindow::WebWindow(const QString& pagePath)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ScreenInfo info;
    info.displayID = 1;
    info.stableID = QStringLiteral("test");
    info.screen = screen;
    info.geometry = screen->geometry();
    auto host = std::make_unique<X11DesktopWindow>(screen, info.geometry);
    // Raised while the host is still in hand: the next line moves it into the DesktopWindow and
    // leaves this pointer null.
    host->orderFront();
    window = std::make_unique<DesktopWindow>(info, std::move(host));
    makePage = makeWebPages(pagePath);
}

QString ask(EnginePage& page, const QString& expression, int ms)
{
    // The counter gives each question its own mark, so a title left by an earlier question is not
    // taken for this answer. The closing # matters: without it the mark of question 1 would also
    // match the title of question 12.
    static int asked = 0;
    const QString nonce = QStringLiteral("#%1#").arg(++asked);
    // The brackets keep the expression one operand; a bare a ? b : c would have the mark joined to
    // its condition.
    page.evaluate(QStringLiteral("document.title = '%1' + (%2)").arg(nonce, expression));
    QString answer;
    spinUntil(
        [&] {
            const QString t = page.title();
            if (!t.startsWith(nonce))
                return false;
            answer = t.mid(nonce.size());
            return true;
        },
        ms);
    return answer;
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

double meanLevel(const QImage& image, const QRect& area)
{
    // An area that misses the picture leaves an empty rectangle: the loops do not run, the divisor
    // is held at 1 and the result is 0. QRect's bottom() and right() still belong to the
    // rectangle, hence <= below.
    const QRect r = area.isNull() ? image.rect() : area.intersected(image.rect());
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            sum += qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]);
    }
    return sum / (3.0 * 255.0 * std::max(1, r.width() * r.height()));
}

double spread(const QImage& image)
{
    const double mean = meanLevel(image);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double v = (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / (3.0 * 255.0) - mean;
            sum += v * v;
        }
    }
    return std::sqrt(sum / std::max(1, image.width() * image.height()));
}

double difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x])) +
                   std::abs(qBlue(la[x]) - qBlue(lb[x]));
    }
    return sum / (3.0 * 255.0 * std::max(1, a.width() * a.height()));
}

double changedShare(const QImage& a, const QImage& b, int by)
{
    if (a.size() != b.size())
        return 1;
    // A pixel counts once however many channels moved, and the limit itself does not count: with
    // by = 12 a step of 12 is ignored, 13 is counted.
    long changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(la[x]) - qRed(lb[x])) > by || std::abs(qGreen(la[x]) - qGreen(lb[x])) > by ||
                std::abs(qBlue(la[x]) - qBlue(lb[x])) > by)
                ++changed;
    }
    return double(changed) / std::max(1, a.width() * a.height());
}

double foregroundShare(const QImage& image, int by)
{
    std::map<QRgb, long> counts;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Dropping the low four bits puts 16 neighbouring levels in one bin, so slight noise does
        // not split the background into many colours.
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] & 0xf0f0f0];
    }
    QRgb common = 0;
    long most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            // Moves the colour to the middle of its bin: 0x10 to 0x1f becomes 0x18, at most 8
            // away. With by at 8 or more, the background's own bin is thus not counted as
            // foreground.
            common = colour | 0x080808;
        }
    QImage background(image.size(), QImage::Format_RGB32);
    background.fill(common);
    return changedShare(image, background, by);
}

namespace {

struct Proc {
    int ppid = 0;
    double cpu = 0;
    long rssKiB = 0;
    std::string cmdline;
};

std::map<int, Proc> processes()
{
    std::map<int, Proc> all;
    const long ticks = sysconf(_SC_CLK_TCK);
    const long pageKiB = sysconf(_SC_PAGESIZE) / 1024;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The command name sits in brackets and may itself hold spaces or brackets, so fields are
        // split after the last one. f[0] is then the state, which makes f[1] the parent, f[11] and
        // f[12] user and system ticks, and f[21] resident pages. A process that exited during the
        // walk leaves no text and is skipped.
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        std::vector<std::string> f;
        while (rest >> field)
            f.push_back(field);
        if (f.size() < 22)
            continue;
        Proc p;
        p.ppid = std::stoi(f[1]);
        p.cpu = double(std::stol(f[11]) + std::stol(f[12])) / double(ticks);
        p.rssKiB = std::stol(f[21]) * pageKiB;
        std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
        p.cmdline.assign((std::istreambuf_iterator<char>(cmd)), {});
        for (char& c : p.cmdline)
            if (c == '\0')
                c = ' ';
        all[pid] = p;
    }
    return all;
}

std::vector<int> tree(const std::map<int, Proc>& all)
{
    std::vector<int> out{int(getpid())};
    // The list grows while it is read: children of a found process are appended and visited in
    // turn, and an index stays valid when push_back moves the storage.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (const auto& [pid, p] : all)
            if (p.ppid == out[i])
                out.push_back(pid);
    return out;
}

} // namespace

// The time of children that have exited is left out, so a second reading can be lower than the
// first.
double treeCpuSeconds()
{
    const auto all = processes();
    double sum = 0;
    for (int pid : tree(all))
        if (auto it = all.find(pid); it != all.end())
            sum += it->second.cpu;
    return sum;
}

long treeRssKiB()
{
    const auto all = processes();
    long sum = 0;
    for (int pid : tree(all))
        if (auto it = all.find(pid); it != all.end())
            sum += it->second.rssKiB;
    return sum;
}

std::vector<int> descendantsWith(const std::string& text)
{
    const auto all = processes();
    std::vector<int> out;
    for (int pid : tree(all))
        if (pid != getpid())
            if (auto it = all.find(pid); it != all.end() && it->second.cmdline.find(text) != std::string::npos)
                out.push_back(pid);
    return out;
}

} // namespace glimfen::testing
