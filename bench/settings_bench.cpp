// The cost of reading settings the way the program does (every getter reads the store)
// and of one write that goes to disk (temporary file, fsync, rename).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "settings/prefs.h"
#include "support/temp_folder.h"

namespace {

using glimfen::testing::TempFolder;

void fillAndAge(glimfen::DefaultsStore& store, glimfen::Prefs& prefs, bool settled)
{
    prefs.setStyle("mesh");
    prefs.setSpeed(1.3);
    prefs.setPalette("tide");
    glimfen::EdgeStrips s;
    s.bottom.on = true;
    prefs.setStrips(s, "screen");
    if (settled) {
        // A file last changed a minute ago: its stamp alone tells that it is unchanged.
        const timespec times[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        ::utimensat(AT_FDCWD, store.path().c_str(), times, 0);
    }
}

void BM_NativeSettings(benchmark::State& state)
{
    TempFolder f;
    glimfen::DefaultsStore store((f.path() / "desktop.json").string());
    glimfen::Prefs prefs(store);
    fillAndAge(store, prefs, state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(prefs.nativeSettings());
}
// 1: a settled file (stat only); 0: a file written within the last two seconds (read again).
BENCHMARK(BM_NativeSettings)->Arg(1)->Arg(0);

void BM_StripsForScreen(benchmark::State& state)
{
    TempFolder f;
    glimfen::DefaultsStore store((f.path() / "desktop.json").string());
    glimfen::Prefs prefs(store);
    fillAndAge(store, prefs, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(prefs.strips("screen"));
}
BENCHMARK(BM_StripsForScreen);

void BM_WriteThrough(benchmark::State& state)
{
    TempFolder f;
    glimfen::DefaultsStore store((f.path() / "desktop.json").string());
    glimfen::Prefs prefs(store);
    fillAndAge(store, prefs, false);
    double v = 0;
    for (auto _ : state)
        prefs.setBrightness(v += 0.01);
}
BENCHMARK(BM_WriteThrough)->Unit(benchmark::kMillisecond);

} // namespace
