/*
 * Parses the fixed BMP header fields, then copies bottom-up rows into top-down pixels with red
 * first. read only records the fields. decode checks depth, limits and bounds before touching
 * pixel data.
 */
#include "graphics/resources/BmpHeader.h"

#include "graphics/resources/ImageLimits.h"

#include <cstddef>

namespace TESK {

namespace {

// Little-endian, assembled byte by byte, so the result does not depend on host byte order or
// alignment.
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool BmpHeader::read(const uint8_t* bytes, int64_t size) {
    valid = false;
    // 30 bytes covers every field read here, up to bitsPerPixel at offset 28.
    if (bytes == nullptr || size < 30 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    pixelOffset = readU32(bytes + 10);
    width = static_cast<int32_t>(readU32(bytes + 18));
    height = static_cast<int32_t>(readU32(bytes + 22));
    bitsPerPixel = int32_t(bytes[28]) | int32_t(bytes[29]) << 8;
    valid = true;
    return true;
}

bool BmpHeader::isUsable() const {
    return valid && (bitsPerPixel == 24 || bitsPerPixel == 32) && imageSizeAllowed(width, height);
}

bool BmpHeader::rowsFit(int64_t size, int64_t rowStride) const {
    // The last row needs only its pixels, not its padding.
    const int64_t rowBytes = int64_t(width) * bytesPerPixel();
    // Example: width 3 at 24 bits gives rowBytes 9 and stride 12. With height 2 and offset 54, the
    // image needs 54 + 12 + 9 = 75 bytes.
    return int64_t(pixelOffset) + rowStride * (height - 1) + rowBytes <= size;
}

bool BmpHeader::packedPixelsFit(int64_t size) const {
    return isUsable() && rowsFit(size, int64_t(width) * bytesPerPixel());
}

bool BmpHeader::decode(const uint8_t* bytes, int64_t size, std::vector<uint8_t>& pixels) const {
    if (!isUsable()) return false;
    const int64_t bpp = bytesPerPixel();
    const int64_t rowBytes = int64_t(width) * bpp;
    // Rounds rows up to a multiple of 4: 9 bytes becomes 12.
    const int64_t alignedStride = (rowBytes + 3) / 4 * 4;
    int64_t stride = alignedStride;
    // When the 4-aligned rows run past the end, tightly packed rows are tried before giving up.
    if (!rowsFit(size, alignedStride)) {
        if (!rowsFit(size, rowBytes)) return false;
        stride = rowBytes;
    }
    pixels.resize(static_cast<size_t>(rowBytes * height));
    for (int64_t row = 0; row < height; ++row) {
        // BMP stores the bottom row first, so output row 0 reads the last stored row.
        const uint8_t* source = bytes + pixelOffset + (height - 1 - row) * stride;
        uint8_t* target = pixels.data() + row * rowBytes;
        for (int64_t i = 0; i < rowBytes; i += bpp) {
            // Swaps the first and third bytes of each pixel and keeps the fourth, if present, in
            // place.
            target[i] = source[i + 2];
            target[i + 1] = source[i + 1];
            target[i + 2] = source[i];
            if (bpp == 4) target[i + 3] = source[i + 3];
        }
    }
    return true;
}

} // namespace TESK
