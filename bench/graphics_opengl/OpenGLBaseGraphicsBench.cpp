#include "core/widget/Container.h"
#include "tests/support/TypicalEditor.h"
#include "tests/support/gl/OffscreenGLGraphics.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <vector>

namespace TESK {
namespace {

// One frame of the typical editor off-screen on Mesa, finished (glFinish) so the rasterising is counted.
void BM_OpenGLBaseGraphics_editorFrame(benchmark::State& state) {
    OffscreenGLGraphics graphics(TypicalEditor::kWidth, TypicalEditor::kHeight);
    if (!graphics.isReady()) {
        state.SkipWithError("no off-screen OpenGL");
        return;
    }
    TypicalEditor::registerResources(graphics);
    Container instance(Rect(0, 0, TypicalEditor::kWidth, TypicalEditor::kHeight), nullptr);
    const Rect clip(0, 0, TypicalEditor::kWidth, TypicalEditor::kHeight);
    // Mesa compiles its rasteriser code for each new state on first use: not part of a frame.
    graphics.beginFrame(0, 0, 0);
    TypicalEditor::draw(graphics, &instance, clip);
    graphics.endFrame();
    for (auto _ : state) {
        graphics.beginFrame(0, 0, 0);
        TypicalEditor::draw(graphics, &instance, clip);
        graphics.endFrame();
    }
}
BENCHMARK(BM_OpenGLBaseGraphics_editorFrame)->Unit(benchmark::kMillisecond);

// Registering a 2048 x 2048 bitmap: the row flip, the tiles and their uploads, and the GL finish. At the
// default maximum edge (2048) the 2-pixel borders need 2 x 2 tiles of 2048 x 2048; at 512 (the argument)
// 5 x 5 tiles of 512.
void BM_OpenGLBaseGraphics_registerBitmap2048(benchmark::State& state) {
    OffscreenGLGraphics graphics(16, 16);
    if (!graphics.isReady()) {
        state.SkipWithError("no off-screen OpenGL");
        return;
    }
    graphics.setMaxTextureSize(int32_t(state.range(0)));
    const int edge = 2048;
    std::vector<uint8_t> pixels(size_t(edge) * edge * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + (i >> 13));
    // The first upload of a size makes Mesa set up its storage paths (hundreds of milliseconds once).
    graphics.registerBitmap("large", pixels.data(), int32_t(pixels.size()), edge, edge, 4, 0);
    graphics.unregisterBitmap("large");
    for (auto _ : state) {
        graphics.registerBitmap("large", pixels.data(), int32_t(pixels.size()), edge, edge, 4, 0);
        graphics.makeContextCurrent();
        glFinish();
        state.PauseTiming();
        graphics.unregisterBitmap("large");
        graphics.clearCurrentContext();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_OpenGLBaseGraphics_registerBitmap2048)->Arg(2048)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace TESK
