#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

// A font of the software backend: its own RGBA copy of the font image and one box per glyph in it.
struct SoftwareFont {
    int32_t width = 0;  // of the font image
    int32_t height = 0; // the image height, or the largest glyph height when glyph heights were given
    std::vector<uint8_t> pixels; // width x image height x 4, rows from the top
    int32_t imageHeight = 0;     // rows held in pixels; what drawing samples from
    int32_t lineHeight = 0;      // the font height given at registration
    std::vector<int32_t> glyphX, glyphY, glyphWidth, glyphHeight;
    std::vector<char> glyphChar; // same order and length as the boxes
};

} // namespace TESK
