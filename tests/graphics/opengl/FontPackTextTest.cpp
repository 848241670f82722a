/*
 * Loads the bundle's font pack into the off-screen OpenGL backend, draws each listed line through
 * a TextBox into one frame, and compares every colour channel with a software reference that
 * paints the same glyphs straight from the pack, allowing 2 levels.
 */
#include "tests/graphics/opengl/GLTestView.h"
#include "tests/support/FontPackReference.h"
#include "widgets/shapes/TextBox.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace TESK {

// The bundle's font pack in the OpenGL backend: TextBoxes in its two fonts, drawn as a script's TextBox
// lines draw them, show their text exactly as the pack's glyphs drawn from the box's corner.
TEST(FontPackTextTest, TextBoxesInThePacksFontsDrawThePacksGlyphs) {
    constexpr int kW = 240, kH = 60;
    const auto& lines = kFontPackTextLines;
    // An empty result means the pack could not be read, and the file's path is reported.
    const std::vector<uint8_t> pack = FontPackReference::readFile(TESK_FONT_PACK);
    ASSERT_FALSE(pack.empty()) << TESK_FONT_PACK;

    OffscreenGLGraphics gl(kW, kH);
    ASSERT_TRUE(gl.isReady()) << "no off-screen OpenGL (EGL surfaceless with Mesa)";
    ASSERT_TRUE(gl.parseFontPack(pack.data(), int32_t(pack.size()), 0));
    Container instance(Rect(0, 0, kW, kH), nullptr);
    // Widgets draw through the process-wide layer, so the previous layer is kept here and put back
    // after the frame.
    GraphicsAPI* const previous = globalGraphics;
    globalGraphics = &gl; // widgets draw through the process-wide layer
    gl.beginFrame(20, 30, 40);
    for (const FontPackTextLine& line : lines) {
        const Color colour(line.colour[0], line.colour[1], line.colour[2], 255);
        // The box runs from the line's corner to x 234 and one 20-pixel row down; the fill colour
        // equals the text colour.
        TextBox box(Rect(float(line.x), float(line.y), 234, float(line.y + 20)), TextHolder(line.text),
                    colour, 0, false, 0.0f, colour, Point(1, 1), TextHolder(line.font));
        box.draw(&instance, Rect(0, 0, kW, kH));
    }
    const std::vector<uint8_t> pixels = gl.readPixels();
    gl.endFrame();
    globalGraphics = previous;

    // Filled with 255 so each pixel's alpha is opaque; the loop then writes the frame's background
    // colour (20, 30, 40) into red, green and blue.
    std::vector<uint8_t> expected(size_t(kW) * kH * 4, 255);
    for (size_t i = 0; i < expected.size(); i += 4) {
        expected[i] = 20;
        expected[i + 1] = 30;
        expected[i + 2] = 40;
    }
    for (const FontPackTextLine& line : lines) {
        FontPackReference font;
        ASSERT_TRUE(font.load(pack, line.font)) << line.font;
        font.draw(expected, kW, kH, 4, line.text, line.x, line.y, line.colour);
    }
    int inked = 0, differing = 0;
    for (size_t i = 0; i < expected.size(); i += 4) {
        // Counting pixels whose red left the background shows the reference really holds text, so
        // a blank frame cannot pass by matching a blank reference.
        inked += expected[i] != 20;
        for (int c = 0; c < 3; ++c) differing += std::abs(int(expected[i + c]) - int(pixels[i + c])) > 2;
    }
    EXPECT_GT(inked, 300) << "the reference shows text";
    EXPECT_EQ(differing, 0) << "channels differing by more than 2 levels from the pack's glyphs";
}

} // namespace TESK
