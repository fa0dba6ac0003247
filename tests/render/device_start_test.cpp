// A window host's GL context handed to the render device: the device owns it from then
// on, and what the host keeps is the device's own pointer, or none. A context whose first
// makeCurrent fails (its window destroyed first, a GL error) leaves no device, and no
// pointer to the context that went with it. Each case runs in a process of its own: the
// device is made once per process.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "render/device.h"
#include "render/egl_context.h"
#include "view/gl_setup.h"

namespace glimfen::render {
namespace {

// The headless context, failing its first `failures` makeCurrent calls; counts its
// destruction where the test can still read it.
class FlakyContext final : public GlContext {
public:
    FlakyContext(int failures, int* destroyed)
        : m_inner(EglSurfacelessContext::create()), m_failures(failures), m_destroyed(destroyed)
    {
    }
    ~FlakyContext() override { ++*m_destroyed; }
    bool makeCurrent() override
    {
        if (m_failures > 0) {
            --m_failures;
            return false;
        }
        return m_inner && m_inner->makeCurrent();
    }
    const char* name() const override { return "flaky"; }
    bool ready() const { return m_inner != nullptr; }

private:
    std::unique_ptr<EglSurfacelessContext> m_inner;
    int m_failures;
    int* m_destroyed;
};

struct Case {
    const char* name;
    int failures;       // of the first context's makeCurrent
    bool deviceBefore;  // the device exists (on its own context) before the host's is given
    bool kept;          // the device holds the host's context
};

// In the child: gives the context, checks what the host is left with, exits 0 when all
// holds (and says what did not on stderr).
[[noreturn]] void giveContext(const Case& c)
{
    auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
    };
    if (c.deviceBefore && !Device::shared())
        fail("no headless device");
    int destroyed = 0;
    auto made = std::make_unique<FlakyContext>(c.failures, &destroyed);
    if (!made->ready())
        fail("no headless context");
    const FlakyContext* given = made.get();
    FlakyContext* started = startRendering(std::move(made), "device-start-test");
    if (c.kept) {
        if (started != given || destroyed != 0 || !Device::shared())
            fail("the device does not hold the context it was given");
        if (std::string(started->name()) != "flaky" || !started->makeCurrent())
            fail("the context handed back does not work");
    } else {
        if (started != nullptr)
            fail("a context the device does not hold was handed back");
        if (destroyed != 1)
            fail("the context was not dropped exactly once");
        if (!c.deviceBefore && (Device::shared() || Device::available()))
            fail("a device exists without a context that could be made current");
    }
    std::_Exit(0);
}

TEST(DeviceStart, TheHostKeepsTheDevicesContextOrNone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case cases[] = {
        {"first makeCurrent fails", 1, false, false},
        {"every makeCurrent works", 0, false, true},
        {"the device was made before", 0, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(giveContext(c), ::testing::ExitedWithCode(0), "") << c.name;
}

} // namespace
} // namespace glimfen::render
