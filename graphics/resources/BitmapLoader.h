#pragma once

#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

// One decoded image: a PNG of any kind LodePNG reads (delivered as RGBA, 4 bytes per pixel) or else an
// uncompressed 24- or 32-bit BMP (3 or 4 bytes per pixel, red first), always as rows from the top.
//
// The bytes are outside input: dimensions are checked against the image limits before anything is
// allocated (a PNG's header is inspected before it is decoded) and a BMP's pixel data must lie inside the
// bytes given. Anything else leaves the loader empty. Any thread; holds its pixels until refilled or
// destroyed.
class BitmapLoader {
public:
    virtual ~BitmapLoader() = default;

    // Frees what it held, then decodes size bytes. True when it holds an image afterwards.
    bool loadFromMemory(const uint8_t* bytes, int32_t size);
    // The same for a whole file read through the OS layer; false (and empty) without one.
    bool loadFromFile(const TextHolder& path);
    bool isEmpty() const { return pixels.empty(); }
    // width x height x bytes per pixel.
    int32_t byteSize() const { return static_cast<int32_t>(pixels.size()); }

    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    std::vector<uint8_t> pixels; // rows from the top, red first
    // After a failed load: whether the header was well formed but beyond the image limits, and what it
    // claimed (0 otherwise).
    bool tooLarge = false;
    int64_t claimedWidth = 0;
    int64_t claimedHeight = 0;

private:
    bool decodePng(const uint8_t* bytes, int32_t size);
    void refuseSize(int64_t headerWidth, int64_t headerHeight);
    void clear();
};

} // namespace TESK
