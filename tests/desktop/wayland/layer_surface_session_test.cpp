// The layer surface host against a real compositor (run in a private sway session by
// tests/wayland_session.sh; skipped without one). The compositor's "closed" event is
// handed to the host through its listener entry point: sway sends it only when an output
// is switched off, which its headless and nested outputs cannot be.

#include <cstdlib>

#include <GL/glcorearb.h>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "desktop/wayland/layer_surface_host.h"
#include "desktop/wayland/wayland_connection.h"
#include "desktop/wayland/wayland_egl_context.h"
#include "render/device.h"
#include "support/event_loop.h"

extern "C" const GLubyte* glGetString(GLenum name);

namespace glimfen {
namespace {

using testing::spinUntil;

TEST(LayerSurfaceSession, ASurfaceTheCompositorClosesIsMadeAgainABoundedNumberOfTimes)
{
    if (!std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no Wayland session";
    int argc = 1;
    char name[] = "layer_surface_session";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QString why;
    const std::shared_ptr<WaylandConnection> connection = WaylandConnection::open(&why);
    ASSERT_TRUE(connection) << why.toStdString();
    ASSERT_TRUE(connection->layerShell());
    ASSERT_FALSE(connection->outputs().empty());
    const WaylandOutput& output = *connection->outputs().front();

    LayerSurfaceHost host(connection, nullptr, output.globalName, output.logicalGeometry());
    int exposureChanges = 0;
    host.onExposureChanged = [&] { ++exposureChanges; };
    host.orderFront();
    ASSERT_TRUE(spinUntil([&] { return host.isExposed(); }, 10000)) << "the compositor configured the surface";

    // Each close is answered with a new surface, after a wait that doubles.
    for (int i = 0; i < LayerSurfaceHost::maxReopens; ++i) {
        SCOPED_TRACE("close " + std::to_string(i + 1));
        const int before = exposureChanges;
        host.closedByCompositor();
        EXPECT_FALSE(host.isExposed());
        EXPECT_TRUE(host.isVisible()) << "the controller leaves it to the host";
        EXPECT_EQ(exposureChanges, before + 1) << "the controller hears it is hidden";
        const int wait = LayerSurfaceHost::firstReopenDelayMs << i;
        EXPECT_TRUE(spinUntil([&] { return host.isExposed(); }, wait + 10000)) << "made again";
        EXPECT_EQ(exposureChanges, before + 2);
    }
    // One close too many: no new surface, and the controller is not asked to make one.
    host.closedByCompositor();
    EXPECT_FALSE(spinUntil([&] { return host.isExposed(); },
                           (LayerSurfaceHost::firstReopenDelayMs << LayerSurfaceHost::maxReopens) + 1000));
    EXPECT_TRUE(host.isVisible());
    // Until the output changes: then it is tried again.
    host.place(output.logicalGeometry());
    EXPECT_TRUE(spinUntil([&] { return host.isExposed(); }, 10000)) << "made again after the output changed";

    // Closed by us, it stays closed.
    host.close();
    EXPECT_FALSE(spinUntil([&] { return host.isExposed(); }, 1500));
}

// The CPU budget finds a software rasterizer by the context's name: on the compositor's
// connection, that name carries the driver's GL_RENDERER (llvmpipe on a machine without
// a GPU), not the EGL vendor's.
TEST(LayerSurfaceSession, TheEglContextIsNamedByItsGlRenderer)
{
    if (!std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no Wayland session";
    int argc = 1;
    char name0[] = "layer_surface_session";
    char* argv[] = {name0, nullptr};
    QCoreApplication app(argc, argv);
    QString why;
    const std::shared_ptr<WaylandConnection> connection = WaylandConnection::open(&why);
    ASSERT_TRUE(connection) << why.toStdString();
    std::string reason;
    const std::unique_ptr<WaylandEglContext> context = WaylandEglContext::create(connection->display(), &reason);
    ASSERT_TRUE(context) << reason;
    ASSERT_TRUE(context->makeCurrent());
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    const std::string name = context->name();
    EXPECT_NE(name.find(renderer), std::string::npos) << name << " does not name " << renderer;
    EXPECT_EQ(render::Device::isSoftwareRenderer(name), render::Device::isSoftwareRenderer(renderer)) << name;
}

} // namespace
} // namespace glimfen
