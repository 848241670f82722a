// tesk-fontpack: makes the font pack "Fonts.dat" that every bundle carries, so the texts the engine draws
// in its default fonts (value readouts, tooltips, labels) show. A build step, not a user tool:
//
//   tesk-fontpack <font file> <out Fonts.dat>
//
// Rasterises the font with FreeType into the fonts "SmallFont" and "LargeFont", one record each in the new
// form of the pack (flags 0x20): every glyph in one row of a 32-bit BMP, white with the glyph's coverage as
// alpha, one transparent column between glyphs so that filtered sampling never picks up a neighbour. Each
// glyph's box is the whole line (y 0, the line height) and as wide as the glyph's advance, so the engine's
// pen, which moves by the box width, spaces the text as the font does. The bytes depend only on the font
// file and the FreeType version: no time stamps, fixed sizes, fixed hinting and rendering mode.
#include "tools/fontpack/FontPackFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using TESK::FontPackFont;

constexpr uint8_t kNewFormFlag = 0x20;

// Printable ASCII, the micro sign and Latin-1 192..255: the characters a script's texts use, and every
// accented letter the engine would otherwise draw with its plain letter's glyph.
std::string packCharacters() {
    std::string characters;
    for (int c = 0x20; c <= 0x7E; ++c) characters += char(c);
    characters += char(0xB5);
    for (int c = 0xC0; c <= 0xFF; ++c) characters += char(c);
    return characters;
}

void putInt32(std::vector<uint8_t>& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

void putInt16(std::vector<uint8_t>& out, int16_t value) {
    const uint16_t v = static_cast<uint16_t>(value);
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A 32-bit BMP (rows bottom-up, blue-green-red-alpha) of white pixels whose alpha is the coverage, rows
// given from the top.
std::vector<uint8_t> coverageBmp(const std::vector<uint8_t>& coverage, int width, int height) {
    std::vector<uint8_t> bmp;
    const int32_t pixelBytes = width * height * 4;
    bmp.push_back('B');
    bmp.push_back('M');
    putInt32(bmp, 54 + pixelBytes); // file size
    putInt32(bmp, 0);
    putInt32(bmp, 54); // pixel offset
    putInt32(bmp, 40); // info header size
    putInt32(bmp, width);
    putInt32(bmp, height);
    putInt16(bmp, 1);  // planes
    putInt16(bmp, 32); // bits per pixel
    putInt32(bmp, 0);  // no compression
    putInt32(bmp, pixelBytes);
    putInt32(bmp, 2835); // 72 dpi
    putInt32(bmp, 2835);
    putInt32(bmp, 0);
    putInt32(bmp, 0);
    for (int row = height - 1; row >= 0; --row)
        for (int x = 0; x < width; ++x) {
            bmp.insert(bmp.end(), {255, 255, 255});
            bmp.push_back(coverage[size_t(row) * size_t(width) + size_t(x)]);
        }
    return bmp;
}

bool appendFont(FT_Face face, const FontPackFont& spec, std::vector<uint8_t>& pack) {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(spec.pixelSize)) != 0) return false;
    const std::string characters = packCharacters();
    const int count = int(characters.size());

    struct Glyph {
        int advance = 0, left = 0, top = 0, width = 0, rows = 0;
        std::vector<uint8_t> coverage;
    };
    std::vector<Glyph> glyphs(static_cast<size_t>(count));
    int imageWidth = 1;
    for (int i = 0; i < count; ++i) {
        const FT_ULong code = static_cast<unsigned char>(characters[size_t(i)]); // Latin-1 is Unicode's start
        // FreeType's own hinter in its normal mode puts stems and rows on whole pixels and keeps advances
        // whole: crisp text at these sizes, and the same on every machine with this FreeType.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL) != 0)
            return false;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) return false;
        Glyph& g = glyphs[size_t(i)];
        g.advance = int((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(bitmap.width);
        g.rows = int(bitmap.rows);
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c) g.coverage.push_back(bitmap.buffer[r * bitmap.pitch + c]);
        imageWidth += g.advance + 1;
    }

    std::vector<uint8_t> image(size_t(imageWidth) * size_t(spec.lineHeight), 0);
    std::vector<int32_t> xs, ys, widths, heights;
    int x = 1;
    for (const Glyph& g : glyphs) {
        // Ink that would stick out of the box is moved into it where the box is wide enough, and cut
        // where it is not, so no glyph draws over its neighbours.
        int offset = g.left;
        if (offset + g.width > g.advance) offset = g.advance - g.width;
        offset = std::max(offset, 0);
        for (int r = 0; r < g.rows; ++r) {
            const int row = spec.baseline - g.top + r;
            if (row < 0 || row >= spec.lineHeight) continue;
            for (int c = 0; c < g.width && offset + c < g.advance; ++c)
                image[size_t(row) * size_t(imageWidth) + size_t(x + offset + c)] =
                    g.coverage[size_t(r) * size_t(g.width) + size_t(c)];
        }
        xs.push_back(x);
        ys.push_back(0);
        widths.push_back(g.advance);
        heights.push_back(spec.lineHeight);
        x += g.advance + 1;
    }

    const std::vector<uint8_t> bmp = coverageBmp(image, imageWidth, spec.lineHeight);
    pack.insert(pack.end(), spec.name, spec.name + std::char_traits<char>::length(spec.name) + 1);
    putInt32(pack, int32_t(bmp.size()));
    pack.push_back(kNewFormFlag);
    putInt32(pack, count);
    putInt32(pack, spec.lineHeight);
    putInt32(pack, 0); // reserved
    for (const auto* list : {&xs, &ys, &widths, &heights})
        for (int32_t value : *list) putInt32(pack, value);
    pack.insert(pack.end(), characters.begin(), characters.end());
    pack.insert(pack.end(), bmp.begin(), bmp.end());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tesk-fontpack <font file> <out Fonts.dat>\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "tesk-fontpack: cannot read the font %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> pack;
    bool made = true;
    for (const FontPackFont& spec : TESK::kFontPackFonts) made = made && appendFont(face, spec, pack);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!made) {
        std::fprintf(stderr, "tesk-fontpack: cannot rasterise %s\n", argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    const bool written = out != nullptr && std::fwrite(pack.data(), 1, pack.size(), out) == pack.size();
    if (out != nullptr && std::fclose(out) != 0) return 1;
    if (!written) {
        std::fprintf(stderr, "tesk-fontpack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
