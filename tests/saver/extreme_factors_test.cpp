// Speed and amount come from places that may hold any number: the desktop's store (the
// defaults command writes whatever it is given), the saver's store and the saver's
// command line. Whatever they hold, a frame must come back, memory must stay bounded, and
// once the value is back in range the picture must move again and not be black.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "render/render_fixture.h"
#include "saver/command_line.h"
#include "support/temp_folder.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"
#include "settings/saver_settings.h"

namespace glimfen::testing {
namespace {

// A frame that never comes back cannot be failed from the thread that runs it (the GL
// context is that thread's): a second thread ends the program with the case's name.
class Watchdog {
public:
    explicit Watchdog(std::string what) : m_what(std::move(what))
    {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(120), [this] { return m_finished; })) {
                std::fprintf(stderr, "FAILED: %s: the frames did not come back\n", m_what.c_str());
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

long residentKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The same picture as a hash of its pixels, and whether any pixel is lit.
struct Look {
    std::size_t hash = 0;
    bool lit = false;
};

Look look(const Image& img)
{
    Look l;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        l.hash = l.hash * 1099511628211ULL ^ (img.rgba[i] | img.rgba[i + 1] << 8 | img.rgba[i + 2] << 16);
        l.lit = l.lit || img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] > 24;
    }
    return l;
}

// Runs `extreme` for a few frames, then `normal`; the picture after the value is set back
// must be lit and must change from frame to frame (style time runs again).
void drive(const std::string& what, const NativeSettings& extreme, const NativeSettings& normal)
{
    ASSERT_LE(extreme.speed, maxUserSpeed * extreme.style.speed) << what;
    ASSERT_GE(extreme.speed, 0) << what;
    ASSERT_LE(extreme.density, maxUserAmount) << what;
    ASSERT_GE(extreme.density, 0) << what;

    double clock = 100;
    Renderer r(320, 200, 1.0, [&clock] { return clock; });
    Look before, after;
    {
        Watchdog dog(what);
        r.bg->apply(extreme);
        for (int i = 0; i < 6; ++i) {
            r.view->drawNow();
            clock += 0.1;
        }
        r.bg->apply(normal);
        for (int i = 0; i < 10; ++i) {
            r.view->drawNow();
            clock += 0.1;
        }
        before = look(r.view->read());
        for (int i = 0; i < 10; ++i) {
            r.view->drawNow();
            clock += 0.1;
        }
        after = look(r.view->read());
    }
    EXPECT_TRUE(after.lit) << what << ": black after the value was set back";
    EXPECT_NE(before.hash, after.hash) << what << ": the picture stands still after the value was set back";
}

// Each value as it stands in a JSON store; the last is a text.
const char* const storedValues[] = {"1e300", "1e17", "-1e300", "0", "\"NaN\""};
const char* const styles[] = {"ripples", "flow", "aurora", "glitter", "rain"};

std::string storeText(const std::string& style, const std::string& key, const std::string& value)
{
    return "{\"style\": \"" + style + "\", \"" + key + "\": " + value + "}";
}

TEST(ExtremeFactors, DesktopStoreSpeedAndAmount)
{
    ASSERT_TRUE(render::Device::available()) << "no EGL surfaceless device";
    const long startKiB = residentKiB();
    TempFolder folder;
    for (const char* key : {"speed", "density"}) {
        for (const char* value : storedValues) {
            for (const char* style : styles) {
                const std::string what = std::string("desktop ") + style + " " + key + " " + value;
                writeText(folder.file("desktop.json"), storeText(style, key, value));
                DefaultsStore store(folder.file("desktop.json").string());
                const auto extreme = Prefs(store).nativeSettings();
                ASSERT_TRUE(extreme) << what;
                writeText(folder.file("desktop.json"), storeText(style, key, "0.9"));
                DefaultsStore back(folder.file("desktop.json").string());
                const auto normal = Prefs(back).nativeSettings();
                ASSERT_TRUE(normal) << what;
                drive(what, *extreme, *normal);
                EXPECT_LT(residentKiB() - startKiB, 512 * 1024) << what;
            }
        }
    }
}

TEST(ExtremeFactors, SaverStoreAndCommandLineSpeed)
{
    ASSERT_TRUE(render::Device::available()) << "no EGL surfaceless device";
    const long startKiB = residentKiB();
    TempFolder folder;
    const NativeSettings normal = *saverNativeSettings(SaverSettings{"ripples", "own", 0.9, 0.9});
    for (const char* value : storedValues) {
        for (const char* style : styles) {
            const std::string what = std::string("saver store ") + style + " speed " + value;
            writeText(folder.file("saver.json"), storeText(style, "speed", value));
            DefaultsStore store(folder.file("saver.json").string());
            const SaverSettings read = SaverSettings::read(store);
            NativeSettings back = normal;
            back.style = *NativeStyle::find(style);
            back.speed = 0.9 * back.style.speed;
            drive(what, *saverNativeSettings(read), back);
        }
    }
    // The command line takes only finite numbers; what it takes is clamped like the rest.
    for (const std::string value : {"1e300", "1e17", "-1e300", "0", "NaN"}) {
        for (const char* style : styles) {
            const std::string what = std::string("saver --speed ") + value + " " + style;
            const saver::Command c = saver::parseCommandLine({"--root", "--style", style, "--speed", value}, nullptr);
            if (value == "NaN") {
                EXPECT_EQ(c.mode, saver::Command::Mode::usage) << what;
                continue;
            }
            ASSERT_EQ(c.mode, saver::Command::Mode::draw) << what;
            NativeSettings back = normal;
            back.style = *NativeStyle::find(style);
            back.speed = 0.9 * back.style.speed;
            drive(what, *saverNativeSettings(c.overrides.appliedTo(SaverSettings{})), back);
        }
    }
    EXPECT_LT(residentKiB() - startKiB, 512 * 1024);
}

} // namespace
} // namespace glimfen::testing
