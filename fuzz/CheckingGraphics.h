#pragma once

// A graphics layer for the resource fuzz targets: every registration is checked against what the loaders
// promise the backends (complete pixels, glyph lists of the stated length, no negative box) and every byte
// it was given is read, so a promise broken or a byte outside the input stops the run.

#include "core/os/Log.h"
#include "graphics/GraphicsAPI.h"
#include "graphics/resources/BmpHeader.h"
#include "graphics/resources/FixedCharacterSet.h"
#include "graphics/resources/ImageLimits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace TESK {

class CheckingGraphics : public GraphicsAPI {
public:
    CheckingGraphics() : GraphicsAPI(60) {}

    // Log lines would pile up in memory while no log file is open.
    static void sendLogNowhere() { openLogFile(TextHolder("/dev/null")); }

    void registerBitmap(const char* name, const uint8_t* pixels, int32_t byteSize, int32_t width,
                        int32_t height, int32_t bytesPerPixel, int32_t) override {
        require(name != nullptr && pixels != nullptr);
        require(imageSizeAllowed(width, height) && (bytesPerPixel == 3 || bytesPerPixel == 4));
        require(int64_t(width) * height * bytesPerPixel <= byteSize);
        touch(pixels, byteSize);
    }
    void registerFont(const char* name, uint8_t* fileBytes, int32_t size, const int32_t* xPositions,
                      const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                      const char* characters, int32_t count, int32_t, int32_t, int32_t) override {
        require(name != nullptr && fileBytes != nullptr);
        BmpHeader header;
        require(header.read(fileBytes, size) && header.packedPixelsFit(size));
        touch(fileBytes, size);
        checkGlyphs(xPositions, yPositions, widths, heights, characters, count);
    }
    void registerFont(const char* name, uint8_t* pixels, int32_t byteSize, int32_t width, int32_t height,
                      int32_t bytesPerPixel, const int32_t* xPositions, const int32_t* yPositions,
                      const int32_t* widths, const int32_t* heights, const char* characters, int32_t count,
                      int32_t, int32_t, int32_t) override {
        require(name != nullptr && pixels != nullptr && imageSizeAllowed(width, height));
        require(int64_t(width) * height * bytesPerPixel == byteSize);
        touch(pixels, byteSize);
        checkGlyphs(xPositions, yPositions, widths, heights, characters, count);
        require(yPositions != nullptr && heights != nullptr);
        for (int32_t i = 0; i < count; ++i) require(yPositions[i] < height);
    }

    uint64_t checksum = 0; // keeps the reads from being optimised away

private:
    static void require(bool condition, int line = __builtin_LINE()) {
        if (!condition) {
            std::fprintf(stderr, "broken promise at line %d\n", line);
            std::abort();
        }
    }
    void touch(const uint8_t* bytes, int32_t size) {
        for (int32_t i = 0; i < size; ++i) checksum += bytes[i];
    }
    void checkGlyphs(const int32_t* xs, const int32_t* ys, const int32_t* widths, const int32_t* heights,
                     const char* characters, int32_t count) {
        require(count >= 0);
        const int32_t glyphs = characters != nullptr ? count : kFixedCharacterCount;
        if (glyphs > 0) require(xs != nullptr && widths != nullptr);
        for (int32_t i = 0; i < glyphs; ++i) {
            require(xs[i] >= 0 && widths[i] >= 0);
            if (ys != nullptr) require(ys[i] >= 0);
            if (heights != nullptr) require(heights[i] >= 0);
            if (characters != nullptr) checksum += uint8_t(characters[i]);
        }
    }
};

} // namespace TESK
