#include "graphics/buffered/BufferedGraphics.h"
#include "tests/graphics/buffered/BufferedCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace TESK;

namespace {

using Pixel = std::array<uint8_t, 4>;

// The blend of one channel as an independent reference: c over d with alpha / 255, rounded half up.
uint8_t blended(double colour, double under, double alpha) {
    const double k = alpha / 255.0;
    return static_cast<uint8_t>(std::trunc(colour * k + 0.5 + under * (1.0 - k)));
}

TEST(BufferedGraphics, NewBufferIsWhiteWithOpaqueFourthByte) {
    BufferedCanvas<> canvas(40.0f, 30.0f);
    ASSERT_EQ(canvas.width(), 40);
    ASSERT_EQ(canvas.height(), 30);
    EXPECT_EQ(canvas.changedPixels(), 0);
}

TEST(BufferedGraphics, FillRectCasesGiveExactPixels) {
    struct Case {
        const char* name;
        float x, y, w, h;
        float alpha;
        float tint; // colour-stack factor for red, 1 when nothing is pushed
        int changed;
        int firstFullX, lastFullX; // columns of row 21 fully covered
    };
    const Case cases[] = {
        {"whole pixels", 10, 20, 5, 3, 255, 1, 15, 10, 14},
        {"half alpha", 10, 20, 5, 3, 128, 1, 15, 10, 14},
        {"tinted by the colour stack", 10, 20, 5, 3, 255, 0.5f, 15, 10, 14},
        {"half-pixel start covers both ends partly", 10.5f, 20, 5, 3, 255, 1, 18, 11, 14},
        {"negative width draws nothing", 15, 20, -5, 3, 255, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BufferedCanvas<> canvas;
        if (c.tint != 1.0f) canvas.graphics.pushColor(Color(255.0f * c.tint, 255, 255, 255));
        canvas.graphics.fillRect(&canvas.instance, canvas.whole(), 0, c.x, c.y, c.w, c.h, 200, 100, 50,
                                 c.alpha);
        EXPECT_EQ(canvas.changedPixels(), c.changed);
        for (int x = c.firstFullX; x <= c.lastFullX; ++x) {
            const Pixel expected{blended(200 * c.tint, 255, c.alpha), blended(100, 255, c.alpha),
                                 blended(50, 255, c.alpha), 255};
            EXPECT_EQ(canvas.at(x, 21), expected) << "x " << x;
        }
        EXPECT_TRUE(canvas.isWhite(static_cast<int>(c.x) - 1, 21));
        EXPECT_TRUE(canvas.isWhite(10, 19));
        EXPECT_TRUE(canvas.isWhite(10, 23));
    }
}

TEST(BufferedGraphics, HalfPixelStartCoversTheEndColumnsByHalf) {
    BufferedCanvas<> canvas;
    canvas.graphics.fillRect(&canvas.instance, canvas.whole(), 0, 10.5f, 20, 5, 3, 0, 0, 0, 255);
    // Coverage 0.5 gives alpha trunc(255 x 0.5) = 127 over white.
    const uint8_t half = blended(0, 255, 127);
    EXPECT_EQ(canvas.at(10, 21)[0], half);
    EXPECT_EQ(canvas.at(15, 21)[0], half);
    EXPECT_EQ(canvas.at(11, 21)[0], 0);
    EXPECT_EQ(canvas.at(14, 21)[0], 0);
}

TEST(BufferedGraphics, ClipsReachingPastTheBufferPaintOnlyInside) {
    struct Case {
        const char* name;
        float width, height, scale;
    };
    const Case cases[] = {
        {"plain", 64, 48, 1.0f},
        {"fractional scale", 64, 48, 1.5f},
        {"fractional size", 64.7f, 48.3f, 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BufferedCanvas<> canvas(c.width, c.height, c.scale);
        const Rect huge(-500, -500, 5000, 5000);
        canvas.graphics.fillRect(&canvas.instance, huge, 0, -100, -100, 1000, 1000, 0, 0, 0, 255);
        canvas.graphics.drawLine(&canvas.instance, huge, 16, false, -300, -20, 900, 700, 0, 0, 0, 255);
        canvas.graphics.fillEllipse(&canvas.instance, huge, false, -50, -50, 400, 400, 0, 0, 0, 255);
        // Every pixel is painted, and nothing beyond the buffer was touched (the sanitizer watches).
        EXPECT_EQ(canvas.changedPixels(), canvas.width() * canvas.height());
    }
}

TEST(BufferedGraphics, WidgetScaleSizesTheBufferAndTheRootsScaleReachesEveryPixel) {
    BufferedCanvas<> canvas(100, 80, 2.0f);
    ASSERT_EQ(canvas.width(), 200);
    ASSERT_EQ(canvas.height(), 160);
    // The root container pushes the widget scale about the origin, as it does when it draws.
    canvas.graphics.pushScale(Point(0, 0), 2.0f);
    canvas.graphics.fillRect(&canvas.instance, canvas.whole(), 0, 10, 20, 5, 3, 0, 0, 0, 255);
    canvas.graphics.popScale();
    // Pixels are sampled at their corners: device x maps to x / 2 - 10, so columns 20..28 and rows 40..44 are
    // covered fully, and the column and row on either side half (the edges are smoothed).
    EXPECT_EQ(canvas.at(20, 40)[0], 0);
    EXPECT_EQ(canvas.at(28, 44)[0], 0);
    const uint8_t half = blended(0, 255, 127);
    EXPECT_EQ(canvas.at(19, 42)[0], half);
    EXPECT_EQ(canvas.at(29, 42)[0], half);
    EXPECT_EQ(canvas.at(24, 45)[0], half);
    EXPECT_EQ(canvas.at(29, 45)[0], blended(0, 255, 63)); // a quarter at the corner
    EXPECT_TRUE(canvas.isWhite(30, 42));
    EXPECT_TRUE(canvas.isWhite(24, 46));
    EXPECT_EQ(canvas.changedPixels(), 11 * 7);
}

TEST(BufferedGraphics, DrawingWithoutBufferOnlyKeepsTheClip) {
    PluginInterface instance(Rect(0, 0, 50, 50), "NoWindow");
    BufferedGraphics graphics;
    graphics.fillRect(&instance, Rect(0, 0, 50, 50), 0, 1, 1, 10, 10, 0, 0, 0, 255);
    EXPECT_EQ(instance.pixelBuffer, nullptr);
    EXPECT_EQ(instance.clipRect.right, 50.0f);
}

TEST(BufferedGraphics, LineThicknessCountsRowsInAColumn) {
    struct Case {
        int thickness;
        int rows;
    };
    // Thickness is held to the drawing interface's 1..16.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {8, 8}, {16, 16}, {20, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thickness);
        BufferedCanvas<> canvas;
        canvas.graphics.drawLine(&canvas.instance, canvas.whole(), c.thickness, false, 20, 50, 120, 50, 0, 0,
                                 0, 255);
        int full = 0;
        int first = -1;
        for (int y = 0; y < canvas.height(); ++y) {
            if (canvas.at(70, y)[0] == 0) {
                ++full;
                if (first < 0) first = y;
            }
        }
        EXPECT_EQ(full, c.rows);
        EXPECT_EQ(first, 50); // the stroke lies on one side of the line
    }
}

TEST(BufferedGraphics, NegativeWidthRectangleEqualsItsPositiveForm) {
    BufferedCanvas<> negative;
    BufferedCanvas<> positive;
    negative.graphics.drawRect(&negative.instance, negative.whole(), 2, false, 60, 80, -10, -20, 10, 20, 30,
                               255);
    positive.graphics.drawRect(&positive.instance, positive.whole(), 2, false, 50, 60, 10, 20, 10, 20, 30,
                               255);
    ASSERT_GT(positive.changedPixels(), 0);
    EXPECT_EQ(std::memcmp(negative.instance.pixelBuffer, positive.instance.pixelBuffer,
                          static_cast<size_t>(positive.instance.pixelBufferSize)),
              0);
}

TEST(BufferedGraphics, OneWideRectangleOutlineLiesOnItsEdgePixels) {
    BufferedCanvas<> canvas;
    canvas.graphics.drawRect(&canvas.instance, canvas.whole(), 1, false, 10, 10, 6, 4, 0, 0, 0, 255);
    for (int y = 10; y <= 13; ++y) {
        for (int x = 10; x <= 15; ++x) {
            const bool edge = x == 10 || x == 15 || y == 10 || y == 13;
            EXPECT_EQ(canvas.at(x, y)[0], edge ? 0 : 255) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.changedPixels(), 16);
}

TEST(BufferedGraphics, FilledEllipseIsSymmetricAndFadedOnce) {
    BufferedCanvas<> canvas;
    canvas.graphics.pushColor(Color(255, 255, 255, 127.5f));
    // 40 + 36 gives 29 outline points: 28 steps, a multiple of four, so both mirror axes hit outline points.
    canvas.graphics.fillEllipse(&canvas.instance, canvas.whole(), false, 50, 50, 40, 36, 0, 0, 0, 255);
    canvas.graphics.popColor();
    const uint8_t faded = blended(0, 255, 127);
    EXPECT_EQ(canvas.at(70, 68)[0], faded);
    int painted = 0;
    for (int y = 40; y < 100; ++y) {
        for (int x = 40; x < 100; ++x) {
            // Centre (70, 68): pixel x mirrors to 139 - x, row y to 135 - y.
            EXPECT_EQ(canvas.at(x, y), canvas.at(139 - x, y)) << x << "," << y;
            EXPECT_EQ(canvas.at(x, y), canvas.at(x, 135 - y)) << x << "," << y;
            EXPECT_TRUE(canvas.at(x, y)[0] == 255 || canvas.at(x, y)[0] == faded);
            painted += canvas.at(x, y)[0] == faded ? 1 : 0;
        }
    }
    // Close to the area pi x 20 x 18.
    EXPECT_NEAR(painted, 3.14159 * 20 * 18, 40);
}

TEST(BufferedGraphics, LargeEllipseTriangulatesWithoutLimit) {
    BufferedCanvas<> canvas(400, 400);
    canvas.graphics.fillEllipse(&canvas.instance, canvas.whole(), false, 50, 50, 300, 300, 0, 0, 0, 255);
    const int points = static_cast<int>(std::trunc(600 * 0.125f + 20)); // 95, the last repeating the first
    EXPECT_EQ(canvas.graphics.getTriangles().size(), static_cast<size_t>((points - 2) * 6));
    EXPECT_EQ(canvas.at(200, 200)[0], 0);
    EXPECT_EQ(canvas.at(60, 60)[0], 255);
}

TEST(BufferedGraphics, ConvexQuadGivesTwoTrianglesCoveringItOnce) {
    BufferedCanvas<> canvas;
    const float xs[4] = {10, 30, 30, 10};
    const float ys[4] = {10, 10, 20, 20};
    canvas.graphics.fillPolygon(xs, ys, 4, &canvas.instance, canvas.whole(), 0, 0, 0, 128);
    EXPECT_EQ(canvas.graphics.getTriangles().size(), 12u);
    // Each pixel of the 20 x 10 area is blended exactly once, the shared diagonal included.
    const uint8_t once = blended(0, 255, 128);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x) EXPECT_EQ(canvas.at(x, y)[0], once) << x << "," << y;
    EXPECT_EQ(canvas.changedPixels(), 200);
}

TEST(BufferedGraphics, TransformStackTakesDegreesAndInvertsExactly) {
    BufferedGraphics graphics;
    graphics.pushScale(Point(10, 10), 2.0f);
    graphics.pushRotation(Point(50, 40), 90.0f);
    float x = 60.0f, y = 40.0f;
    graphics.toDevice(x, y);
    // Turned a quarter clockwise about (50, 40) gives (50, 50), then scaled about (10, 10).
    EXPECT_FLOAT_EQ(x, 90.0f);
    EXPECT_FLOAT_EQ(y, 90.0f);
    graphics.toLocal(x, y);
    EXPECT_FLOAT_EQ(x, 60.0f);
    EXPECT_FLOAT_EQ(y, 40.0f);
    graphics.popRotation();
    graphics.popScale();
    EXPECT_FALSE(graphics.hasRotationStack());
    x = 3.0f;
    graphics.toDevice(x, y);
    EXPECT_FLOAT_EQ(x, 3.0f);
}

} // namespace
