/*
 * Decodes PNG or BMP bytes into pixels. loadFromMemory clears the loader, tries PNG first, and
 * falls back to BMP unless a PNG header already proved the size too large. loadFromFile reads
 * through globalOS and releases the file buffer after decoding.
 */
#include "graphics/resources/BitmapLoader.h"

#include "core/os/OSApi.h"
#include "graphics/resources/BmpHeader.h"
#include "graphics/resources/ImageLimits.h"

#include <lodepng.h>

#include <cstdlib>

namespace TESK {

void BitmapLoader::clear() {
    pixels.clear();
    // shrink_to_fit lets a large earlier image's memory go back rather than staying reserved.
    pixels.shrink_to_fit();
    width = 0;
    height = 0;
    bytesPerPixel = 0;
    tooLarge = false;
    claimedWidth = 0;
    claimedHeight = 0;
}

void BitmapLoader::refuseSize(int64_t headerWidth, int64_t headerHeight) {
    tooLarge = imageTooLarge(headerWidth, headerHeight);
    // The claimed size is recorded only when it is really beyond the limits, and is 0 otherwise.
    claimedWidth = tooLarge ? headerWidth : 0;
    claimedHeight = tooLarge ? headerHeight : 0;
}

bool BitmapLoader::decodePng(const uint8_t* bytes, int32_t size) {
    // The header alone says how much the decoder would allocate: refuse absurd sizes before it does.
    unsigned headerWidth = 0, headerHeight = 0;
    LodePNGState state;
    lodepng_state_init(&state);
    // Inspects only the header, so nothing proportional to the image size is allocated yet. An
    // error here usually means the bytes are not a PNG, and they go on to the BMP attempt.
    const unsigned inspectError = lodepng_inspect(&headerWidth, &headerHeight, &state, bytes, size_t(size));
    lodepng_state_cleanup(&state);
    if (inspectError != 0) return false;
    if (!imageSizeAllowed(headerWidth, headerHeight)) {
        refuseSize(headerWidth, headerHeight);
        return false;
    }

    unsigned char* decoded = nullptr;
    unsigned decodedWidth = 0, decodedHeight = 0;
    const unsigned error = lodepng_decode32(&decoded, &decodedWidth, &decodedHeight, bytes, size_t(size));
    // The decoded size must match the inspected one, so the check above covers what was actually
    // allocated.
    const bool usable =
        error == 0 && decoded != nullptr && decodedWidth == headerWidth && decodedHeight == headerHeight;
    if (usable) {
        width = static_cast<int32_t>(decodedWidth);
        height = static_cast<int32_t>(decodedHeight);
        bytesPerPixel = 4;
        pixels.assign(decoded, decoded + size_t(decodedWidth) * decodedHeight * 4);
    }
    // Freed on the failure path too.
    std::free(decoded); // LodePNG allocates with malloc
    return usable;
}

bool BitmapLoader::loadFromMemory(const uint8_t* bytes, int32_t size) {
    clear();
    if (bytes == nullptr || size <= 0) return false;
    if (decodePng(bytes, size)) return true;
    if (tooLarge) return false; // a PNG header already said so: not a BMP either
    BmpHeader header;
    if (!header.read(bytes, size)) return false;
    if (!header.decode(bytes, size, pixels)) {
        // Only a usable bit depth records a size refusal. A decode that failed because its rows do
        // not fit leaves tooLarge false when the size is within limits.
        if (header.bitsPerPixel == 24 || header.bitsPerPixel == 32) refuseSize(header.width, header.height);
        return false;
    }
    width = header.width;
    height = header.height;
    bytesPerPixel = header.bytesPerPixel();
    return true;
}

bool BitmapLoader::loadFromFile(const TextHolder& path) {
    clear();
    if (globalOS == nullptr) return false;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!globalOS->loadWholeFile(path, bytes, length)) return false;
    const bool loaded = loadFromMemory(bytes, length);
    // The pixels are already copied, so the file buffer can go whatever the result.
    globalOS->releaseWholeFile(path);
    return loaded;
}

} // namespace TESK
