/*
 * Tests the GraphicsAPI base class on its own: its colour, scale and rotation stacks, its cursor
 * request, its default answers for unknown resources and the animation list it ticks itself.
 * SizedResources overrides the size queries to show how hasBitmap and hasFont derive presence from
 * them. The lifetime tests check that a layer retains the OS layer and clears globalGraphics only
 * when that pointer is its own. The last test checks that RecordingGraphics logs each call
 * together with the stack state at that moment.
 */
#include "graphics/GraphicsAPI.h"

#include "tests/core/os/OsTestSupport.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace TESK {
namespace {

TEST(GraphicsAPITest, ColorStackMultipliesIntoItsTop) {
    GraphicsAPI graphics(60);
    float r = 200, g = 100, b = 50, a = 255;
    graphics.applyColorStack(r, g, b, a);
    EXPECT_FLOAT_EQ(200, r) << "an empty stack changes nothing";
    EXPECT_FALSE(graphics.hasColorStack());

    // A pushed colour scales each channel by its value over 255: 127.5 halves red from 200 to 100,
    // while 255 leaves green at 100.
    graphics.pushColor(Color(127.5f, 255, 255, 255));
    graphics.applyColorStack(r, g, b, a);
    EXPECT_FLOAT_EQ(100, r);
    EXPECT_FLOAT_EQ(100, g);

    graphics.pushColor(Color(255, 51, 255, 127.5f)); // multiplied into the top
    Color c(200, 200, 200, 200);
    // The top is now (127.5, 51, 255, 127.5), so 200 becomes 200 * 127.5 / 255 = 100 for red and
    // alpha and 200 * 51 / 255 = 40 for green.
    graphics.applyColorStackToColor(c);
    EXPECT_FLOAT_EQ(100, c.red);
    EXPECT_FLOAT_EQ(40, c.green);
    EXPECT_FLOAT_EQ(200, c.blue);
    EXPECT_FLOAT_EQ(100, c.alpha);

    graphics.popColor();
    graphics.popColor();
    graphics.popColor(); // empty: nothing
    EXPECT_FALSE(graphics.hasColorStack());
}

TEST(GraphicsAPITest, ScaleAndRotationStacksPushAndPopInPairs) {
    GraphicsAPI graphics(60);
    // Popping empty stacks is harmless.
    graphics.popScale();
    graphics.popRotation();
    EXPECT_FALSE(graphics.hasScaleStack());
    EXPECT_FALSE(graphics.hasRotationStack());
    graphics.pushScale(Point(1, 2), 2.0f);
    graphics.pushRotation(Point(3, 4), 90.0f);
    EXPECT_TRUE(graphics.hasScaleStack());
    EXPECT_TRUE(graphics.hasRotationStack());
    // Each stack pops on its own, so the rotation remains.
    graphics.popScale();
    EXPECT_FALSE(graphics.hasScaleStack());
    EXPECT_TRUE(graphics.hasRotationStack());
    graphics.popRotation();
    EXPECT_FALSE(graphics.hasRotationStack());
}

TEST(GraphicsAPITest, CursorRequestKeepsTheLargestKindUntilReset) {
    GraphicsAPI graphics(60);
    // 1 is the request when nothing was asked for.
    EXPECT_EQ(1, graphics.getCursorRequest());
    graphics.requestCursor(4);
    // A smaller kind does not replace a larger one.
    graphics.requestCursor(2);
    EXPECT_EQ(4, graphics.getCursorRequest());
    graphics.resetCursorRequest();
    EXPECT_EQ(1, graphics.getCursorRequest());
    graphics.resetCursorRequest();
    EXPECT_EQ(1, graphics.getCursorRequest());
}

TEST(GraphicsAPITest, TheBaseAnswersTheUnknownValues) {
    GraphicsAPI graphics(60);
    EXPECT_EQ(60, graphics.getFrameRate());
    graphics.setFrameRate(30);
    EXPECT_EQ(30, graphics.getFrameRate());
    EXPECT_FLOAT_EQ(1.0f, graphics.getDefaultScale());
    // Unknown bitmaps and fonts report size 1 and text width 1.
    EXPECT_EQ(1, graphics.getBitmapWidth("knob"));
    EXPECT_EQ(1, graphics.getBitmapHeight("knob"));
    EXPECT_FLOAT_EQ(1.0f, graphics.getTextWidth("Arial", "x", 1, 0));
    EXPECT_EQ(1, graphics.getFontHeight("Arial"));
    EXPECT_FALSE(graphics.hasBitmap("knob"));
    EXPECT_FALSE(graphics.hasFont("Arial"));
    EXPECT_FLOAT_EQ(0.0f, graphics.reservedFloatQuery());
    EXPECT_EQ(0, graphics.reservedIntegerQuery());
    EXPECT_TRUE(graphics.rendererName.isEmpty());
    EXPECT_TRUE(graphics.descriptionText.isEmpty());
    // Drawing does nothing and must not fail for any argument.
    const float xs[2] = {0, 1};
    graphics.fillPolygon(xs, xs, 2, nullptr, Rect(), 1, 1, 1, 1);
    graphics.drawText("Arial", "hello", 5, nullptr, Rect(0, 0, 10, 10), 0, 0, 255, 255, 255, 255, 0, 1, 0, 0);
}

// Answers registered sizes as a backend would.
class SizedResources : public GraphicsAPI {
public:
    SizedResources() : GraphicsAPI(60) {}
    int32_t getBitmapWidth(const char*) override { return bitmapWidth; }
    int32_t getBitmapHeight(const char*) override { return bitmapHeight; }
    int32_t getFontHeight(const char*) override { return fontHeight; }
    // Records the text and spacing that hasFont measures with, then answers the width set by the
    // test.
    float getTextWidth(const char*, const char* text, int32_t length, float spacing) override {
        lastMeasured = std::string(text, static_cast<size_t>(length));
        lastSpacing = spacing;
        return textWidth;
    }
    int32_t bitmapWidth = 1, bitmapHeight = 1, fontHeight = 1;
    float textWidth = 1.0f;
    std::string lastMeasured;
    float lastSpacing = 0;
};

TEST(GraphicsAPITest, HasBitmapAndHasFontInferPresenceFromTheSizes) {
    SizedResources graphics;
    EXPECT_FALSE(graphics.hasBitmap("dot")) << "a registered 1 x 1 bitmap reads as absent";
    graphics.bitmapHeight = 2;
    EXPECT_TRUE(graphics.hasBitmap("dot"));

    EXPECT_FALSE(graphics.hasFont("tiny"));
    // hasFont measures two blanks with spacing 10000; a width of 1 with a height of 1 reads as
    // absent.
    EXPECT_EQ("  ", graphics.lastMeasured);
    EXPECT_FLOAT_EQ(10000.0f, graphics.lastSpacing);
    graphics.textWidth = 20001.0f; // a font one pixel high is still found by its width
    EXPECT_TRUE(graphics.hasFont("tiny"));
    graphics.textWidth = 1.0f;
    // A height above 1 is enough on its own.
    graphics.fontHeight = 12;
    EXPECT_TRUE(graphics.hasFont("tiny"));
}

TEST(GraphicsAPITest, OwnAnimationListTicks) {
    GraphicsAPI graphics(60);
    Widget timer(Rect(0, 0, 0, 0), nullptr);
    int updates = 0;
    timer.updateCallback = [&](int32_t, uint64_t, Widget*) { ++updates; };
    // Each tickOwnAnimations call runs the widget's update callback once.
    graphics.addAnimation(&timer, 0, false);
    graphics.tickOwnAnimations();
    graphics.tickOwnAnimations();
    EXPECT_EQ(2, updates);
    testing::internal::CaptureStdout();
    // Any output of the removal is captured and dropped.
    graphics.removeAnimation(&timer);
    testing::internal::GetCapturedStdout();
}

TEST(GraphicsAPILifetimeTest, HoldsTheOsLayerAndClearsTheGlobalPointerWhenDestroyed) {
    LogCapture log;
    ScopedManualClockOS os;
    // The scoped OS layer holds the single reference counted here.
    EXPECT_EQ(1, os->getCount());
    {
        ScopedRecordingGraphics graphics;
        EXPECT_EQ(graphics.get(), globalGraphics);
        EXPECT_EQ(2, os->getCount()) << "the graphics layer retains the OS layer";
    }
    // Leaving the scope destroys the layer: the global pointer is cleared, its retain on the OS
    // layer is given back and the farewell is logged once.
    EXPECT_EQ(nullptr, globalGraphics);
    EXPECT_EQ(1, os->getCount());
    EXPECT_EQ(1u, log.count("Graphics: Killing GraphicsAPI..."));
}

TEST(GraphicsAPILifetimeTest, AnotherLayersPointerIsLeftAlone) {
    ScopedRecordingGraphics current;
    delete new GraphicsAPI(60); // never installed, never retained
    // Deleting that layer must not clear the pointer held by the installed one.
    EXPECT_EQ(current.get(), globalGraphics);
}

TEST(RecordingGraphicsTest, RecordsCallsWithTheStackState) {
    ScopedRecordingGraphics graphics;
    graphics->pushColor(Color(255, 255, 255, 127.5f));
    graphics->fillRect(nullptr, Rect(0, 0, 5, 5), 0, 1, 2, 3, 4, 10, 20, 30, 255);
    graphics->popColor();
    // The push, the fill and the pop are each recorded, in that order.
    ASSERT_EQ(3u, graphics->calls.size());
    EXPECT_EQ("fillRect 1 2 3 4 10 20 30 255", graphics->lines()[1]);
    EXPECT_EQ(1, graphics->calls[1].colorDepth);
    // The pushed alpha 127.5 appears as 127.5 / 255 = 0.5 in the recorded top colour.
    EXPECT_FLOAT_EQ(0.5f, graphics->calls[1].colorTop[3]);
    EXPECT_FLOAT_EQ(5, graphics->calls[1].clip.right);
}

} // namespace
} // namespace TESK
