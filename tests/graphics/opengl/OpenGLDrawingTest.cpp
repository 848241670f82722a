/*
 * Checks the OpenGL backend's drawing operations pixel by pixel in the shared off-screen view:
 * fills under colour stacks and scissors, tiled and three-byte bitmaps, alignment, scale and
 * rotation, line thickness, long polylines, outlines, text and faded shapes. Each
 * OpenGLDrawingTest test starts from a black frame begun in SetUp; a test drawing several images
 * begins another frame before each one, and view->read() reads the pixels back and ends the frame.
 * Expectations are computed per pixel by lambdas and compared within one step, with alpha ignored.
 * Two further tests build their own off-screen graphics: one at widget scale 2, one drawing the
 * typical editor and checking for GL errors.
 */
#include "graphics/opengl/GLErrorCheck.h"
#include "tests/graphics/ResourceBytes.h"
#include "tests/graphics/opengl/GLTestView.h"
#include "tests/support/TypicalEditor.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace TESK {

namespace {

using Pixel = std::array<int, 4>;
// The alpha of these constants never counts in expectImage, which zeroes both alphas before
// comparing.
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kWhite{255, 255, 255, 255};

// A test image: every pixel a different, easily predicted colour.
std::vector<uint8_t> patternImage(int width, int height) {
    // Channels wrap at 256 through the uint8_t casts; pixel (3, 2), for example, is red 8, green
    // 6, blue 6.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 2 + y);
            p[1] = uint8_t(y * 3);
            p[2] = uint8_t((x * y) & 255);
            p[3] = 255;
        }
    return pixels;
}

std::vector<uint8_t> solidImage(int width, int height, uint8_t alpha = 255) {
    // Every byte starts at 255, so the image is white; only the alpha bytes are then set.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 255);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = alpha;
    return pixels;
}

Pixel pixelOf(const std::vector<uint8_t>& image, int width, int x, int y) {
    const uint8_t* p = &image[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

class OpenGLDrawingTest : public GLViewSuite {
protected:
    // Tests that draw straight away, without beginning a frame of their own, rely on this black
    // frame.
    void SetUp() override {
        GLViewSuite::SetUp();
        view->graphics.beginFrame(0, 0, 0);
    }

    // Every pixel's colour (red, green, blue) against the expectation, within one step; the first
    // difference is reported.
    static void expectImage(const std::function<Pixel(int, int)>& expected, const std::string& what) {
        for (int y = 0; y < GLTestView::kHeight; ++y)
            for (int x = 0; x < GLTestView::kWidth; ++x) {
                // Zeroing both alphas makes near() compare only red, green and blue, each within
                // its default tolerance of 1.
                Pixel got = view->at(x, y), want = expected(x, y);
                got[3] = want[3] = 0; // the view's own alpha is not shown
                if (!near(got, want)) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << got[0] << " "
                                  << got[1] << " " << got[2] << ", expected " << want[0] << " " << want[1]
                                  << " " << want[2];
                    return;
                }
            }
    }
    // Rows lit (red above 127) in column x, and columns lit in row y.
    static std::vector<int> litRows(int x) {
        // A pixel counts as lit when its red is above 127, so white and red drawings both count
        // and black never does.
        std::vector<int> rows;
        for (int y = 0; y < GLTestView::kHeight; ++y)
            if (view->at(x, y)[0] > 127) rows.push_back(y);
        return rows;
    }
    static std::vector<int> litColumns(int y) {
        std::vector<int> columns;
        for (int x = 0; x < GLTestView::kWidth; ++x)
            if (view->at(x, y)[0] > 127) columns.push_back(x);
        return columns;
    }
    // Both ends are included: range(35, 65) holds 31 values.
    static std::vector<int> range(int first, int last) {
        std::vector<int> values;
        for (int v = first; v <= last; ++v) values.push_back(v);
        return values;
    }
};

TEST_F(OpenGLDrawingTest, FillsTintsAndScissorsCoverExactlyTheirPixels) {
    struct Case {
        const char* name;
        std::function<void(OpenGLBaseGraphics&, Widget*, const Rect&)> draw;
        std::function<Pixel(int, int)> expected;
    };
    auto inBox = [](int x, int y, int left, int top, int right, int bottom) {
        return x >= left && x < right && y >= top && y < bottom;
    };
    const std::vector<Case> cases = {
        {"opaque fill",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect& c) {
             // Corner (10, 20), 5 wide and 3 high: the box covers columns 10 to 14 and rows 20 to
             // 22.
             g.fillRect(w, c, 0, 10, 20, 5, 3, 255, 0, 0, 255);
         },
         [&](int x, int y) {
             return inBox(x, y, 10, 20, 15, 23) ? Pixel{255, 0, 0, 0} : kBlack;
         }},
        {"negative sizes fill the same box",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect& c) {
             // From corner (15, 23) with sizes -5 and -3 the box reaches back to (10, 20), the
             // same pixels as the opaque fill.
             g.fillRect(w, c, 0, 15, 23, -5, -3, 0, 255, 0, 255);
         },
         [&](int x, int y) {
             return inBox(x, y, 10, 20, 15, 23) ? Pixel{0, 255, 0, 0} : kBlack;
         }},
        {"half alpha blends over black",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect& c) {
             // White at alpha 128 over black gives 255 × 128 / 255 = 128 in each channel.
             g.fillRect(w, c, 0, 0, 0, 8, 8, 255, 255, 255, 128);
         },
         [&](int x, int y) {
             return inBox(x, y, 0, 0, 8, 8) ? Pixel{128, 128, 128, 0} : kBlack;
         }},
        {"colour stack tints",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect& c) {
             // The stacked colour multiplies the fill's: white times (255, 128, 0) leaves (255,
             // 128, 0).
             g.pushColor(Color(255, 128, 0, 255));
             g.fillRect(w, c, 0, 30, 30, 4, 4, 255, 255, 255, 255);
             g.popColor();
         },
         [&](int x, int y) {
             return inBox(x, y, 30, 30, 34, 34) ? Pixel{255, 128, 0, 0} : kBlack;
         }},
        {"nested colours multiply",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect& c) {
             // Both stacked colours and the fill multiply: red 200 × 0 = 0, green and blue stay
             // 200, and the outer alpha of 128 halves that over black to about 100.
             g.pushColor(Color(255, 255, 255, 128));
             g.pushColor(Color(0, 255, 255, 255));
             g.fillRect(w, c, 0, 30, 30, 4, 4, 200, 200, 200, 255);
             g.popColor();
             g.popColor();
         },
         [&](int x, int y) {
             return inBox(x, y, 30, 30, 34, 34) ? Pixel{0, 100, 100, 0} : kBlack;
         }},
        {"alpha 0 after the stack draws nothing",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect& c) {
             // A stacked alpha of 0 makes the fill fully transparent even though the fill itself
             // is opaque.
             g.pushColor(Color(255, 255, 255, 0));
             g.fillRect(w, c, 0, 0, 0, 50, 50, 255, 255, 255, 255);
             g.popColor();
         },
         [&](int, int) { return kBlack; }},
        // The clip's scissor reaches one pixel past its right edge and one above its top.
        {"scissor",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect&) {
             // The fill covers the whole view; only the clip (20, 10) to (40, 30) limits it, and
             // the expected box adds column 40 and row 9.
             g.fillRect(w, Rect(20, 10, 40, 30), 0, 0, 0, 96, 80, 0, 0, 255, 255);
         },
         [&](int x, int y) {
             return inBox(x, y, 20, 9, 41, 30) ? Pixel{0, 0, 255, 0} : kBlack;
         }},
        {"a clip outside the instance draws nothing",
         [](OpenGLBaseGraphics& g, Widget* w, const Rect&) {
             // The clip lies entirely beyond the 96 × 80 view, so no pixel may change.
             g.fillRect(w, Rect(200, 200, 300, 300), 0, 0, 0, 96, 80, 255, 255, 255, 255);
         },
         [&](int, int) { return kBlack; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a black frame of its own, so one case's drawing never shows in the
        // next.
        view->graphics.beginFrame(0, 0, 0);
        c.draw(view->graphics, &view->instance, view->whole());
        view->read();
        expectImage(c.expected, c.name);
    }
}

TEST_F(OpenGLDrawingTest, BitmapOfSeveralTilesEqualsItsSourceWithoutSeams) {
    OffscreenGLGraphics& g = view->graphics;
    g.setMaxTextureSize(64); // 60 image pixels per tile: a 90 x 75 bitmap takes 2 x 2 tiles
    const std::vector<uint8_t> image = patternImage(90, 75);
    g.registerBitmap("tiles", image.data(), int32_t(image.size()), 90, 75, 4, 0);
    // Restored at once so that only this registration is split; later bitmaps in the shared view
    // get whole textures again.
    g.setMaxTextureSize(2048);
    const auto* record = g.findBitmap("tiles");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->columns, 2);
    EXPECT_EQ(record->rows, 2);

    g.beginFrame(0, 0, 0);
    // Drawn at (3, 2): every view pixel must equal the source pixel 3 left and 2 up, including
    // those on the tile border at view column 63, so a seam fails.
    g.drawBitmap("tiles", &view->instance, view->whole(), 0, 0, 3, 2, 1.0f, 255, 255, 255, 255, 0.0f);
    view->read();
    expectImage(
        [&](int x, int y) {
            const int sx = x - 3, sy = y - 2;
            return sx >= 0 && sx < 90 && sy >= 0 && sy < 75 ? pixelOf(image, 90, sx, sy) : kBlack;
        },
        "tiled bitmap");
    g.unregisterBitmap("tiles");

    // Three bytes per pixel: opaque, drawn as given.
    const std::vector<uint8_t> rgb = bytes::rgbRows(20, 10, 3);
    g.registerBitmap("rgb", rgb.data(), int32_t(rgb.size()), 20, 10, 3, 0);
    g.beginFrame(0, 0, 0);
    g.drawBitmap("rgb", &view->instance, view->whole(), 0, 0, 7, 9, 1.0f, 255, 255, 255, 255, 0.0f);
    view->read();
    expectImage(
        [&](int x, int y) -> Pixel {
            if (x < 7 || x >= 27 || y < 9 || y >= 19) return kBlack;
            const auto p = bytes::patternPixel(x - 7, y - 9);
            return {p[0], p[1], p[2], 255};
        },
        "bitmap of 3 bytes per pixel");
    g.unregisterBitmap("rgb");
}

TEST_F(OpenGLDrawingTest, BitmapAlignmentScaleAndRotation) {
    OffscreenGLGraphics& g = view->graphics;
    const std::vector<uint8_t> square = solidImage(31, 31);
    g.registerBitmap("square", square.data(), int32_t(square.size()), 31, 31, 4, 0);
    g.beginFrame(0, 0, 0); // registering leaves no context current

    // Centred on both axes: the corner moves by floor(15.5).
    g.drawBitmap("square", &view->instance, view->whole(), 2, 2, 50, 40, 1.0f, 255, 255, 255, 255, 0.0f);
    view->read();
    EXPECT_EQ(litColumns(40), range(35, 65));
    EXPECT_EQ(litRows(50), range(25, 55));

    // Half scale: 16 x 16 (31 x 0.5 rounded), from the given corner.
    g.beginFrame(0, 0, 0);
    // 31 × 0.5 = 15.5 rounds to 16, so from corner (10, 10) the lit span runs 10 to 25.
    g.drawBitmap("square", &view->instance, view->whole(), 0, 0, 10, 10, 0.5f, 255, 255, 255, 255, 0.0f);
    view->read();
    EXPECT_EQ(litColumns(15), range(10, 25));
    EXPECT_EQ(litRows(15), range(10, 25));
    g.unregisterBitmap("square");

    // A quarter turn about the bitmap's centre (40, 35): source pixel (sx, sy) lands on (44 - sy, 25 + sx).
    const std::vector<uint8_t> image = patternImage(20, 10);
    g.registerBitmap("turned", image.data(), int32_t(image.size()), 20, 10, 4, 0);
    g.beginFrame(0, 0, 0);
    g.drawBitmap("turned", &view->instance, view->whole(), 0, 0, 30, 30, 1.0f, 255, 255, 255, 255, 90.0f);
    view->read();
    expectImage(
        [&](int x, int y) {
            // This inverts the turn: view (44, 25) shows source (0, 0), and view (35, 44) shows
            // the last source pixel (19, 9).
            const int sy = 44 - x, sx = y - 25;
            return sx >= 0 && sx < 20 && sy >= 0 && sy < 10 ? pixelOf(image, 20, sx, sy) : kBlack;
        },
        "quarter turn");
    g.unregisterBitmap("turned");
}

TEST_F(OpenGLDrawingTest, ScaleAndRotationStacksMoveWhatIsDrawnUntilPopped) {
    OffscreenGLGraphics& g = view->graphics;
    g.pushScale(Point(0, 0), 2.0f);
    g.fillRect(&view->instance, view->whole(), 0, 10, 10, 5, 5, 255, 0, 0, 255); // 20 .. 29
    g.pushRotation(Point(25, 25), 90.0f); // inside the scale: about (50, 50) in view pixels
    // Given in interface units before both transforms: corner (25, 20), 5 wide, 2 high.
    g.fillRect(&view->instance, view->whole(), 0, 25, 20, 5, 2, 0, 255, 0, 255);
    g.popRotation();
    g.popScale();
    g.popScale(); // nothing left to pop: the transform stays as it is
    // Landing at view (0, 0) to (1, 1), unscaled, shows that both the scale and the rotation were
    // removed.
    g.fillRect(&view->instance, view->whole(), 0, 0, 0, 2, 2, 0, 0, 255, 255);
    view->read();
    expectImage(
        [](int x, int y) -> Pixel {
            if (x >= 20 && x < 30 && y >= 20 && y < 30) return {255, 0, 0, 0};
            // (25, 20) .. (30, 22) turned a quarter about (25, 25) (x' = 25 - (y - 25), y' = 25 + (x - 25))
            // is (28, 25) .. (30, 30), scaled by 2.
            if (x >= 56 && x < 60 && y >= 50 && y < 60) return {0, 255, 0, 0};
            if (x < 2 && y < 2) return {0, 0, 255, 0};
            return kBlack;
        },
        "transforms");
}

TEST_F(OpenGLDrawingTest, LineThicknessIsClampedAndCentred) {
    // Rows an odd thickness t covers around y: y - (t - 1) / 2 .. y + (t - 1) / 2; an even one y - t/2 ..
    // y + t/2 - 1. Thickness is clamped to 1..16.
    struct Case {
        int32_t thickness;
        int first, last; // around 40
    };
    // Thickness 0 is clamped up to 1 (row 40 only) and 20 down to 16 (rows 32 to 47); the even 6
    // covers 40 - 3 to 40 + 3 - 1, that is 37 to 42.
    const Case cases[] = {{0, 40, 40}, {1, 40, 40},  {2, 39, 40}, {3, 39, 41},
                          {6, 37, 42}, {16, 32, 47}, {20, 32, 47}};
    OffscreenGLGraphics& g = view->graphics;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thickness);
        g.beginFrame(0, 0, 0);
        // The horizontal line at y 40 is sampled in column 30; the vertical one at x 40 is sampled
        // in row 30, so both yield the same span.
        g.drawLine(&view->instance, view->whole(), c.thickness, false, 10, 40, 60, 40, 255, 255, 255, 255);
        view->read();
        EXPECT_EQ(litRows(30), range(c.first, c.last)) << "horizontal";

        g.beginFrame(0, 0, 0);
        g.drawLine(&view->instance, view->whole(), c.thickness, false, 40, 10, 40, 70, 255, 255, 255, 255);
        view->read();
        EXPECT_EQ(litColumns(30), range(c.first, c.last)) << "vertical";
    }
}

TEST_F(OpenGLDrawingTest, OutlinesLongerThanOneBatchDrawEverySegment) {
    // 150 segments of half a pixel: the batch of 128 quads is drawn and emptied on the way.
    std::vector<float> xs, ys;
    // 151 points run from x 5.0 to 80.0 in half-pixel steps; lit columns 5 to 80 show that the
    // segments past the 128th, beyond x 69, were drawn as well.
    for (int i = 0; i <= 150; ++i) {
        xs.push_back(5.0f + 0.5f * float(i));
        ys.push_back(30.0f);
    }
    view->graphics.drawPolyline(xs.data(), ys.data(), int32_t(xs.size()), &view->instance, view->whole(), 255,
                                255, 255, 255, 1, false);
    view->read();
    EXPECT_EQ(litColumns(30), range(5, 80));
}

TEST_F(OpenGLDrawingTest, RectangleOutlineAndItsNegativeSizeTwinAgree) {
    OffscreenGLGraphics& g = view->graphics;
    // Corner (10, 10), 20 wide and 15 high, drawn 1 pixel thick: the outline sits in columns 10
    // and 29 and rows 10 and 24.
    g.drawRect(&view->instance, view->whole(), 1, false, 10, 10, 20, 15, 255, 255, 255, 255);
    view->read();
    expectImage(
        [&](int x, int y) {
            const bool inside = x >= 10 && x <= 29 && y >= 10 && y <= 24;
            const bool edge = x == 10 || x == 29 || y == 10 || y == 24;
            return inside && edge ? kWhite : kBlack;
        },
        "outline");
    // The image is copied because the next read replaces view->pixels.
    const std::vector<uint8_t> positive = view->pixels;

    g.beginFrame(0, 0, 0);
    // The twin must match byte for byte, so thickness 0 has to draw like 1 and the negative sizes
    // from (30, 25) have to span the same box.
    g.drawRect(&view->instance, view->whole(), 0, false, 30, 25, -20, -15, 255, 255, 255, 255);
    view->read();
    EXPECT_EQ(view->pixels, positive);
}

TEST_F(OpenGLDrawingTest, TextAdvancesItsPenAndAligns) {
    OffscreenGLGraphics& g = view->graphics;
    // Glyphs a (5 wide), b (3) and c (4), 8 high, orange with transparent gaps between them; registered
    // from decoded pixels (the glyph-detection path) and from BMP file bytes (the font-pack path).
    const int width = 16, height = 8;
    // Glyph a covers columns 0 to 4, b 6 to 8 and c 10 to 13; columns 5, 9, 14 and 15 stay
    // transparent.
    const int32_t xs[] = {0, 6, 10}, widths[] = {5, 3, 4}, ys[] = {0, 0, 0}, heights[] = {8, 8, 8};
    const bytes::PixelFunction glyphPixel = [&](int x, int) -> std::array<uint8_t, 4> {
        for (int glyph = 0; glyph < 3; ++glyph)
            if (x >= xs[glyph] && x < xs[glyph] + widths[glyph]) return {255, 128, 0, 255};
        return {0, 0, 0, 0};
    };
    std::vector<uint8_t> pixels = bytes::rgbRows(width, height, 4, glyphPixel);
    g.registerFont("FromPixels", pixels.data(), int32_t(pixels.size()), width, height, 4, xs, ys, widths,
                   heights, "abc", 3, 8, 0, 0);
    std::vector<uint8_t> file = bytes::bmp(width, height, 32, glyphPixel);
    // The same glyphs as a 32-bit BMP file, so both registration paths must give identical text.
    g.registerFont("FromFile", file.data(), int32_t(file.size()), xs, ys, widths, heights, "abc", 3, 8, 0, 0);

    struct Case {
        const char* text;
        int32_t alignment;
        float x;
        int start; // left edge of the a
    };
    // "azbc" has no z glyph and must draw like "abc". The text is 18 wide, so with alignment 1 it
    // starts at 40 - 18 = 22 and with alignment 2 at 40 - 9 = 31.
    const Case cases[] = {{"abc", 0, 10, 10}, {"azbc", 0, 10, 10}, {"abc", 1, 40, 22}, {"abc", 2, 40, 31}};
    for (const char* font : {"FromPixels", "FromFile"}) {
        // 18 = 5 + 3 + 4 glyph columns plus a spacing of 2 after each of the three glyphs.
        ASSERT_FLOAT_EQ(g.getTextWidth(font, "abc", 3, 2.0f), 18.0f);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(font) + ": " + c.text + " alignment " + std::to_string(c.alignment));
            g.beginFrame(0, 0, 0);
            g.drawText(font, c.text, int32_t(std::strlen(c.text)), &view->instance, view->whole(), c.x, 5,
                       255, 255, 255, 255, 2.0f, 1.0f, c.alignment, 0.0f);
            view->read();
            // With spacing 2, a takes start to start + 4, b starts 5 + 2 later (start + 7 to + 9)
            // and c a further 3 + 2 later (start + 12 to + 15).
            std::vector<int> expected = range(c.start, c.start + 4);
            for (int x : range(c.start + 7, c.start + 9)) expected.push_back(x);
            for (int x : range(c.start + 12, c.start + 15)) expected.push_back(x);
            EXPECT_EQ(litColumns(8), expected);
            // The glyphs are 8 high and drawn from y 5, so column start + 1 is lit in rows 5 to
            // 12.
            EXPECT_EQ(litRows(c.start + 1), range(5, 12));
            // Only red, green and blue are checked: the pen keeps the glyph's orange under the
            // white text colour.
            EXPECT_TRUE(near(view->at(c.start, 5), {255, 128, 0, view->at(c.start, 5)[3]}));
        }
        g.unregisterFont(font);
    }
}

TEST_F(OpenGLDrawingTest, FilledShapesUnderAFadingColour) {
    OffscreenGLGraphics& g = view->graphics;
    // A single faded colour wraps all three shapes, so each one must come out at the same grey.
    g.pushColor(Color(255, 255, 255, 128));
    g.fillRect(&view->instance, view->whole(), 0, 0, 0, 10, 10, 255, 255, 255, 255);
    g.fillEllipse(&view->instance, view->whole(), false, 40, 20, 30, 30, 255, 255, 255, 255);
    const float xs[] = {70, 90, 90, 70}, ys[] = {50, 50, 70, 70};
    g.fillPolygon(xs, ys, 4, &view->instance, view->whole(), 255, 255, 255, 255);
    g.popColor();
    view->read();
    // White at a stacked alpha of 128 over black gives about 128 per channel.
    EXPECT_TRUE(near(view->at(5, 5), {128, 128, 128, view->at(5, 5)[3]}));
    EXPECT_TRUE(near(view->at(55, 35), view->at(5, 5))) << "the ellipse's centre fades like the rectangle";
    EXPECT_TRUE(near(view->at(80, 60), view->at(5, 5))) << "so does the polygon";
    // (41, 21) lies just inside the ellipse's 30 × 30 box from (40, 20), in a corner the curve
    // leaves uncovered.
    EXPECT_EQ(view->at(41, 21)[0], 0) << "outside the ellipse, inside its box";
}

} // namespace TESK

namespace TESK {

// An instance with widget scale 2 on a view of twice its size: the scissor is in view pixels.
TEST(OpenGLScaledViewTest, ScissorFollowsTheWidgetScale) {
    // The view is 96 × 80 pixels at widget scale 2, matching the 48 × 40 instance in interface
    // units.
    OffscreenGLGraphics graphics(96, 80, 2.0f);
    ASSERT_TRUE(graphics.isReady());
    Container instance(Rect(0, 0, 48, 40), nullptr);
    instance.scale = 2.0f;
    graphics.beginFrame(0, 0, 0);
    // The fill covers the whole instance, so only the clip in interface units limits what is lit.
    graphics.fillRect(&instance, Rect(10, 5, 20, 15), 0, 0, 0, 48, 40, 255, 255, 255, 255);
    const std::vector<uint8_t> pixels = graphics.readPixels();
    graphics.endFrame();
    auto lit = [&](int x, int y) { return pixels[(size_t(y) * 96 + x) * 4] > 127; };
    // (10, 5) .. (20, 15) is (20, 10) .. (40, 30) in pixels; the scissor adds one interface unit (2 pixels)
    // on the right and above.
    int left = 96, right = -1, top = 80, bottom = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 96; ++x)
            if (lit(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 20);
    EXPECT_EQ(right, 41);
    EXPECT_EQ(top, 8);
    EXPECT_EQ(bottom, 29);
}

} // namespace TESK

namespace TESK {

// The editor the benchmarks draw: every operation together in one frame leaves no GL error behind.
TEST(OpenGLTypicalEditorTest, AWholeEditorFrameDrawsWithoutGLErrors) {
    OffscreenGLGraphics graphics(TypicalEditor::kWidth, TypicalEditor::kHeight);
    ASSERT_TRUE(graphics.isReady());
    TypicalEditor::registerResources(graphics);
    Container instance(Rect(0, 0, TypicalEditor::kWidth, TypicalEditor::kHeight), nullptr);
    // Reset before the frame, so only errors recorded while drawing it count; glGetError is read
    // before the read-back adds calls of its own.
    lastGLError = 0;
    graphics.beginFrame(0, 0, 0);
    TypicalEditor::draw(graphics, &instance, Rect(0, 0, TypicalEditor::kWidth, TypicalEditor::kHeight));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> pixels = graphics.readPixels();
    graphics.endFrame();
    EXPECT_EQ(lastGLError, 0);
    // Between the knobs only the background fill shows.
    const uint8_t* gap = &pixels[(size_t(5) * TypicalEditor::kWidth + 5) * 4];
    EXPECT_EQ(gap[0], 30);
    EXPECT_EQ(gap[1], 30);
    EXPECT_EQ(gap[2], 40);
}

} // namespace TESK
