#pragma once

#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace TESK {

// An instance with an open pixel buffer drawn by a software backend, and ways to read its pixels.
template <class Backend = BufferedGraphics> struct BufferedCanvas {
    explicit BufferedCanvas(float width = 200.0f, float height = 150.0f, float scale = 1.0f)
        : instance(Rect(0.0f, 0.0f, width, height), "Canvas") {
        instance.setInterfaceScale(scale);
        graphics.createWindow(nullptr, &instance, &instance.parentView, 0, 0);
    }
    ~BufferedCanvas() { graphics.destroyWindow(nullptr, &instance); }

    int32_t width() const { return BufferedGraphics::bufferWidth(instance); }
    int32_t height() const { return BufferedGraphics::bufferHeight(instance); }
    std::array<uint8_t, 4> at(int32_t x, int32_t y) const {
        std::array<uint8_t, 4> pixel{};
        std::memcpy(pixel.data(), static_cast<const uint8_t*>(instance.pixelBuffer) + (y * width() + x) * 4,
                    4);
        return pixel;
    }
    bool isWhite(int32_t x, int32_t y) const {
        return at(x, y) == std::array<uint8_t, 4>{255, 255, 255, 255};
    }
    // Pixels that are no longer the white of a new buffer.
    int32_t changedPixels() const {
        int32_t count = 0;
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) count += isWhite(x, y) ? 0 : 1;
        return count;
    }
    Rect whole() const { return Rect(0.0f, 0.0f, instance.rect.getWidth(), instance.rect.getHeight()); }

    PluginInterface instance;
    Backend graphics;
};

} // namespace TESK
