#pragma once

#include "core/widget/Container.h"
#include "tests/support/gl/OffscreenGLGraphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace TESK {

// Tests draw with Mesa's software rasteriser even where a GPU is present, so every machine gives the same
// pixels. It runs one thread per core unless told otherwise; LeakSanitizer cannot stop those threads at
// exit and gives up, so it draws on the calling thread. Set before any context exists, and only where the
// environment does not say otherwise.
inline const bool mesaSoftwareOnTheCallingThread =
    (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), setenv("LP_NUM_THREADS", "0", 0), true);

// An off-screen view of the OpenGL backend with an instance widget covering it, for read-back tests. Making
// the contexts costs about a second, so a suite shares one view and each test starts a cleared frame.
struct GLTestView {
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 80;

    GLTestView() : graphics(kWidth, kHeight), instance(Rect(0, 0, kWidth, kHeight), nullptr) {}

    Rect whole() const { return Rect(0, 0, kWidth, kHeight); }
    // Pixel (x, y) of the last read-back, rows from the top.
    std::array<int, 4> at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void read() {
        pixels = graphics.readPixels();
        graphics.endFrame();
    }

    OffscreenGLGraphics graphics;
    Container instance;
    std::vector<uint8_t> pixels;
};

// A suite sharing one view; each test starts with it ready (or fails: CI has Mesa's EGL).
class GLViewSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { view = new GLTestView(); }
    static void TearDownTestSuite() {
        delete view;
        view = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(view->graphics.isReady()) << "no off-screen OpenGL (EGL surfaceless with Mesa)";
    }

    static inline GLTestView* view = nullptr;
};

// Whether two colours agree within one step per channel (rasterisers may round either way).
inline bool near(const std::array<int, 4>& a, const std::array<int, 4>& b, int tolerance = 1) {
    for (int i = 0; i < 4; ++i)
        if (a[i] - b[i] > tolerance || b[i] - a[i] > tolerance) return false;
    return true;
}

} // namespace TESK
