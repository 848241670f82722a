#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"
#include "tests/graphics/opengl/GLTestView.h"
#include "tests/support/TypicalEditor.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace TESK {

namespace {

constexpr int kW = TypicalEditor::kWidth;
constexpr int kH = TypicalEditor::kHeight;

// Largest difference of red, green and blue between the two images at (x, y).
int difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x, int y) {
    const size_t at = (size_t(y) * kW + x) * 4;
    int largest = 0;
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(a[at + c]) - int(b[at + c])));
    return largest;
}

// A font like the typical editor's whose glyphs hold noise-like pixels, so a change of texture filter shows.
void registerNoisyFont(GraphicsAPI& graphics) {
    std::vector<uint8_t> image(64 * 7 * 12 * 4);
    for (size_t i = 0; i < image.size(); ++i) image[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 13);
    TypicalEditor::registerGlyphStrip(graphics, "noisy", image);
}

} // namespace

// The same editor drawn by the software backend and by the OpenGL backend, compared pixel by pixel (red,
// green and blue). The background, the unturned knobs and the text agree within 2 levels everywhere. The
// documented differences, each bounded below:
// - lines: the OpenGL backend draws hard-edged lines from a profile texture (GL_NEAREST when not smooth);
//   the software backend samples a white image bilinearly, so its line edges are soft (about 3 pixels
//   per column of a 2-pixel line differ);
// - turned bitmaps: the OpenGL backend turns a bitmap exactly about its centre (OpenGLDrawingTest checks
//   it against the analytic turn); the software backend places it about one pixel apart and samples
//   between texels, which on the knob's noise-like pixels gives large differences inside turned knobs.
TEST(CrossBackendTest, TheTypicalEditorLooksTheSameOnBothBackends) {
    PluginInterface instance(Rect(0, 0, kW, kH), "Cross");
    const Rect clip(0, 0, kW, kH);

    BufferedGraphics software;
    software.createWindow(nullptr, &instance, &instance.parentView, 0, 0);
    TypicalEditor::registerResources(software);
    TypicalEditor::draw(software, &instance, clip);
    ASSERT_NE(instance.pixelBuffer, nullptr);
    const auto* buffer = static_cast<const uint8_t*>(instance.pixelBuffer);
    const std::vector<uint8_t> soft(buffer, buffer + size_t(kW) * kH * 4);
    software.destroyWindow(nullptr, &instance);

    OffscreenGLGraphics gl(kW, kH);
    ASSERT_TRUE(gl.isReady());
    TypicalEditor::registerResources(gl);
    gl.beginFrame(0, 0, 0);
    TypicalEditor::draw(gl, &instance, clip);
    const std::vector<uint8_t> hard = gl.readPixels();
    gl.endFrame();

    // An unturned knob (the second, at (85, 10), apart from rows 24 .. 31 where the first line crosses it)
    // and the first text agree texel for texel.
    for (int y = 10; y < 50; ++y)
        for (int x = 85; x < 125; ++x)
            if (y < 24 || y > 31) {
                ASSERT_LE(difference(soft, hard, x, y), 2) << "knob at " << x << ", " << y;
            }
    for (int y = 60; y < 72; ++y)
        for (int x = 10; x < 10 + 14 * 7; ++x)
            ASSERT_LE(difference(soft, hard, x, y), 2) << "text at " << x << ", " << y;

    // Elsewhere, the pixels within 3 of one of the 10 lines, those in the boxes the 10 turned knobs can
    // reach, and the rest.
    auto nearALine = [](int x, int y) {
        if (x < 7 || x > 783) return false;
        for (int i = 0; i < 10; ++i) {
            const float y0 = float(i * 55 + 30), y1 = float(i * 60 + 10);
            const float lineY = y0 + (y1 - y0) * (float(x) - 10.0f) / 770.0f;
            if (std::abs(float(y) - lineY) <= 3.0f) return true;
        }
        return false;
    };
    auto inATurnedKnob = [](int x, int y) {
        for (int i = 0; i < 50; i += 5) {
            const int left = (i % 10) * 75 + 10,
                      top = (i / 10) * 110 + 10; // 40 x 40, turned about its centre
            if (x >= left - 10 && x < left + 50 && y >= top - 10 && y < top + 50) return true;
        }
        return false;
    };
    int onLines = 0, inTurnedKnobs = 0, elsewhere = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (difference(soft, hard, x, y) <= 2) continue;
            ++(nearALine(x, y) ? onLines : inATurnedKnob(x, y) ? inTurnedKnobs : elsewhere);
        }
    EXPECT_LT(onLines, 10 * 770 * 4) << "line pixels differing by more than 2 levels";
    EXPECT_LT(inTurnedKnobs, 10 * 60 * 60) << "turned-knob pixels differing by more than 2 levels";
    EXPECT_LT(elsewhere, kW * kH / 1000) << "other pixels differing by more than 2 levels";
}

// An editor is drawn again on every frame: a turned knob or scaled text must look on the second frame as on
// the first, and both as the software backend draws them, within the bounds of the test above (more than
// 2 levels apart in fewer pixels than the box the turned item can reach, within 2 levels nearly everywhere
// else). Each scene ends with an unturned item, which leaves another texture bound at the end of the frame,
// as an editor's labels and lines do.
TEST(CrossBackendTest, TurnedAndScaledDrawingLooksTheSameOnEveryFrame) {
    struct Case {
        const char* what;
        std::function<void(GraphicsAPI&, Widget*, const Rect&)> draw;
        Rect transformedBox; // where the turned or scaled item can reach
    };
    const std::vector<Case> cases = {
        {"a turned knob, then a label",
         [](GraphicsAPI& g, Widget* instance, const Rect& clip) {
             g.drawBitmap("knob", instance, clip, 0, 0, 20, 20, 1.0f, 255, 255, 255, 255, 35.0f);
             g.drawText("font", "Cutoff", 6, instance, clip, 20, 90, 220, 220, 220, 255, 0.0f, 1.0f, 0, 0.0f);
         },
         Rect(10, 10, 70, 70)},
        {"scaled text, then a knob",
         [](GraphicsAPI& g, Widget* instance, const Rect& clip) {
             g.drawText("noisy", "Cutoff", 6, instance, clip, 20, 20, 255, 255, 255, 255, 0.0f, 1.5f, 0,
                        0.0f);
             g.drawBitmap("knob", instance, clip, 0, 0, 100, 60, 1.0f, 255, 255, 255, 255, 0.0f);
         },
         Rect(10, 10, 93, 48)},
    };
    PluginInterface instance(Rect(0, 0, kW, kH), "Frames");
    const Rect clip(0, 0, kW, kH);
    OffscreenGLGraphics gl(kW, kH);
    ASSERT_TRUE(gl.isReady());
    TypicalEditor::registerResources(gl);
    registerNoisyFont(gl);
    for (const Case& c : cases) {
        BufferedGraphics software;
        software.createWindow(nullptr, &instance, &instance.parentView, 0, 0);
        TypicalEditor::registerResources(software);
        registerNoisyFont(software);
        software.fillRect(&instance, clip, 0, 0, 0, kW, kH, 30, 30, 40, 255);
        c.draw(software, &instance, clip);
        ASSERT_NE(instance.pixelBuffer, nullptr);
        const auto* buffer = static_cast<const uint8_t*>(instance.pixelBuffer);
        const std::vector<uint8_t> soft(buffer, buffer + size_t(kW) * kH * 4);
        software.destroyWindow(nullptr, &instance);

        std::vector<std::vector<uint8_t>> frames;
        for (int frame = 0; frame < 2; ++frame) {
            gl.beginFrame(30, 30, 40);
            c.draw(gl, &instance, clip);
            frames.push_back(gl.readPixels());
            gl.endFrame();
        }

        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) changed += difference(frames[0], frames[1], x, y) > 0;
        EXPECT_EQ(changed, 0) << c.what << ": pixels that differ between the first and the second frame";
        const Rect& box = c.transformedBox;
        for (size_t f = 0; f < frames.size(); ++f) {
            int inBox = 0, elsewhere = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    if (difference(soft, frames[f], x, y) <= 2) continue;
                    ++(x >= box.left && x < box.right && y >= box.top && y < box.bottom ? inBox : elsewhere);
                }
            EXPECT_LT(inBox, int(box.getWidth() * box.getHeight()))
                << c.what << ", frame " << f + 1
                << ": pixels of the turned or scaled item more than 2 levels apart";
            EXPECT_LT(elsewhere, kW * kH / 1000)
                << c.what << ", frame " << f + 1 << ": other pixels more than 2 levels apart";
        }
    }
}

} // namespace TESK
