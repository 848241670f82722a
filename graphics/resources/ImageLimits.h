#pragma once

#include <cstdint>

namespace TESK {

// The largest image any decoder of the graphics layer accepts. Images come from plug-in bundles and script
// folders, so their headers are outside input: dimensions are checked against these before anything is
// allocated. 2^26 pixels are 256 MiB as RGBA, which also keeps every byte count of an image inside int32.
constexpr int64_t kMaxImageEdge = 32768;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

// Whether an image of these dimensions may be decoded: both at least 1 and within the limits above.
constexpr bool imageSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageEdge && height <= kMaxImageEdge &&
           width * height <= kMaxImagePixels;
}

} // namespace TESK
