// The window sides and host views in real X windows on a server of the test's own (Xvfb): the OpenGL
// window side sizes the host's window by the widget scale and shows the cursor the widgets ask for, and the
// pixel-format view puts the software backend's pixels into its window through OpenGL. Skipped, with the
// reason, where no X server can be started.
#include "graphics/RendererPreference.h"
#include "graphics/buffered/BufferedGraphicsMac64.h"
#include "graphics/hostview/PixelFormatHostView.h"
#include "graphics/opengl/OpenGLMacCocoaSoftwareGraphics.h"
#include "platform/gl/GLXFactory.h"
#include "platform/x11/EditorRunLoop.h"
#include "platform/x11/NativeView.h"
#include "platform/x11/X11Connection.h"
#include "tests/engine/instance/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/X11TestHost.h"

using namespace TESK;

namespace {

// A widget filling its rectangle with one colour, and asking for the pointing-hand cursor when pressed.
class Swatch : public Widget {
public:
    Swatch(const Rect& area, uint8_t r, uint8_t g, uint8_t b) : Widget(area, nullptr), r(r), g(g), b(b) {}
    // The fill uses the absolute rectangle, so a swatch inside an instance is painted at its place
    // in the window, at full alpha.
    void draw(Widget* root, const Rect& clip) override {
        const Rect a = getAbsoluteRect();
        globalGraphics->fillRect(root, clip, 0, a.left, a.top, a.getWidth(), a.getHeight(), r, g, b, 255);
    }
    // A press outside the swatch returns false and is left to others; a press inside asks the
    // process-wide layer for the kind in cursor and consumes the press.
    bool mouseButton(Point& position, int, int, Widget*, const Rect&) override {
        if (!getAbsoluteRect().containsPoint(position)) return false;
        globalGraphics->requestCursor(cursor);
        return true;
    }
    uint8_t r, g, b;
    // 4 is the kind the cursor test expects to see shown; the test later sets 7 to check that an
    // unknown kind is ignored.
    int32_t cursor = 4;
};

class HostViewWindow : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        host = X11TestHost::shared(why);
        // GTEST_SKIP returns from SetUp, so a skipped test never creates globalOS, and TearDown
        // releases it only when it is set.
        if (host == nullptr) GTEST_SKIP() << "No X server for the window tests: " << why;
        // Set with overwrite before any OpenGL context exists: Mesa's software rasteriser, drawing
        // on the calling thread.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("LP_NUM_THREADS", "0", 1);
        globalOS = new InstanceTestOS();
        globalOS->retain(true);
    }
    void TearDown() override {
        if (globalOS != nullptr) globalOS->release(true);
    }
    // The host runs the given number of frames and turns the editor's run loop once in each, so
    // pending events and redraws are handled before the test looks.
    void idle(int frames) {
        host->run(frames, [] { EditorRunLoop::current().runOnce(); });
    }

    X11TestHost* host = nullptr;
};

TEST_F(HostViewWindow, ThePixelFormatRequestsComeInTheOrderTheRendererPreferenceGives) {
    struct Case {
        bool preferHardware;
        const char* name;
    } cases[] = {{true, "TESK OpenGL HW (GLX)"}, {false, "TESK OpenGL SW (GLX)"}};
    for (const Case& c : cases) {
        // The preference is set before construction, since each new backend reads it when it
        // chooses its pixel format.
        preferHardwareRenderer = c.preferHardware;
        auto* graphics = new OpenGLMacCocoaSoftwareGraphics();
        graphics->retain(true);
        EXPECT_TRUE(graphics->isUsable());
        EXPECT_STREQ(graphics->rendererName.getText(), c.name);
        graphics->release(true);
    }
}

TEST_F(HostViewWindow, TheOpenGLSideSizesTheHostWindowByTheWidgetScaleAndShowsTheRequestedCursor) {
    preferHardwareRenderer = true;
    auto* graphics = new OpenGLMacCocoaSoftwareGraphics();
    // Set before any window opens, so the instances' widgets draw through this backend.
    globalGraphics = graphics;
    graphics->retain(true);
    ASSERT_TRUE(graphics->isUsable()) << graphics->rendererName.getText();
    {
        // At scale 2, truncating first gives 400 × 2 = 800 and 300 × 2 = 600, whereas scaling
        // first would give 801 and 600.
        RecordingInstance scaled("Scaled", Rect(0, 0, 400.7f, 300.2f));
        scaled.setInterfaceScale(2.0f);
        // The parent starts at 50 × 50, so the checked size can only come from the window side
        // resizing it.
        const Window parent = host->makeParent(0, 0, 50, 50);
        scaled.openWindow(reinterpret_cast<void*>(parent), 0, 0);
        idle(2);
        XWindowAttributes attributes{};
        XGetWindowAttributes(host->display, parent, &attributes);
        EXPECT_EQ(attributes.width, 800); // sizes truncated before scaling
        EXPECT_EQ(attributes.height, 600);
        scaled.closeWindow();
    }
    {
        RecordingInstance instance("Cursor", Rect(0, 0, 120, 80));
        // Covers (20, 20) to (60, 60), so view pixel (40, 40) is inside it.
        auto* swatch = new Swatch(Rect(20, 20, 60, 60), 10, 160, 220);
        instance.addChild(swatch, false);
        const Window parent = host->makeParent(100, 100, 120, 80);
        instance.openWindow(reinterpret_cast<void*>(parent), 0, 0);
        idle(3);
        const auto shot = host->screenshot(parent, 120, 80);
        EXPECT_EQ(shot.at(40, 40), (std::array<uint8_t, 3>{10, 160, 220}));
        // Press and release are separated by idle frames, so each one reaches the widgets before
        // the cursor is read.
        host->movePointer(40, 40);
        host->button(true);
        idle(2);
        host->button(false);
        idle(1);
        auto* view = static_cast<NativeView*>(instance.hostView);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->shownCursor(), 4);
        swatch->cursor = 7; // no such kind: the cursor stays
        host->button(true);
        idle(2);
        host->button(false);
        idle(1);
        EXPECT_EQ(view->shownCursor(), 4);
        // The window is closed and the swatch removed before deletion, so the instance holds no
        // pointer to it once it is freed.
        instance.closeWindow();
        instance.removeChild(swatch);
        delete swatch;
    }
    graphics->release(true);
}

TEST_F(HostViewWindow, ThePixelFormatViewShowsTheSoftwarePixelsThroughOpenGL) {
    auto* graphics = new BufferedGraphicsMac64();
    globalGraphics = graphics;
    graphics->retain(true);
    {
        RecordingInstance instance("Pixels", Rect(0, 0, 90, 70));
        auto* swatch = new Swatch(Rect(10, 30, 50, 60), 200, 40, 90);
        instance.addChild(swatch, false);
        instance.openWindow(nullptr, 0, 0); // the pixel buffer, without a view of the window side
        // Paired with releaseConnection at the end of the block.
        X11Connection* connection = X11Connection::acquire();
        ASSERT_NE(connection, nullptr);
        GLXFactory format(connection->display());
        // A default request; the view needs a chosen format before it is created.
        ASSERT_TRUE(format.choosePixelFormat(GLPixelFormatRequest{}));
        const Window parent = host->makeParent(0, 0, 90, 70);
        NativeView* view =
            PixelFormatHostView::create(PixelFormatHostViewInit{ViewRect{0, 0, 90, 70}, &instance, &format});
        ASSERT_TRUE(view->addToParent(parent));
        // The creation reference is dropped once the view sits in its parent; it is retained again
        // before the view is removed.
        view->release();
        // The refresh marks the instance for repainting, so the idle frames draw the swatch into
        // the view.
        instance.refresh();
        idle(3);
        const auto shot = host->screenshot(parent, 90, 70);
        // The swatch spans (10, 30) to (50, 60): (30, 45) and its last pixel (49, 59) are inside
        // it, while (30, 10) and (30, 61) lie above and below it.
        EXPECT_EQ(shot.at(30, 45), (std::array<uint8_t, 3>{200, 40, 90}));
        EXPECT_EQ(shot.at(30, 10), (std::array<uint8_t, 3>{255, 255, 255})); // the new buffer's white
        EXPECT_EQ(shot.at(49, 59), (std::array<uint8_t, 3>{200, 40, 90}));
        EXPECT_EQ(shot.at(30, 61), (std::array<uint8_t, 3>{255, 255, 255}));
        // After the frames, every dirty rectangle must have been consumed by the view's drawing.
        for (const Rect& entry : instance.dirtyRects) EXPECT_TRUE(entry.isEmpty());
        // The extra reference keeps the view alive through the removal and the stopAnimation
        // message, until the final release.
        view->retain();
        view->removeFromSuperview();
        view->send("stopAnimation");
        view->release();
        connection->releaseConnection();
        instance.closeWindow();
        instance.removeChild(swatch);
        delete swatch;
    }
    graphics->release(true);
}

} // namespace
