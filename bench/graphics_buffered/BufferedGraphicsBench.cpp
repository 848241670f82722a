// The software backend's cost per frame and per primitive, on an 800 x 600 editor at widget scale 1.
#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace TESK;

namespace {

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// An open 800 x 600 instance, a 40 x 40 bitmap, and a font of 64 glyphs 7 pixels wide and 12 high.
struct Editor {
    Editor() : instance(Rect(0, 0, kWidth, kHeight), "Bench") {
        graphics.createWindow(nullptr, &instance, &instance.parentView, 0, 0);
        std::vector<uint8_t> bitmap(40 * 40 * 4);
        for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<uint8_t>(i * 7);
        graphics.registerBitmap("knob", bitmap.data(), static_cast<int32_t>(bitmap.size()), 40, 40, 4, 0);
        std::vector<uint8_t> image(64 * 7 * 12 * 4, 255);
        std::vector<int32_t> xs, widths;
        std::string characters;
        for (int g = 0; g < 64; ++g) {
            xs.push_back(g * 7);
            widths.push_back(7);
            characters += static_cast<char>(' ' + g);
        }
        graphics.registerFont("font", image.data(), static_cast<int32_t>(image.size()), 64 * 7, 12, 4,
                              xs.data(), nullptr, widths.data(), nullptr, characters.c_str(), 64, 12, 0, 0);
    }
    ~Editor() { graphics.destroyWindow(nullptr, &instance); }

    PluginInterface instance;
    BufferedGraphics graphics;
    const Rect clip{0, 0, kWidth, kHeight};
};

// About what a typical editor draws: a background, 50 bitmaps (some turned like knobs), 20 texts and 10
// lines.
void BM_BufferedGraphics_editorFrame(benchmark::State& state) {
    Editor editor;
    const char* text = "Cutoff 1250 Hz";
    for (auto _ : state) {
        editor.graphics.fillRect(&editor.instance, editor.clip, 0, 0, 0, kWidth, kHeight, 30, 30, 40, 255);
        for (int i = 0; i < 50; ++i) {
            const float angle = (i % 5 == 0) ? static_cast<float>(i) * 7.0f : 0.0f;
            editor.graphics.drawBitmap(
                "knob", &editor.instance, editor.clip, 0, 0, static_cast<float>((i % 10) * 75 + 10),
                static_cast<float>((i / 10) * 110 + 10), 1.0f, 255, 255, 255, 255, angle);
        }
        for (int i = 0; i < 20; ++i)
            editor.graphics.drawText(
                "font", text, 14, &editor.instance, editor.clip, static_cast<float>((i % 4) * 190 + 10),
                static_cast<float>((i / 4) * 110 + 60), 220, 220, 220, 255, 0.0f, 1.0f, 0, 0.0f);
        for (int i = 0; i < 10; ++i)
            editor.graphics.drawLine(&editor.instance, editor.clip, 2, false, 10,
                                     static_cast<float>(i * 55 + 30), 780, static_cast<float>(i * 60 + 10),
                                     200, 200, 80, 255);
        benchmark::DoNotOptimize(editor.instance.pixelBuffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BufferedGraphics_editorFrame)->Unit(benchmark::kMillisecond);

void BM_BufferedGraphics_fillRectFullFrame(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.graphics.fillRect(&editor.instance, editor.clip, 0, 0, 0, kWidth, kHeight, 30, 30, 40, 255);
        benchmark::DoNotOptimize(editor.instance.pixelBuffer);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth * kHeight)); // pixels
}
BENCHMARK(BM_BufferedGraphics_fillRectFullFrame)->Unit(benchmark::kMillisecond);

// Glyphs per second: one line of 64 glyphs 7 x 12.
void BM_BufferedGraphics_glyphs(benchmark::State& state) {
    Editor editor;
    std::string line;
    for (int g = 0; g < 64; ++g) line += static_cast<char>(' ' + g);
    for (auto _ : state) {
        editor.graphics.drawText("font", line.c_str(), 64, &editor.instance, editor.clip, 10, 300, 255, 255,
                                 255, 255, 0.0f, 1.0f, 0, 0.0f);
        benchmark::DoNotOptimize(editor.instance.pixelBuffer);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_BufferedGraphics_glyphs);

} // namespace
