// The software backend's cost per frame and per primitive, on an 800 x 600 editor at widget scale 1.
#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"
#include "tests/support/TypicalEditor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

using namespace TESK;

namespace {

constexpr float kWidth = float(TypicalEditor::kWidth);
constexpr float kHeight = float(TypicalEditor::kHeight);

// An open 800 x 600 instance with the typical editor's resources: a 40 x 40 bitmap, and a font of 64
// glyphs 7 pixels wide and 12 high.
struct Editor {
    Editor() : instance(Rect(0, 0, kWidth, kHeight), "Bench") {
        graphics.createWindow(nullptr, &instance, &instance.parentView, 0, 0);
        TypicalEditor::registerResources(graphics);
    }
    ~Editor() { graphics.destroyWindow(nullptr, &instance); }

    PluginInterface instance;
    BufferedGraphics graphics;
    const Rect clip{0, 0, kWidth, kHeight};
};

// About what a typical editor draws: a background, 50 bitmaps (some turned like knobs), 20 texts and 10
// lines; the OpenGL backend's benchmark draws the same.
void BM_BufferedGraphics_editorFrame(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        TypicalEditor::draw(editor.graphics, &editor.instance, editor.clip);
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
