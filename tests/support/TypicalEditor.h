#pragma once

#include "graphics/GraphicsAPI.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// A typical plug-in editor of 600 x 400 drawn through any backend, for benchmarks and comparisons: a
// background bitmap, 40 knobs (one 48 x 48 bitmap drawn at 40 angles), 20 value texts, 10 smooth lines,
// 5 translucent meter fills and 2 outlines. Resources are registered once per graphics layer.
namespace TypicalEditor {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr const char* kGlyphs = "0123456789.-dBHz";

inline void registerResources(GraphicsAPI& graphics) {
    std::vector<uint8_t> background(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &background[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t(40 + y / 4);
            p[1] = uint8_t(40 + x / 8);
            p[2] = 60;
            p[3] = 255;
        }
    graphics.registerBitmap("background", background.data(), int32_t(background.size()), kWidth, kHeight, 4,
                            0);

    // A disc with a pointer: transparent corners, opaque inside.
    const int knob = 48;
    std::vector<uint8_t> knobPixels(size_t(knob) * knob * 4, 0);
    for (int y = 0; y < knob; ++y)
        for (int x = 0; x < knob; ++x) {
            const float dx = float(x) - 23.5f, dy = float(y) - 23.5f;
            if (dx * dx + dy * dy > 23.0f * 23.0f) continue;
            uint8_t* p = &knobPixels[(size_t(y) * knob + x) * 4];
            const bool pointer = x >= 22 && x <= 25 && y < 20;
            p[0] = pointer ? 255 : 90;
            p[1] = pointer ? 200 : 90;
            p[2] = pointer ? 0 : 100;
            p[3] = 255;
        }
    graphics.registerBitmap("knob", knobPixels.data(), int32_t(knobPixels.size()), knob, knob, 4, 0);

    // 16 glyphs of 6 x 10, each a box whose ink row depends on the glyph.
    const int count = 16, glyphWidth = 6, glyphHeight = 10, imageWidth = count * (glyphWidth + 1);
    std::vector<uint8_t> font(size_t(imageWidth) * glyphHeight * 4, 0);
    std::vector<int32_t> xs, ys, widths, heights;
    for (int g = 0; g < count; ++g) {
        const int left = g * (glyphWidth + 1);
        xs.push_back(left);
        ys.push_back(0);
        widths.push_back(glyphWidth);
        heights.push_back(glyphHeight);
        for (int y = 0; y < glyphHeight; ++y)
            for (int x = 0; x < glyphWidth; ++x)
                if (x == 0 || x == glyphWidth - 1 || y == 0 || y == glyphHeight - 1 || y == g % glyphHeight)
                    std::fill_n(&font[(size_t(y) * imageWidth + left + x) * 4], 4, uint8_t(255));
    }
    graphics.registerFont("Label", font.data(), int32_t(font.size()), imageWidth, glyphHeight, 4, xs.data(),
                          ys.data(), widths.data(), heights.data(), kGlyphs, count, glyphHeight, 0, 0);
}

inline void draw(GraphicsAPI& graphics, Widget* instance, const Rect& clip) {
    graphics.drawBitmap("background", instance, clip, 0, 0, 0, 0, 1.0f, 255, 255, 255, 255, 0.0f);
    for (int i = 0; i < 40; ++i) {
        const float x = 20.0f + float(i % 10) * 58.0f, y = 20.0f + float(i / 10) * 70.0f;
        graphics.drawBitmap("knob", instance, clip, 0, 0, x, y, 1.0f, 255, 255, 255, 255, float(i * 9 - 135));
    }
    for (int i = 0; i < 20; ++i) {
        const std::string value = std::to_string(i * 37 % 1000) + ".5dB";
        graphics.drawText("Label", value.c_str(), int32_t(value.size()), instance, clip,
                          44.0f + float(i % 10) * 58.0f, 72.0f + float(i / 10) * 140.0f, 230, 230, 230, 255,
                          1.0f, 1.0f, 2, 0.0f);
    }
    for (int i = 0; i < 10; ++i)
        graphics.drawLine(instance, clip, 2, true, 20.0f, 300.0f + float(i) * 9.0f, 580.0f,
                          300.0f + float(i) * 9.0f - 40.0f * std::sin(float(i)), 120, 220, 255, 255);
    for (int i = 0; i < 5; ++i)
        graphics.fillRect(instance, clip, 0, 450.0f + float(i) * 25.0f, 300.0f, 18.0f, -float(20 + i * 15),
                          80, 255, 80, 180);
    graphics.drawRect(instance, clip, 1, false, 10, 10, 580, 270, 200, 200, 200, 255);
    graphics.drawRect(instance, clip, 2, true, 440, 200, 140, 110, 255, 255, 255, 128);
}

} // namespace TypicalEditor

} // namespace TESK
