// The font pack "Fonts.dat" that the build puts into the bundle: what the engine reads from it at start-up
// (through GraphicsAPI's own font pack reader), what its glyph image holds, and that it is made the same,
// byte for byte, every time.
#include "core/hash/GlobalTables.h"
#include "graphics/resources/BmpHeader.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TESK {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a script's texts need: printable ASCII and every letter the engine folds to a plain one when a font
// lacks it (the accented Latin-1 letters, the micro sign, and the multiplication and division signs).
std::string charactersNeeded() {
    std::string needed;
    for (int c = 0x20; c <= 0x7E; ++c) needed += char(c);
    for (int c = 0x80; c <= 0xFF; ++c)
        if (foldAccent(char(c)) != char(c)) needed += char(c);
    return needed;
}

struct Case {
    const char* name;
    int32_t lineHeight; // the font height the engine reports, and every glyph box's height
};
const Case kFonts[] = {{"SmallFont", 11}, {"LargeFont", 18}};

TEST(FontPackTool, TheBundlesPackGivesBothFontsAGlyphForEveryCharacter) {
    const std::vector<uint8_t> pack = readBytes(TESK_FONT_PACK);
    ASSERT_FALSE(pack.empty()) << TESK_FONT_PACK;
    RecordingGraphics graphics;
    ASSERT_TRUE(graphics.parseFontPack(pack.data(), int32_t(pack.size()), 0));
    EXPECT_EQ(graphics.fonts.size(), 2u);

    for (const Case& c : kFonts) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(graphics.fonts.count(c.name), 1u);
        const RecordingGraphics::Font& font = graphics.fonts[c.name];
        EXPECT_EQ(graphics.getFontHeight(c.name), c.lineHeight);
        ASSERT_TRUE(font.fromFile);
        ASSERT_TRUE(font.charactersGiven);
        const size_t count = font.characters.size();
        ASSERT_EQ(size_t(font.count), count);
        ASSERT_EQ(font.xPositions.size(), count);
        ASSERT_EQ(font.yPositions.size(), count);
        ASSERT_EQ(font.widths.size(), count);
        ASSERT_EQ(font.heights.size(), count);
        for (char needed : charactersNeeded())
            EXPECT_NE(font.characters.find(needed), std::string::npos)
                << "no glyph for " << int(uint8_t(needed));

        BmpHeader header;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(header.read(font.bytes.data(), int64_t(font.bytes.size())));
        ASSERT_EQ(header.bitsPerPixel, 32);
        ASSERT_TRUE(header.decode(font.bytes.data(), int64_t(font.bytes.size()), rgba));
        auto alpha = [&](int32_t x, int32_t y) {
            return rgba[(size_t(y) * size_t(header.width) + size_t(x)) * 4 + 3];
        };
        // A glyph's ink: its box's alpha, column by column.
        auto ink = [&](size_t i) {
            std::vector<uint8_t> cells;
            for (int32_t y = font.yPositions[i]; y < font.yPositions[i] + font.heights[i]; ++y)
                for (int32_t x = font.xPositions[i]; x < font.xPositions[i] + font.widths[i]; ++x)
                    cells.push_back(alpha(x, y));
            return cells;
        };

        int32_t rightmost = 0;
        for (size_t i = 0; i < count; ++i) {
            const unsigned code = uint8_t(font.characters[i]);
            SCOPED_TRACE(code);
            // Every glyph is a whole line, inside the image and right of the one before, with a clear
            // column between, so filtered drawing never reaches into a neighbour.
            EXPECT_EQ(font.yPositions[i], 0);
            EXPECT_EQ(font.heights[i], c.lineHeight);
            EXPECT_GT(font.widths[i], 0);
            EXPECT_GT(font.xPositions[i], rightmost);
            rightmost = font.xPositions[i] + font.widths[i];
            ASSERT_LE(rightmost, header.width);
            ASSERT_LE(font.heights[i], header.height);
            const std::vector<uint8_t> cells = ink(i);
            uint8_t strongest = 0;
            for (uint8_t a : cells) strongest = std::max(strongest, a);
            if (code == ' ')
                EXPECT_EQ(strongest, 0);
            else
                EXPECT_GE(strongest, 64) << "a glyph too faint to see";
            // An accented letter has a glyph of its own, not its plain letter's.
            const char plain = foldAccent(char(code));
            if (plain != char(code)) {
                const size_t plainIndex = font.characters.find(plain);
                ASSERT_NE(plainIndex, std::string::npos);
                EXPECT_NE(cells, ink(plainIndex));
            }
        }
        // White, with the coverage of the glyphs' edges in the alpha: anti-aliased, not a bilevel image.
        int partial = 0;
        for (size_t p = 0; p < rgba.size(); p += 4) {
            EXPECT_EQ(rgba[p] & rgba[p + 1] & rgba[p + 2], 255);
            partial += rgba[p + 3] > 0 && rgba[p + 3] < 255;
        }
        EXPECT_GT(partial, 2 * int(count));
    }
}

TEST(FontPackTool, ThePackIsTheSameBytesOnEveryBuild) {
    TemporaryFolder folder;
    const std::vector<uint8_t> built = readBytes(TESK_FONT_PACK);
    ASSERT_FALSE(built.empty());
    for (const char* name : {"first.dat", "second.dat"}) {
        const fs::path made = fs::path(folder.path()) / name;
        const std::string command =
            std::string("'") + TESK_FONTPACK_BINARY + "' '" + TESK_FONT_FILE + "' '" + made.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(readBytes(made), built) << name;
    }
}

} // namespace
} // namespace TESK
