/*
 * Checks BitmapWidget against RecordingGraphics, which logs each graphics call as a text line
 * together with its clip, and whose registered bitmaps give the widget its size by name. The tests
 * cover the size and defaults taken at construction, and the drawing position, clip, tint and
 * order against children. They also cover how the opacity factor limits the drawn alpha, and how
 * framePosition picks a name from the frames list. A randomized sweep checks that the frame index
 * stays within the list for any float bit pattern.
 */
#include "widgets/shapes/BitmapWidget.h"

#include "core/widget/Container.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace TESK {
namespace {

// Registers a width x height bitmap at 4 bytes per pixel under the given name. Only its size
// matters to these tests, so every byte holds the same value.
void registerBitmap(RecordingGraphics& g, const char* name, int32_t width, int32_t height) {
    const std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0x7F);
    g.registerBitmap(name, pixels.data(), static_cast<int32_t>(pixels.size()), width, height, 4, 0);
}

// Compares each edge exactly, since the expected values are whole or exactly representable
// numbers.
void expectRect(const Rect& r, float left, float top, float right, float bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

// A registered 40 x 30 bitmap placed at (5.5, 7) gives a right edge of 45.5 and a bottom of 37. A
// name that was never registered yields a 1 x 1 rectangle.
TEST(BitmapWidget, TakesTheRegisteredSizeAndDefaults) {
    ScopedRecordingGraphics g;
    registerBitmap(*g, "knob", 40, 30);
    BitmapWidget knob(TextHolder("knob"), Point(5.5f, 7), Color(255, 255, 255, 255));
    expectRect(knob.rect, 5.5f, 7, 45.5f, 37);
    EXPECT_EQ(knob.opacityFactor, 1.0f);
    EXPECT_EQ(knob.scale, 1.0f);
    EXPECT_EQ(knob.rotation, 0.0f);
    EXPECT_EQ(knob.framePosition, 0.0f);
    EXPECT_EQ(knob.horizontalAlign, 0);
    EXPECT_EQ(knob.verticalAlign, 3);
    EXPECT_TRUE(knob.frames.empty());

    BitmapWidget missing(TextHolder("nothing"), Point(10, 20), Color());
    expectRect(missing.rect, 10, 20, 11, 21);
}

// Drawn at the absolute position plus the offset, with the clip cut to the widget, the own scale and
// rotation, and then the children; the container part neither tints, scales nor turns them.
TEST(BitmapWidget, DrawsItsBitmapThenItsChildren) {
    // The expected line follows from the setup. The position is parent (200, 100) + point (10, 20)
    // + offset (3, 4) = (213, 124). The scale is 2. The tint alpha is 200 x 0.5 = 100, and the
    // rotation is 45. The clip is the given (250, 0, 280, 500) cut to the widget's absolute (210,
    // 120)-(310, 170), which is (250, 120, 280, 170). The depths of 0 show that every colour,
    // scale and rotation push was undone before returning.
    ScopedRecordingGraphics g;
    registerBitmap(*g, "panel", 100, 50);
    Container root(Rect(0, 0, 500, 400), nullptr);
    Container parent(Rect(200, 100, 500, 400), nullptr);
    root.addChild(&parent, true);
    BitmapWidget panel(TextHolder("panel"), Point(10, 20), Color(10, 20, 30, 200));
    parent.addChild(&panel, true);
    Widget child(Rect(45, 5, 60, 15), nullptr);
    child.drawCallback = [&](Widget*, const Rect&) { g->mark("child"); };
    panel.addChild(&child, true);

    panel.offset = Point(3, 4);
    panel.scale = 2.0f;
    panel.rotation = 45.0f;
    panel.opacityFactor = 0.5f;
    panel.horizontalAlign = 2;
    panel.verticalAlign = 4;
    panel.draw(&root, Rect(250, 0, 280, 500));

    ASSERT_EQ(g->names(), (std::vector<std::string>{"drawBitmap", "child"}));
    EXPECT_EQ(g->lines()[0], "drawBitmap panel 2 4 213 124 2 10 20 30 100 45");
    expectRect(g->calls[0].clip, 250, 120, 280, 170);
    EXPECT_EQ(g->colorDepth(), 0);
    EXPECT_EQ(g->scaleDepth(), 0);
    EXPECT_EQ(g->rotationDepth(), 0);

    // A clip beside the widget collapses to an empty rectangle at the nearer edges.
    g->clear();
    // The clip lies right of and below the widget, so the intersection is empty. A call is still
    // made, with a zero-size clip at (400, 300).
    panel.draw(&root, Rect(400, 300, 450, 350));
    ASSERT_FALSE(g->calls.empty());
    expectRect(g->calls[0].clip, 400, 300, 400, 300);

    // An empty name hides the bitmap and the children.
    g->clear();
    panel.bitmapName.clear();
    panel.draw(&root, Rect(0, 0, 500, 400));
    EXPECT_TRUE(g->calls.empty());
    panel.removeAllChildren();
    parent.removeAllChildren();
    root.removeAllChildren();
}

// The tint's alpha is multiplied by the opacity factor limited to 0..255, and the product is kept within
// 0..255 as well, so what reaches the graphics layer is always a valid alpha.
TEST(BitmapWidget, OpacityKeepsTheAlphaInRange) {
    // 255 x 0.5 gives 127.5. Factors above 1, including infinity, cap the alpha at 255. Negative
    // factors and NaN give 0. With the tint alpha at 100, a factor of 2 gives 200, and a factor of
    // 0.25 gives the 25 seen in the drawn line. Drawing with a null parent places the bitmap at
    // (0, 0).
    ScopedRecordingGraphics g;
    BitmapWidget bitmap(TextHolder("b"), Point(), Color(255, 255, 255, 255));
    struct Case {
        float factor;
        float alpha;
    };
    const Case cases[] = {{1.0f, 255.0f},
                          {0.5f, 127.5f},
                          {0.0f, 0.0f},
                          {300.0f, 255.0f},
                          {-1.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 255.0f}};
    for (const Case& c : cases) {
        bitmap.opacityFactor = c.factor;
        EXPECT_EQ(bitmap.drawnAlpha(), c.alpha) << "factor " << c.factor;
    }
    bitmap.tint.alpha = 100.0f;
    bitmap.opacityFactor = 2.0f;
    EXPECT_EQ(bitmap.drawnAlpha(), 200.0f);
    bitmap.opacityFactor = 0.25f;
    bitmap.draw(nullptr, Rect(0, 0, 10, 10));
    EXPECT_EQ(g->lines()[0], "drawBitmap b 0 3 0 0 1 255 255 255 25 0");
}

// Names run from base1 to baseN, so frame index 5 is "f6" and index 11 is "f12".
std::vector<TextHolder> numberedFrames(const char* base, int count) {
    std::vector<TextHolder> frames;
    for (int i = 1; i <= count; ++i) frames.emplace_back((std::string(base) + std::to_string(i)).c_str());
    return frames;
}

// With no frames the index is -1 and the widget draws its own bitmapName. With 12 frames, the
// cases show that each whole unit of position runs once through the list: 1.5 picks the same frame
// as 0.5, and both 1.0 and 2.0 pick the last one. The -0.25 case works out to (2^32 - 3) mod 12 =
// 1.
TEST(BitmapWidget, FramePositionSelectsAFrame) {
    ScopedRecordingGraphics g;
    BitmapWidget bitmap(TextHolder("size"), Point(), Color());
    EXPECT_EQ(bitmap.frameIndex(), -1);
    EXPECT_EQ(bitmap.drawnBitmapName(), "size");

    bitmap.frames = numberedFrames("f", 12);
    // Negative positions wrap through the unsigned 32-bit range: -3 becomes 2^32 - 3.
    const int32_t minusThree = static_cast<int32_t>(((uint64_t{1} << 32) - 3) % 12);
    struct Case {
        float position;
        int32_t index;
    };
    const Case cases[] = {{0.0f, 0},  {0.5f, 5}, {1.0f, 11}, {0.999f, 11},        {1.0f / 12.0f, 0},
                          {0.09f, 1}, {1.5f, 5}, {2.0f, 11}, {-0.25f, minusThree}};
    for (const Case& c : cases) {
        bitmap.framePosition = c.position;
        EXPECT_EQ(bitmap.frameIndex(), c.index) << "position " << c.position;
    }
    bitmap.framePosition = 0.5f;
    EXPECT_EQ(bitmap.drawnBitmapName(), "f6");
    bitmap.framePosition = 1.0f;
    bitmap.draw(nullptr, Rect(0, 0, 10, 10));
    // The frame name replaces "size" in the drawing call.
    EXPECT_EQ(g->lines()[0], "drawBitmap f12 0 3 0 0 1 0 0 0 255 0");

    // With a single frame, every position selects index 0, which is "one1".
    bitmap.frames = numberedFrames("one", 1);
    bitmap.framePosition = 0.7f;
    EXPECT_EQ(bitmap.drawnBitmapName(), "one1");
}

// Whatever an expression produces, the selector names an existing frame: NaN, infinities, values beyond
// the integer range and random values alike.
TEST(BitmapWidget, FrameIndexStaysInRangeForAnyValue) {
    // The special values include NaN of both signs, the infinities, the largest finite floats,
    // values past the 32-bit integer range, the smallest denormal and -0.
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(),
                              inf,
                              -inf,
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              3e9f,
                              -3e9f,
                              2147483648.0f,
                              -2147483648.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -0.0f};
    // A fixed seed lets a failing bit pattern be replayed; the failure message prints both the
    // seed and the bits.
    const uint32_t seed = 1234567;
    std::mt19937 random(seed);
    for (int count : {1, 2, 3, 12, 999}) {
        BitmapWidget bitmap(TextHolder("b"), Point(), Color());
        bitmap.frames = numberedFrames("f", count);
        for (float value : specials) {
            bitmap.framePosition = value;
            const int32_t index = bitmap.frameIndex();
            EXPECT_GE(index, 0) << "count " << count << " position " << value;
            EXPECT_LT(index, count) << "count " << count << " position " << value;
        }
        // NaN selects frame 0 for every frame count.
        bitmap.framePosition = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(bitmap.frameIndex(), 0);
        for (int i = 0; i < 2000; ++i) {
            // Random 32-bit patterns are copied into a float with memcpy, so NaN payloads,
            // infinities and denormals occur alongside ordinary values.
            uint32_t bits = static_cast<uint32_t>(random());
            float value;
            std::memcpy(&value, &bits, sizeof value);
            bitmap.framePosition = value;
            const int32_t index = bitmap.frameIndex();
            ASSERT_TRUE(index >= 0 && index < count) << "seed " << seed << " bits " << bits;
        }
    }
}

} // namespace
} // namespace TESK
