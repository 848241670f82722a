#pragma once

#include <cstdint>

namespace TESK {

// A view of an RGBA image (4 bytes per pixel, rows from the top) for finding glyphs by their alpha. Owns
// nothing: valid while the pixels are. Any thread.
class FontBitmapAlpha {
public:
    FontBitmapAlpha(const uint8_t* pixels, int32_t width, int32_t height)
        : pixels(pixels), width(width), height(height) {}
    virtual ~FontBitmapAlpha() = default;

    // Sum of the alpha bytes of the pixels with x0 <= x <= x1 and min(y0, y1) <= y <= max(y0, y1), both ends
    // included; parts of the range outside the image add nothing.
    int64_t sumAlpha(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const;

    const uint8_t* pixels;
    int32_t width;
    int32_t height;
};

} // namespace TESK
