#pragma once

#include <cstdint>

namespace TESK {

// The largest image any decoder of the graphics layer accepts. Images come from plug-in bundles and script
// folders, so their headers are outside input: dimensions are checked against these before anything is
// allocated. 2^24 pixels are 64 MiB as RGBA, a 4096 x 4096 image or a filmstrip of 256 frames of 256 x 256;
// a few hundred kilobytes of PNG can claim far more, and decoding that stalls the host for seconds.
constexpr int64_t kMaxImageEdge = 32768;
constexpr int64_t kMaxImagePixels = int64_t(1) << 24;

// Whether an image of these dimensions may be decoded: both at least 1 and within the limits above.
constexpr bool imageSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageEdge && height <= kMaxImageEdge &&
           width * height <= kMaxImagePixels;
}

// Whether a well-formed header asks for more than the limits allow (rather than being malformed).
constexpr bool imageTooLarge(int64_t width, int64_t height) {
    return width > 0 && height > 0 && !imageSizeAllowed(width, height);
}

} // namespace TESK
