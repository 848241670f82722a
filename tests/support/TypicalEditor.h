#pragma once

#include "graphics/GraphicsAPI.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// A typical plug-in editor of 800 x 600 drawn through any backend, for benchmarks and comparisons between
// backends, the same scene the software backend's frame benchmark draws: a background fill, 50 knob
// bitmaps of 40 x 40 (every fifth turned), 20 texts of 14 glyphs and 10 lines 2 pixels thick.
namespace TypicalEditor {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Registers a font of 64 glyphs from the blank on, 7 x 12 each, side by side in the 448 x 12 image (RGBA).
inline void registerGlyphStrip(GraphicsAPI& graphics, const char* name, std::vector<uint8_t> image) {
    std::vector<int32_t> xs, widths;
    std::string characters;
    for (int g = 0; g < 64; ++g) {
        xs.push_back(g * 7);
        widths.push_back(7);
        characters += static_cast<char>(' ' + g);
    }
    graphics.registerFont(name, image.data(), static_cast<int32_t>(image.size()), 64 * 7, 12, 4, xs.data(),
                          nullptr, widths.data(), nullptr, characters.c_str(), 64, 12, 0, 0);
}

inline void registerResources(GraphicsAPI& graphics) {
    std::vector<uint8_t> bitmap(40 * 40 * 4);
    for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i * 7);
    graphics.registerBitmap("knob", bitmap.data(), static_cast<int32_t>(bitmap.size()), 40, 40, 4, 0);
    // Opaque white glyphs.
    registerGlyphStrip(graphics, "font", std::vector<uint8_t>(64 * 7 * 12 * 4, 255));
}

inline void draw(GraphicsAPI& graphics, Widget* instance, const Rect& clip) {
    graphics.fillRect(instance, clip, 0, 0, 0, kWidth, kHeight, 30, 30, 40, 255);
    for (int i = 0; i < 50; ++i) {
        const float angle = (i % 5 == 0) ? static_cast<float>(i) * 7.0f : 0.0f;
        graphics.drawBitmap("knob", instance, clip, 0, 0, static_cast<float>((i % 10) * 75 + 10),
                            static_cast<float>((i / 10) * 110 + 10), 1.0f, 255, 255, 255, 255, angle);
    }
    const char* text = "Cutoff 1250 Hz";
    for (int i = 0; i < 20; ++i)
        graphics.drawText("font", text, 14, instance, clip, static_cast<float>((i % 4) * 190 + 10),
                          static_cast<float>((i / 4) * 110 + 60), 220, 220, 220, 255, 0.0f, 1.0f, 0, 0.0f);
    for (int i = 0; i < 10; ++i)
        graphics.drawLine(instance, clip, 2, false, 10, static_cast<float>(i * 55 + 30), 780,
                          static_cast<float>(i * 60 + 10), 200, 200, 80, 255);
}

} // namespace TypicalEditor

} // namespace TESK
