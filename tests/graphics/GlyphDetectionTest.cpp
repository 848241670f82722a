/*
 * Tests detectGlyphBoxes, which finds glyph boxes in an RGBA font image and registers the font on
 * a graphics layer. It also tests FontBitmapAlpha::sumAlpha and the file and data registration
 * paths. Each case inks rectangles into a Canvas, passes it through detect with a character list
 * and the sizes in Numbers, and reads back the font that RecordingGraphics stored under the name
 * "Font". detect captures standard output, so refusals are checked by their exact printed message.
 * It also checks that the caller's pixels are left unchanged and that a font is stored exactly
 * when the call reports success.
 */
#include "graphics/FontRegistration.h"

#include "graphics/GraphicsAPI.h"
#include "graphics/resources/FontBitmapAlpha.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/graphics/ResourceBytes.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

using bytes::Bytes;

// An RGBA font image, transparent until inked.
struct Canvas {
    // Pixels are 4 bytes each, row by row from the top, all zero so every pixel starts fully
    // transparent; a 20 x 12 canvas, for example, holds 960 bytes.
    Canvas(int width, int height) : width(width), height(height), pixels(size_t(width * height * 4), 0) {}
    // Makes the pixels of columns x0..x1 and rows y0..y1 (inclusive) opaque white.
    Canvas& ink(int x0, int y0, int x1, int y1) {
        // Both bounds are inclusive and nothing is clipped, so callers must keep the rectangle
        // inside the canvas; the returned reference lets several ink calls chain after one
        // constructor.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int k = 0; k < 4; ++k) pixels[size_t((y * width + x) * 4 + k)] = 255;
        return *this;
    }
    int width, height;
    Bytes pixels;
};

struct Numbers {
    // Defaults for most tests: the first test shows lineHeight as the glyph height 8, spaceWidth
    // and tabWidth as the widths 4 and 16 of the blank and tab, and fontHeight as the stored 9.
    int32_t lineHeight = 8, minimumWidth = 1, maximumWidth = 20, spaceWidth = 4, tabWidth = 16,
            fontHeight = 9;
};

struct Detected {
    bool registered;
    std::string printed;
    RecordingGraphics::Font font;
};

// Runs detection under the font name "Font" with stdout captured; the returned font stays
// default-constructed when detection fails.
Detected detect(const Canvas& canvas, const char* characters, Numbers n = Numbers()) {
    RecordingGraphics graphics;
    testing::internal::CaptureStdout();
    // Copied before the call so the check below sees any write made through the pointer passed in.
    const Bytes before = canvas.pixels;
    const bool ok = detectGlyphBoxes(graphics, "Font", canvas.pixels.data(), canvas.width, canvas.height,
                                     characters, n.lineHeight, n.minimumWidth, n.maximumWidth, n.spaceWidth,
                                     n.tabWidth, n.fontHeight);
    // GetCapturedStdout ends the capture begun above, so the printed text covers only the
    // detection call.
    Detected result{ok, testing::internal::GetCapturedStdout(), {}};
    EXPECT_EQ(before, canvas.pixels) << "the caller's pixels stay as they were";
    // Success and a stored font must agree in both directions, and only then is the stored copy
    // read.
    EXPECT_EQ(ok, graphics.fonts.count("Font") == 1);
    if (ok) result.font = graphics.fonts["Font"];
    return result;
}

using Ints = std::vector<int32_t>;

TEST(GlyphDetectionTest, FindsTheBoxesOfOneTextRow) {
    Canvas canvas(20, 12);
    canvas.ink(1, 3, 2, 7).ink(5, 4, 7, 9); // "a" two columns, "b" three; ink from row 3 to row 9
    const Detected d = detect(canvas, "ab");
    ASSERT_TRUE(d.registered) << d.printed;
    EXPECT_EQ("", d.printed);
    // "a" starts at column 1 with width 2 and "b" at column 5 with width 3; the appended blank and
    // tab get x 0.
    EXPECT_EQ((Ints{1, 5, 0, 0}), d.font.xPositions);
    EXPECT_EQ((Ints{3, 3, 10, 10}), d.font.yPositions)
        << "top 3; blank and tab on the row where the ink ended";
    EXPECT_EQ((Ints{2, 3, 4, 16}), d.font.widths);
    // Glyphs take lineHeight 8 as their height, while the appended blank and tab get height 1.
    EXPECT_EQ((Ints{8, 8, 1, 1}), d.font.heights);
    EXPECT_EQ("ab \t", d.font.characters);
    EXPECT_EQ(4, d.font.count);
    EXPECT_EQ(9, d.font.fontHeight);
    EXPECT_EQ(0, d.font.reserved);
    EXPECT_EQ(19, d.font.flags);
    EXPECT_FALSE(d.font.fromFile);
    EXPECT_EQ(20, d.font.width);
    EXPECT_EQ(12, d.font.height);
    EXPECT_EQ(4, d.font.bytesPerPixel);
    // The stored image is the canvas as given, byte for byte, with its 20 x 12 size and 4 bytes
    // per pixel.
    EXPECT_EQ(canvas.pixels, d.font.bytes);
}

TEST(GlyphDetectionTest, ARowStartingAtTheTopGetsTopOne) {
    Canvas canvas(10, 6);
    canvas.ink(2, 0, 3, 3);
    const Detected d = detect(canvas, "a");
    ASSERT_TRUE(d.registered) << d.printed;
    EXPECT_EQ(1, d.font.yPositions[0]) << "row 0 lies outside every glyph box";
}

TEST(GlyphDetectionTest, WidthsAreBoundedByTheMinimumAndMaximum) {
    struct Case {
        std::string name;
        int32_t minimumWidth, maximumWidth;
        int32_t expectedWidth;
    };
    // Glyph "a" spans columns 3 and 4 for a found width of 2, and "b" starts at 15, so widening to
    // 5 covers only the empty columns 5 to 7; the last case shows the minimum applied after the
    // maximum.
    const Case cases[] = {
        {"as found", 1, 20, 2},
        {"widened to the minimum over empty columns", 5, 20, 5},
        {"cut to the maximum", 1, 1, 1},
        {"the minimum wins over a smaller maximum", 5, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(30, 8);
        canvas.ink(3, 2, 4, 5).ink(15, 2, 15, 5);
        Numbers n;
        n.minimumWidth = c.minimumWidth;
        n.maximumWidth = c.maximumWidth;
        const Detected d = detect(canvas, "ab", n);
        ASSERT_TRUE(d.registered) << d.printed;
        EXPECT_EQ(3, d.font.xPositions[0]);
        EXPECT_EQ(c.expectedWidth, d.font.widths[0]);
        // The second box keeps its start however the first one is sized.
        EXPECT_EQ(15, d.font.xPositions[1]);
    }
}

TEST(GlyphDetectionTest, TheMinimumWidthSwallowsANearbyGlyph) {
    Canvas canvas(20, 6);
    canvas.ink(1, 1, 1, 3).ink(3, 1, 3, 3);
    Numbers n;
    n.minimumWidth = 4;
    const Detected d = detect(canvas, "a", n);
    ASSERT_TRUE(d.registered) << d.printed;
    // With minimum width 4, the first box spans columns 1 to 4 and takes in the ink at column 3,
    // so only one glyph is found, followed by the blank and tab at x 0.
    EXPECT_EQ((Ints{1, 0, 0}), d.font.xPositions);
    EXPECT_EQ(4, d.font.widths[0]);
}

TEST(GlyphDetectionTest, DigitsGetTheWidestDigitWidth) {
    Canvas canvas(30, 6);
    // Found widths are 2 for "1", 5 for "a", 1 for "7" and 7 for "b"; the widest digit width,
    // max(2, 1) = 2, is given to both digits.
    canvas.ink(1, 1, 2, 4).ink(5, 1, 9, 4).ink(12, 1, 12, 4).ink(15, 1, 21, 4);
    const Detected d = detect(canvas, "1a7b");
    ASSERT_TRUE(d.registered) << d.printed;
    EXPECT_EQ((Ints{2, 5, 2, 7, 4, 16}), d.font.widths) << "digits 1 and 7 take 2, letters keep theirs";
}

TEST(GlyphDetectionTest, ABlankAndTabInTheCharactersAddNoGlyphs) {
    Canvas canvas(30, 6);
    canvas.ink(1, 1, 2, 4).ink(5, 1, 6, 4).ink(9, 1, 10, 4);
    const Detected d = detect(canvas, "x \t");
    ASSERT_TRUE(d.registered) << d.printed;
    EXPECT_EQ("x \t", d.font.characters);
    // Three boxes match the three characters one for one, so nothing is appended after them,
    // unlike "ab" in the first test, which gained a blank and tab.
    EXPECT_EQ((Ints{1, 5, 9}), d.font.xPositions);
}

TEST(GlyphDetectionTest, SeveralRowsAreSpacedByTheLineHeight) {
    Canvas canvas(12, 24);
    canvas.ink(1, 2, 2, 6).ink(4, 13, 6, 16); // second row found at 13, placed at 2 + 10 = 12
    Numbers n;
    n.lineHeight = 10;
    const Detected d = detect(canvas, "ab", n);
    ASSERT_TRUE(d.registered) << d.printed;
    EXPECT_EQ((Ints{1, 4, 0, 0}), d.font.xPositions);
    // The blank and tab sit at 17, the row after the last inked row 16, and every glyph takes the
    // line height 10.
    EXPECT_EQ((Ints{2, 12, 17, 17}), d.font.yPositions);
    EXPECT_EQ((Ints{10, 10, 1, 1}), d.font.heights);
}

// Ink starting on row 0, with a second row one line height lower, is expected to be refused with
// the top-row message and nothing stored.
TEST(GlyphDetectionTest, ARowTooCloseToTheTopIsRefused) {
    const int32_t L = 6;
    Canvas canvas(10, 16);
    canvas.ink(1, 0, 2, 2).ink(1, L - 1, 2, L); // row L - 2 empty
    Numbers n;
    n.lineHeight = L;
    const Detected d = detect(canvas, "ab", n);
    EXPECT_FALSE(d.registered);
    EXPECT_EQ(
        "Graphics: Error registering font, not enough room for top row, please shift font downwards...\n",
        d.printed);
}

TEST(GlyphDetectionTest, GlyphsThatDoNotMatchTheCharactersAreRefused) {
    struct Case {
        std::string name;
        Canvas canvas;
        const char* characters;
        std::string printed;
    };
    // ink returns a reference, so each canvas is built in place and then copied into its case.
    const Case cases[] = {
        {"more characters than glyphs", Canvas(10, 6).ink(1, 1, 2, 3), "abc",
         "Graphics: Error registering font, x positions don't match characters in length...\n"},
        {"a glyph still open at the right edge", Canvas(10, 6).ink(1, 1, 2, 3).ink(8, 1, 9, 3), "ab",
         "Graphics: Error registering font, letter widths don't match characters in length...\n"},
        {"an empty image", Canvas(4, 4), "a",
         "Graphics: Error registering font, x positions don't match characters in length...\n"},
    };
    // The right-edge case inks columns 8 and 9 of a 10-wide image, so the second glyph reaches the
    // last column and a different length check fails than when glyphs are simply too few.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Detected d = detect(c.canvas, c.characters);
        EXPECT_FALSE(d.registered);
        EXPECT_EQ(c.printed, d.printed);
    }
}

TEST(GlyphDetectionTest, NegativeSizesFromTheScriptAreRefused) {
    Canvas canvas(10, 6);
    canvas.ink(1, 1, 2, 3);
    Numbers n;
    // Only the blank width is negative; the glyph found in the image is valid.
    n.spaceWidth = -4;
    const Detected d = detect(canvas, "a", n);
    EXPECT_FALSE(d.registered);
    EXPECT_EQ("Graphics: Error registering font, glyph widths and heights must not be negative...\n",
              d.printed);
}

TEST(GlyphDetectionTest, RowsBeyondTheImageAreNeverRead) {
    // Three rows respaced by a line height far beyond the image: only the first band lies inside it.
    Canvas canvas(8, 12);
    canvas.ink(1, 1, 2, 2).ink(1, 5, 2, 6).ink(1, 9, 2, 10);
    Numbers n;
    // The first band, rows 1 to 2, yields one glyph for three characters, so the x-position count
    // check fails.
    n.lineHeight = 1000000;
    const Detected d = detect(canvas, "abc", n);
    EXPECT_FALSE(d.registered);
    EXPECT_EQ("Graphics: Error registering font, x positions don't match characters in length...\n",
              d.printed);
}

TEST(GlyphDetectionTest, SumAlphaCoversBothEndsAndTheRowsEitherWayRound) {
    Canvas canvas(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) canvas.pixels[size_t((y * 4 + x) * 4 + 3)] = uint8_t(1 + x + 10 * y);
    const FontBitmapAlpha alpha(canvas.pixels.data(), 4, 3);
    // Columns 1 to 2 and rows 0 to 1, both inclusive, give 2 + 3 + 12 + 13 = 30.
    EXPECT_EQ((2 + 3) + (12 + 13), alpha.sumAlpha(1, 0, 2, 1));
    EXPECT_EQ((2 + 3) + (12 + 13), alpha.sumAlpha(1, 1, 2, 0));
    EXPECT_EQ(0, alpha.sumAlpha(2, 0, 1, 2)) << "x is not swapped";
    EXPECT_EQ(4 + 14 + 24, alpha.sumAlpha(3, -5, 9, 7)) << "outside the image adds nothing";
}

// One 8 x 6 image, inked at columns 1, 2 and 5 of rows 1 to 3, is built as a PNG and as 32- and
// 24-bit BMPs. The PNG is read from a file and the 32-bit BMP from memory; each failure must print
// one message and store nothing.
TEST(GlyphDetectionTest, RegisteringFromFilesAndDataReportsWhatCannotBeUsed) {
    TemporaryFolder folder;
    const auto glyphPixel = [](int x, int y) {
        const bool inked = y >= 1 && y <= 3 && (x == 1 || x == 2 || x == 5);
        return std::array<uint8_t, 4>{255, 255, 255, uint8_t(inked ? 255 : 0)};
    };
    const Bytes png = bytes::png(8, 6, 6, glyphPixel);
    const Bytes bmp32 = bytes::bmp(8, 6, 32, glyphPixel);
    const Bytes bmp24 = bytes::bmp(8, 6, 24, glyphPixel);
    writeWholeFile(folder / "font.png", std::string(png.begin(), png.end()));
    // Provides the OS layer whose loadedFiles is checked at the end.
    ScopedManualClockOS os;
    RecordingGraphics graphics;

    testing::internal::CaptureStdout();
    registerFontFromFile(graphics, TextHolder((folder / "font.png").c_str()), "FromFile", "ab", 4, 0, 1, 10,
                         3, 12, 7);
    registerFontFromData(graphics, "FromData", bmp32.data(), int32_t(bmp32.size()), "ab", 4, 0, 1, 10, 3, 12,
                         7);
    // Both calls succeed silently: "a" at column 1 and "b" at column 5 with found widths 2 and 1,
    // then blank and tab widths 3 and 12, and a font height of 7.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_EQ(1u, graphics.fonts.count("FromFile"));
    ASSERT_EQ(1u, graphics.fonts.count("FromData"));
    EXPECT_EQ((Ints{1, 5, 0, 0}), graphics.fonts["FromFile"].xPositions);
    EXPECT_EQ((Ints{2, 1, 3, 12}), graphics.fonts["FromData"].widths);
    EXPECT_EQ(7, graphics.fonts["FromData"].fontHeight);

    struct Case {
        std::string name;
        std::function<void()> call;
        std::string printed;
    };
    const std::string missing = folder / "missing.png";
    // Fifty bytes that match no image format.
    const Bytes junk(50, 'j');
    const Case cases[] = {
        {"missing file",
         [&] {
             registerFontFromFile(graphics, TextHolder(missing.c_str()), "X", "ab", 4, 0, 1, 10, 3, 12, 7);
         },
         "Graphics: Error registering font! Cannot load file " + missing},
        {"undecodable data",
         [&] {
             registerFontFromData(graphics, "X", junk.data(), int32_t(junk.size()), "ab", 4, 0, 1, 10, 3, 12,
                                  7);
         },
         "Graphics: Error registering font! Cannot load data X"},
        {"24-bit image",
         [&] {
             registerFontFromData(graphics, "X", bmp24.data(), int32_t(bmp24.size()), "ab", 4, 0, 1, 10, 3,
                                  12, 7);
         },
         "Graphics: Error registering font! Bitmap must have exactly 4 color components."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        c.call();
        EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout());
        EXPECT_EQ(0u, graphics.fonts.count("X"));
    }
    // None of these registrations, including the successful one from a file, is expected to leave
    // a file recorded in the OS layer.
    EXPECT_TRUE(os->loadedFiles.empty());
}

} // namespace
} // namespace TESK
