#pragma once

#include "core/hash/GlobalTables.h"
#include "graphics/resources/BmpHeader.h"
#include "graphics/resources/FontPackReader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TESK {

// Text drawn straight from a font pack's glyph image, as a reference for what a backend draws with the
// pack's fonts: at a whole-pixel position and scale 1, each glyph's box is copied from the image, its
// alpha blending the text colour over what is there, and the pen moves on by the box width. Characters
// are found as the backends find them (the exact character, else its accent-folded letter); one the font
// lacks draws nothing and does not move the pen.
class FontPackReference {
public:
    static std::vector<uint8_t> readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Reads the named font of the pack; false when the pack has no usable record of that name.
    bool load(const std::vector<uint8_t>& pack, const std::string& fontName) {
        FontPackReader reader(pack.data(), static_cast<int32_t>(pack.size()), 0);
        FontPackReader::Step step;
        while ((step = reader.next(record)) != FontPackReader::Step::end &&
               step != FontPackReader::Step::broken) {
            if (step != FontPackReader::Step::record || record.name != fontName || !record.newForm) continue;
            BmpHeader header;
            if (!header.read(record.image, record.imageSize) || header.bytesPerPixel() != 4 ||
                !header.decode(record.image, record.imageSize, image))
                return false;
            imageWidth = header.width;
            return true;
        }
        return false;
    }

    // Draws text with its top left at (x, y) into pixels of width x height, with channels bytes per pixel
    // (red, green, blue first), in the colour (0..255 each).
    void draw(std::vector<uint8_t>& pixels, int width, int height, int channels, const std::string& text,
              int x, int y, const uint8_t (&colour)[3]) const {
        int pen = x;
        for (char character : text) {
            const int glyph = findCharFolded(character, static_cast<int>(record.characters.size()),
                                             record.characters.data());
            if (glyph < 0) continue;
            const size_t g = static_cast<size_t>(glyph);
            for (int row = 0; row < record.heights[g]; ++row)
                for (int column = 0; column < record.widths[g]; ++column) {
                    const int px = pen + column, py = y + row;
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    const size_t source = (size_t(record.yPositions[g] + row) * size_t(imageWidth) +
                                           size_t(record.xPositions[g] + column)) *
                                          4;
                    const int alpha = image[source + 3];
                    uint8_t* target = &pixels[(size_t(py) * size_t(width) + size_t(px)) * size_t(channels)];
                    for (int c = 0; c < 3; ++c)
                        target[c] =
                            static_cast<uint8_t>((target[c] * (255 - alpha) + colour[c] * alpha + 127) / 255);
                }
            pen += record.widths[g];
        }
    }

    FontPackRecord record;
    std::vector<uint8_t> image; // the glyph image, RGBA rows from the top
    int32_t imageWidth = 0;
};

// A line of text in each of the pack's fonts, with accented letters that have glyphs of their own, as the
// text tests draw them on a 240 x 60 dark background (red 20, green 30, blue 40).
struct FontPackTextLine {
    const char* font;
    const char* text;
    int x, y;
    uint8_t colour[3];
};
inline constexpr FontPackTextLine kFontPackTextLines[] = {
    {"SmallFont", "Drive 0.50 dB: \xC4rger & caf\xE9!", 6, 8, {250, 220, 120}},
    {"LargeFont",
     "Sweep 100 % \xDC"
     "ber",
     6,
     30,
     {120, 220, 250}},
};

} // namespace TESK
