#pragma once
// What the web page tests share: real X11 desktop windows with real pages, the event
// loop turned until something holds, the screen read back, and the CPU time of this
// process and every process it started (the page's Chromium processes among them).

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QImage>
#include <QString>

#include "desktop/desktop_window.h"
#include "desktop/web/engine_page.h"
#include "support/event_loop.h"

namespace glimfen::testing {

// The fixture folder (in the source tree).
QString fixture(const QString& relative);

// A desktop window on the primary screen of this X session whose pages come from
// pagePath.
struct WebWindow {
    std::unique_ptr<DesktopWindow> window;
    DesktopWindow::PageFactory makePage;
    explicit WebWindow(const QString& pagePath);
    EnginePage* page() { return window->web() ? static_cast<EnginePage*>(&window->web()->page()) : nullptr; }
    Background& background() { return *window->background(); }
    void show(const QString& json) { window->showWeb(json, makePage); }
};

// What the page set as its title after evaluating `expression` (a JS expression whose
// value is text), or an empty text when it gave nothing within the time.
QString ask(EnginePage& page, const QString& expression, int ms = 10000);

// The screen as the X server has it (what a person would see).
QImage grabScreen();
double meanLevel(const QImage& image, const QRect& area = {});
double spread(const QImage& image);
// Mean absolute difference of two same-sized pictures, 0..1.
double difference(const QImage& a, const QImage& b);

// The share of pixels, 0..1, where some channel of the two pictures differs by more
// than `by` (of 255).
double changedShare(const QImage& a, const QImage& b, int by = 12);

// The share of pixels that stand out from the picture's most common colour by more than
// `by` in some channel: how much of a picture is drawn on its background.
double foregroundShare(const QImage& image, int by = 12);

// CPU seconds (user + system) used so far by this process and all of its descendants
// that are still running.
double treeCpuSeconds();
// Resident memory, KiB, of this process and its descendants.
long treeRssKiB();
// Pids of descendants whose command line holds `text`.
std::vector<int> descendantsWith(const std::string& text);

} // namespace glimfen::testing
