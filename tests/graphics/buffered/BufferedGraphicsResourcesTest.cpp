/*
 * Tests for how BufferedGraphics registers image data as fonts and bitmaps, measures text, and
 * draws glyphs and bitmaps onto a BufferedCanvas, checked pixel by pixel against the canvas's
 * untouched white. The SyntheticFont fixture builds a font image of solid boxes, one colour per
 * glyph, so a pixel's colour shows which glyph landed there. The helpers solid and run build input
 * images and expected pixel runs. Each test first registers data under a name, then draws,
 * measures or queries by that name.
 */
#include "graphics/buffered/BufferedGraphics.h"
#include "tests/graphics/buffered/BufferedCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TESK;

namespace {

using Pixel = std::array<uint8_t, 4>;

// Untouched canvas pixels compare equal to this, so every test treats it as background.
const Pixel kWhite{255, 255, 255, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

// Row-major RGBA bytes, four per pixel: solid(7, 5, kBlue) gives 35 pixels in 140 bytes, and a
// non-positive area gives an empty vector.
std::vector<uint8_t> solid(int width, int height, const Pixel& colour) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}

// A font image of solid glyph boxes side by side, each its own colour: 'a' red 3 wide, 'b' green 5 wide,
// 'e' blue 7 wide, all 6 rows high.
class SyntheticFont : public testing::Test {
protected:
    // The image is 15 columns (3 + 5 + 7) by 6 rows at 4 bytes a pixel, 360 bytes. Glyph g fills
    // columns xs[g] to xs[g] + widths[g] - 1, so 'a' is 0..2, 'b' 3..7 and 'e' 8..14.
    void SetUp() override {
        const int widths[3] = {3, 5, 7};
        const Pixel colours[3] = {kRed, kGreen, kBlue};
        // Every column is overwritten below, so none of the zero fill survives.
        image.assign(15 * 6 * 4, 0);
        int x = 0;
        for (int g = 0; g < 3; ++g) {
            // x is not reset per glyph, so the boxes sit side by side and x ends at 15, the image
            // width.
            for (int i = 0; i < widths[g]; ++i, ++x)
                for (int y = 0; y < 6; ++y)
                    std::copy(colours[g].begin(), colours[g].end(), &image[(y * 15 + x) * 4]);
        }
        // xs and widths pair with the characters "abe" by index. No y or height lists are passed,
        // so every glyph reads from the image's top row.
        canvas.graphics.registerFont("Synth", image.data(), static_cast<int32_t>(image.size()), 15, 6, 4, xs,
                                     nullptr, widths, nullptr, "abe", 3, 9, 0, 0);
    }
    // Glyphs are drawn with their top row at y 30 (the first test sees rows 30..35 painted), in
    // opaque white at scale 1 and no rotation. The length comes from the string's byte count.
    void draw(const char* text, float x, int alignment, float spacing = 0.0f) {
        canvas.graphics.drawText("Synth", text, static_cast<int32_t>(std::string(text).size()),
                                 &canvas.instance, canvas.whole(), x, 30, 255, 255, 255, 255, spacing, 1.0f,
                                 alignment, 0.0f);
    }
    // The colours of row 32 from x0 to x1 inclusive.
    std::vector<Pixel> row(int x0, int x1) {
        // Row 32 is the third of the six glyph rows, 30..35, so it crosses every glyph drawn by
        // draw.
        std::vector<Pixel> found;
        for (int x = x0; x <= x1; ++x) found.push_back(canvas.at(x, 32));
        return found;
    }
    // Expands (count, colour) pairs in order: {{1, kWhite}, {3, kRed}} gives white, red, red, red.
    static std::vector<Pixel> run(std::initializer_list<std::pair<int, Pixel>> parts) {
        std::vector<Pixel> pixels;
        for (const auto& part : parts)
            pixels.insert(pixels.end(), static_cast<size_t>(part.first), part.second);
        return pixels;
    }

    BufferedCanvas<> canvas;
    std::vector<uint8_t> image;
    // The left column of each glyph in the image: 0, then 0 + 3, then 3 + 5.
    const int32_t xs[3] = {0, 3, 8};
    const int32_t widths[3] = {3, 5, 7};
};

TEST_F(SyntheticFont, PenAdvancesByEachGlyphAndSkipsMissingCharacters) {
    draw("aXb", 20, 0); // 'X' has no glyph and no plain letter: it leaves the pen
    // 'a' fills 20..22 and 'b' starts right after at 23, so the unknown 'X' added no advance. 'b'
    // covers 23..27, and 19 and 28 stay white.
    EXPECT_EQ(row(19, 28), run({{1, kWhite}, {3, kRed}, {5, kGreen}, {1, kWhite}}));
    EXPECT_EQ(canvas.at(20, 29), kWhite);
    EXPECT_EQ(canvas.at(20, 35), kRed);
    EXPECT_EQ(canvas.at(20, 36), kWhite); // six rows of glyph
}

TEST_F(SyntheticFont, SpacingMovesThePenAfterEachGlyph) {
    draw("ab", 20, 0, 2.0f);
    // 'a' covers 20..22, and the spacing of 2 puts 'b' at 20 + 3 + 2 = 25. Columns 23..24 stay
    // white, and 'b' covers 25..29.
    EXPECT_EQ(row(20, 30), run({{3, kRed}, {2, kWhite}, {5, kGreen}, {1, kWhite}}));
}

TEST_F(SyntheticFont, RightAndCentreAlignmentPlaceTheMeasuredWidth) {
    struct Case {
        const char* text;
        int alignment;
        int firstX;
    };
    const Case cases[] = {
        {"ab", 1, 92}, // right edge at 100: width 8
        {"ab", 2, 96}, // centred: 100 - floor(8 / 2)
        {"\xE9"
         "a",
         2, 95}, // e-acute drawn and measured as 'e': 100 - floor(10 / 2)
        {"\xE9"
         "a",
         1, 90},
    };
    // Each case draws on a fresh canvas so earlier cases leave no pixels. The fixture's graphics
    // object still holds the registered font.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alignment) + " " + c.text);
        BufferedCanvas<> fresh;
        // A length of 2 fits both texts, since "ab" and "\xE9a" are two bytes each.
        canvas.graphics.drawText("Synth", c.text, 2, &fresh.instance, fresh.whole(), 100, 30, 255, 255, 255,
                                 255, 0, 1.0f, c.alignment, 0.0f);
        EXPECT_EQ(fresh.at(c.firstX - 1, 32), kWhite);
        EXPECT_NE(fresh.at(c.firstX, 32), kWhite);
        // The span painted must be exactly the measured width: for "ab" right-aligned at 100,
        // columns 92..99 and no more.
        const int width = static_cast<int>(canvas.graphics.getTextWidth("Synth", c.text, 2, 0));
        EXPECT_NE(fresh.at(c.firstX + width - 1, 32), kWhite);
        EXPECT_EQ(fresh.at(c.firstX + width, 32), kWhite);
    }
}

// Each glyph adds its width plus the spacing, and the running total is truncated after each step.
// With widths {4, 4, 4} and spacing 1.5, that is 5.5 -> 5, 10.5 -> 10, 15.5 -> 15.
TEST(BufferedGraphicsText, WidthTruncatesAfterEachGlyph) {
    struct Case {
        std::vector<int32_t> widths;
        float spacing;
        float expected;
    };
    const Case cases[] = {
        {{4, 4, 4}, 1.5f, 15.0f}, // 5, 10, 15
        {{4, 0, 4}, 1.5f, 10.0f}, // a glyph of width 0 adds no spacing
        {{3, 5}, 0.0f, 8.0f},
        {{2, 2}, -0.5f, 2.0f}, // 1.5 -> 1, then 3 - 0.5 -> 2
    };
    for (const Case& c : cases) {
        BufferedGraphics graphics;
        const int32_t count = static_cast<int32_t>(c.widths.size());
        // All glyphs start at column 0 of the image, because only the widths matter for measuring.
        std::vector<int32_t> xs(c.widths.size(), 0);
        // A 16 x 2 opaque white image of 128 bytes, wide enough for every glyph width used in the
        // cases.
        std::vector<uint8_t> image(16 * 2 * 4, 255);
        // The characters are the first n letters of "abcd", one per entry in the width list.
        const std::string characters = std::string("abcd").substr(0, c.widths.size());
        graphics.registerFont("F", image.data(), static_cast<int32_t>(image.size()), 16, 2, 4, xs.data(),
                              nullptr, c.widths.data(), nullptr, characters.c_str(), count, 2, 0, 0);
        EXPECT_FLOAT_EQ(graphics.getTextWidth("F", characters.c_str(), count, c.spacing), c.expected);
    }
    BufferedGraphics empty;
    // An unregistered font still measures 1 wide and 1 high, never 0.
    EXPECT_FLOAT_EQ(empty.getTextWidth("none", "ab", 2, 0), 1.0f);
    EXPECT_EQ(empty.getFontHeight("none"), 1);
}

TEST(BufferedGraphicsBitmaps, CentredBitmapStartsHalfItsSizeBefore) {
    BufferedCanvas<> canvas;
    const std::vector<uint8_t> pixels = solid(31, 31, kRed);
    canvas.graphics.registerBitmap("dot", pixels.data(), static_cast<int32_t>(pixels.size()), 31, 31, 4, 0);
    // Alignments 2, 2 centre the bitmap: left = 100 - 31 / 2 = 85 in integer division, and the
    // right edge is 85 + 30 = 115.
    canvas.graphics.drawBitmap("dot", &canvas.instance, canvas.whole(), 2, 2, 100, 100, 1.0f, 255, 255, 255,
                               255, 0.0f);
    EXPECT_EQ(canvas.at(85, 85), kRed);
    EXPECT_EQ(canvas.at(115, 115), kRed);
    EXPECT_EQ(canvas.at(84, 85), kWhite);
    EXPECT_EQ(canvas.at(85, 84), kWhite);
    EXPECT_EQ(canvas.at(116, 115), kWhite);
    // Exactly 961 pixels changed, so nothing outside the 31 x 31 square was blended.
    EXPECT_EQ(canvas.changedPixels(), 31 * 31);
}

TEST(BufferedGraphicsBitmaps, AlignmentsMoveByTheBitmapSize) {
    struct Case {
        int horizontal, vertical;
        int left, top;
    };
    // Horizontal 1 moves left by the full width (50 - 7 = 43) and 2 by half (50 - 3 = 47).
    // Vertical 2 moves up by half the height (40 - 2 = 38) and 4 by the full height (40 - 5 = 35).
    const Case cases[] = {{0, 0, 50, 40}, {1, 0, 43, 40}, {2, 0, 47, 40}, {0, 2, 50, 38}, {0, 4, 50, 35}};
    const std::vector<uint8_t> pixels = solid(7, 5, kBlue);
    for (const Case& c : cases) {
        BufferedCanvas<> canvas;
        canvas.graphics.registerBitmap("b", pixels.data(), static_cast<int32_t>(pixels.size()), 7, 5, 4, 0);
        canvas.graphics.drawBitmap("b", &canvas.instance, canvas.whole(), c.horizontal, c.vertical, 50, 40,
                                   1.0f, 255, 255, 255, 255, 0.0f);
        EXPECT_EQ(canvas.at(c.left, c.top), kBlue) << c.horizontal << " " << c.vertical;
        EXPECT_EQ(canvas.at(c.left - 1, c.top), kWhite);
        // 7 x 5 = 35 pixels changed in every case, so alignment only moves the bitmap.
        EXPECT_EQ(canvas.changedPixels(), 35);
    }
}

TEST(BufferedGraphicsBitmaps, QuarterTurnMapsTwoColoursExactly) {
    BufferedCanvas<> canvas;
    // Left half red, right half green, 10 x 10 at (50, 50).
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const Pixel& p = x < 5 ? kRed : kGreen;
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    canvas.graphics.registerBitmap("two", pixels.data(), static_cast<int32_t>(pixels.size()), 10, 10, 4, 0);
    // Alignments 0, 0 put the unrotated top-left at (50, 50), so the 90-degree turn is about the
    // bitmap's centre.
    canvas.graphics.drawBitmap("two", &canvas.instance, canvas.whole(), 0, 0, 50, 50, 1.0f, 255, 255, 255,
                               255, 90.0f);
    // A quarter turn clockwise about the centre (55, 55): the left half goes to the top. Pixels are sampled
    // at their corners, so the turned square covers columns 51..60.
    for (int y = 50; y < 60; ++y)
        for (int x = 51; x <= 60; ++x) EXPECT_EQ(canvas.at(x, y), y < 55 ? kRed : kGreen) << x << "," << y;
    // The turned square changes exactly 100 pixels, one per source pixel, with no partly covered
    // edge pixels.
    EXPECT_EQ(canvas.changedPixels(), 100);
    // Drawing a rotated bitmap leaves no rotation pushed on the graphics object.
    EXPECT_FALSE(canvas.graphics.hasRotationStack());
}

TEST(BufferedGraphicsBitmaps, RegistrationCopiesAndRefusesWhatItCannotHold) {
    BufferedGraphics graphics;
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
    // Two pixels at 3 bytes each: exactly the 6 bytes given.
    graphics.registerBitmap("rgb", rgb.data(), 6, 2, 1, 3, 0);
    EXPECT_EQ(graphics.getBitmapWidth("rgb"), 2);
    graphics.registerBitmap("rgb", rgb.data(), 6, 1, 1, 3, 0); // a taken name changes nothing
    EXPECT_EQ(graphics.getBitmapWidth("rgb"), 2);
    // 5 bytes a pixel is refused, and the queries below then give 1, the value an unknown name
    // reports.
    graphics.registerBitmap("wide", rgb.data(), 6, 1, 1, 5, 0);  // more than four bytes a pixel
    // 2 x 1 x 3 needs 6 bytes but only 5 are given, so this is refused too.
    graphics.registerBitmap("short", rgb.data(), 5, 2, 1, 3, 0); // fewer bytes than the size says
    EXPECT_EQ(graphics.getBitmapWidth("wide"), 1);
    EXPECT_EQ(graphics.getBitmapHeight("short"), 1);
    graphics.unregisterBitmap("rgb");
    // After unregistering, the name reports 1 like any unknown name.
    EXPECT_EQ(graphics.getBitmapWidth("rgb"), 1);
}

TEST(BufferedGraphicsText, TwentyFourBitBmpFontBlendsNothingAndIsConvertedInPlace) {
    // A 2 x 1 24-bit BMP: blue-green-red bytes, packed.
    std::vector<uint8_t> bmp(54 + 6, 0);
    // Standard BMP header fields: signature at 0, pixel data offset 54 at 10, info header size 40
    // at 14, width 2 at 18, height 1 at 22, one plane at 26, and 24 bits a pixel at 28.
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 2;
    bmp[22] = 1;
    bmp[26] = 1;
    bmp[28] = 24;
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    std::copy(data, data + 6, bmp.begin() + 54);
    const int32_t xs[1] = {0};
    const int32_t widths[1] = {2};
    BufferedCanvas<> canvas;
    // This overload takes the image size and depth from the BMP header. It writes into the
    // caller's buffer, as the checks below show.
    canvas.graphics.registerFont("bmp", bmp.data(), static_cast<int32_t>(bmp.size()), xs, nullptr, widths,
                                 nullptr, "a", 1, 1, 0, 0);
    // The first pixel's bytes 1, 2, 3 are now 3, 2, 1: blue and red have been swapped.
    EXPECT_EQ(bmp[54], 3); // red first now
    EXPECT_EQ(bmp[56], 1);
    EXPECT_EQ(canvas.graphics.getFontHeight("bmp"), 1);
    canvas.graphics.drawText("bmp", "a", 1, &canvas.instance, canvas.whole(), 10, 10, 255, 255, 255, 255, 0,
                             1, 0, 0);
    // Nothing is blended for a 24-bit font, so not one canvas pixel changes.
    EXPECT_EQ(canvas.changedPixels(), 0);
    bmp[0] = 'X';
    canvas.graphics.registerFont("notbmp", bmp.data(), static_cast<int32_t>(bmp.size()), xs, nullptr, widths,
                                 nullptr, "a", 1, 1, 0, 0);
    // A height of 1 is also what an unregistered name reports.
    EXPECT_EQ(canvas.graphics.getFontHeight("notbmp"), 1);
}

TEST(BufferedGraphicsText, GlyphBoxesBeyondTheImageSampleOnlyInside) {
    BufferedCanvas<> canvas;
    std::vector<uint8_t> image = solid(4, 3, kRed);
    // The glyph box reaches 6 columns past the right edge and its height list says 10 rows.
    const int32_t xs[1] = {2};
    // The box covers image columns 2..9, but the image is only 4 wide, so only columns 2 and 3
    // exist.
    const int32_t widths[1] = {8};
    const int32_t heights[1] = {10};
    canvas.graphics.registerFont("edge", image.data(), static_cast<int32_t>(image.size()), 4, 3, 4, xs,
                                 nullptr, widths, heights, "a", 1, 10, 0, 0);
    canvas.graphics.drawText("edge", "a", 1, &canvas.instance, canvas.whole(), 10, 10, 255, 255, 255, 255, 0,
                             1, 0, 0);
    // Two columns and three rows of the image lie inside the box.
    EXPECT_EQ(canvas.at(10, 10), kRed);
    // Drawn at 10 + 1 and 10 + 2: the image's last column and last row inside the box.
    EXPECT_EQ(canvas.at(11, 12), kRed);
    // Column 12 would be the box's third column, image column 4, which lies outside the image.
    EXPECT_EQ(canvas.at(12, 10), kWhite);
    EXPECT_EQ(canvas.at(10, 13), kWhite);
}

TEST(BufferedGraphicsText, GlyphsOnALowerRowOfTheImageAreDrawn) {
    BufferedCanvas<> canvas;
    // Two text rows of 4: 'a' on the upper, 'b' on the lower; the largest glyph height is 4.
    std::vector<uint8_t> image = solid(4, 4, kRed);
    const std::vector<uint8_t> lower = solid(4, 4, kGreen);
    // The green block goes below the red one, giving a 4 x 8 image whose rows 4..7 are green.
    image.insert(image.end(), lower.begin(), lower.end());
    const int32_t xs[2] = {0, 0};
    // 'b' reads from image row 4, the top of the green block.
    const int32_t ys[2] = {0, 4};
    const int32_t widths[2] = {4, 4};
    const int32_t heights[2] = {4, 4};
    canvas.graphics.registerFont("rows", image.data(), static_cast<int32_t>(image.size()), 4, 8, 4, xs, ys,
                                 widths, heights, "ab", 2, 4, 0, 0);
    canvas.graphics.drawText("rows", "ab", 2, &canvas.instance, canvas.whole(), 10, 10, 255, 255, 255, 255, 0,
                             1, 0, 0);
    EXPECT_EQ(canvas.at(10, 10), kRed);
    // 'b' starts at 10 + 4 = 14, just after 'a''s width.
    EXPECT_EQ(canvas.at(14, 10), kGreen);
    EXPECT_EQ(canvas.at(17, 13), kGreen);
    // 32 changed pixels: two 4 x 4 glyphs.
    EXPECT_EQ(canvas.changedPixels(), 32);
}

} // namespace
