#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

// The fields of an uncompressed BMP file that the graphics layer reads: "BM", the pixel-data offset (u32 at
// byte 10), width (i32 at 18), height (i32 at 22) and bits per pixel (u16 at 28). Pixel rows are stored
// bottom-up in blue-green-red(-alpha) order.
//
// Only 24- and 32-bit images with a positive width and height within the image limits are usable:
// anything else (palettes, 16-bit, top-down images with a negative height) is refused, because every reader
// of these files, the backends included, assumes 3 or 4 bytes per pixel. Any thread; no allocation except
// in decode.
class BmpHeader {
public:
    // Reads the fields; false when the bytes are shorter than the 30 header bytes read or lack "BM".
    bool read(const uint8_t* bytes, int64_t size);
    // Read, 24 or 32 bits per pixel, and dimensions within the image limits.
    bool isUsable() const;
    int32_t bytesPerPixel() const { return bitsPerPixel / 8; }
    // Whether rows of width x bytes per pixel, packed without gaps from the pixel offset, lie inside size
    // bytes: the form the backends read font images in.
    bool packedPixelsFit(int64_t size) const;
    // Usable, then the pixels as rows from the top in red-green-blue(-alpha) order, width x height x bytes
    // per pixel bytes. Rows are read with the standard 4-byte row alignment when the file holds them so,
    // else packed without gaps when that fits (files written that way by older tools). False, with the
    // output untouched, when neither fits.
    bool decode(const uint8_t* bytes, int64_t size, std::vector<uint8_t>& pixels) const;

    uint32_t pixelOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    bool valid = false; // read succeeded

private:
    bool rowsFit(int64_t size, int64_t rowStride) const;
};

} // namespace TESK
