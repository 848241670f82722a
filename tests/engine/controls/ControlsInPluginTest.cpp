#include "engine/controls/ControlCommands.h"

#include "engine/commands/EditorCommands.h"

#include "engine/vm/OscilloscopeBuffer.h"
#include "tests/engine/controls/ControlTestSupport.h"
#include "tests/engine/vm/VmTestSupport.h"
#include "widgets/controls/BitmapButton.h"
#include "widgets/controls/OscilloscopeView.h"
#include "widgets/controls/TooltipAppearance.h"
#include "widgets/controls/TooltipWidget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<int> allocationsCounted{0};
} // namespace

// Counts the allocations made while a test has switched counting on.
// GCC takes free() inside a replaced operator delete for a mismatched pair; here it is the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed)) allocationsCounted.fetch_add(1);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace TESK::testing {
namespace {

// A plug-in built from a script, with a clock the test drives.
class ControlsInPlugin : public VmFixture {
protected:
    ControlsInPlugin() { tooltipAppearance = TooltipAppearance(); }

    void buildWithControls(const std::string& text) {
        layers.os->manual = true;
        build(text);
    }
    void tick(uint64_t milliseconds) {
        layers.os->now += milliseconds;
        vm->timerTick();
    }
    bool press(float x, float y, int button, int released) {
        Point p(x, y);
        return vm->mouseButton(p, button, released, vm.get(), Rect(0, 0, 1000, 1000));
    }
    bool move(float x, float y, int button) {
        Point p(x, y);
        return vm->mouseMove(p, button, vm.get(), Rect(0, 0, 1000, 1000));
    }
    // The y coordinates of the one polyline a frame draws.
    std::vector<float> traceOfFrame() {
        layers.graphics->clear();
        vm->draw(vm.get(), Rect(0, 0, 1000, 1000));
        std::vector<float> ys;
        for (const RecordingGraphics::Call& call : layers.graphics->calls) {
            if (call.name != "drawPolyline") continue;
            std::istringstream in(call.args);
            std::vector<float> numbers;
            float v;
            while (in >> v) numbers.push_back(v);
            for (size_t i = 1; i + 6 < numbers.size(); i += 2) ys.push_back(numbers[i]);
        }
        return ys;
    }
};

TEST_F(ControlsInPlugin, OscilloscopeShowsTheCaptureOnceTheAudioSidePublishesIt) {
    buildWithControls("OscilloscopeView(0, 0, 300, 50, 500, 150, 255, 255, 255, 255, 1, 1)\n");
    ASSERT_EQ(vm->getLiveWidgets().size(), 1u);
    auto* view = dynamic_cast<OscilloscopeView*>(vm->getLiveWidgets()[0]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent, vm.get());
    EXPECT_TRUE(vm->oscilloscopeCapture.load());
    vm->openWindow(nullptr, 0, 0);

    // A sine of amplitude 0.5 on the left input.
    StereoBuffers signal(1100);
    for (size_t j = 0; j < signal.inL.size(); ++j)
        signal.inL[j] = 0.5f * std::sin(0.05f * static_cast<float>(j));
    StereoBuffers first(512), second(588);
    std::copy(signal.inL.begin(), signal.inL.begin() + 512, first.inL.begin());
    std::copy(signal.inL.begin() + 512, signal.inL.end(), second.inL.begin());

    countingAllocations = true;
    process(first);
    countingAllocations = false;
    EXPECT_EQ(allocationsCounted.load(), 0);
    // Nothing published yet: a flat line through the middle of the view (y 100).
    std::vector<float> ys = traceOfFrame();
    ASSERT_EQ(ys.size(), 1024u);
    for (float y : ys) ASSERT_EQ(y, 100.0f);

    countingAllocations = true;
    process(second);
    countingAllocations = false;
    EXPECT_EQ(allocationsCounted.load(), 0);
    // Published: the first 1024 samples after the capture's start, at true size (half height 48).
    ys = traceOfFrame();
    ASSERT_EQ(ys.size(), 1024u);
    const OscilloscopeBuffer& scope = vm->getOscilloscope();
    for (int i = 1; i < 1024; ++i) {
        ASSERT_NEAR(scope.display[0][i], signal.inL[static_cast<size_t>(i - 1)], 1e-6f) << i;
        ASSERT_NEAR(ys[static_cast<size_t>(i)], 100.0f - 48.0f * signal.inL[static_cast<size_t>(i - 1)],
                    1e-3f)
            << i;
    }

    // The view asks for a redraw of itself at every GUI tick.
    layers.graphics->clear();
    tick(16);
    bool redrawn = false;
    for (const std::string& line : layers.graphics->lines())
        redrawn = redrawn || line == "invalidateViewRect 300 50 500 150 0";
    EXPECT_TRUE(redrawn);
    vm->closeWindow();
}

TEST_F(ControlsInPlugin, StepButtonsAndTooltipOfAnEditor) {
    buildWithControls("ParameterEditorInterface(gain, 100, 50, 140, 90, 0, 10, 1, 5, 2, 0.1, %.1f, , )\n"
                      "AddTooltip(0, 45, 40, 16)\n"
                      "AddStepUpButton(45, 0, 12, 10, up, upHover, upDown)\n"
                      "AddStepDownButton(45, 10, 12, 10, down, downHover, downDown)\n");
    ASSERT_EQ(vm->getLiveWidgets().size(), 4u);
    auto* editor = dynamic_cast<ParameterEditorInterface*>(vm->getLiveWidgets()[0]);
    auto* tooltip = dynamic_cast<TooltipWidget*>(vm->getLiveWidgets()[1]);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->parent, vm.get());
    vm->openWindow(nullptr, 0, 0);

    // Clicks on the step buttons: primary steps once, secondary does nothing.
    EXPECT_TRUE(press(150, 55, 1, 0));
    EXPECT_TRUE(press(150, 55, 1, 1));
    EXPECT_EQ(editor->getValueX(), 6.0f);
    press(150, 55, 4, 0);
    press(150, 55, 4, 1);
    EXPECT_EQ(editor->getValueX(), 6.0f);
    press(150, 65, 1, 0);
    press(150, 65, 1, 1);
    press(150, 65, 1, 0);
    press(150, 65, 1, 1);
    EXPECT_EQ(editor->getValueX(), 4.0f);
    move(300, 300, 0);

    // A drag on the editor: the bubble shows the value, stays while the value is dragged...
    tick(1000);
    press(120, 70, 1, 0);
    move(120, 68, 1);
    move(120, 66, 1);
    EXPECT_EQ(editor->getValueX(), 6.0f);
    EXPECT_TRUE(tooltip->held);
    EXPECT_EQ(tooltip->text, editor->getDescriptionX());
    tick(5000);
    EXPECT_EQ(tooltip->opacity, 1.0f);
    // ...and fades out over 150 ms from the release.
    press(120, 66, 1, 1);
    move(300, 300, 0);
    EXPECT_FALSE(tooltip->held);
    tick(75);
    EXPECT_NEAR(tooltip->opacity, 0.5f, 1e-5f);
    tick(75);
    EXPECT_EQ(tooltip->opacity, 0.0f);
    vm->closeWindow();
}

TEST_F(ControlsInPlugin, ARebuildLetsGoOfTheControlsWithTheirEditor) {
    buildWithControls("ParameterEditorInterface(gain, 100, 50, 140, 90, 0, 10, 1, 5, 2, 0.1, %.1f, , )\n"
                      "AddTooltip(0, 45, 40, 16)\n"
                      "AddStepUpButton(45, 0, 12, 10, up, upHover, upDown)\n");
    ASSERT_EQ(vm->getLiveWidgets().size(), 3u);
    rewrite("OscilloscopeView(0, 0, 300, 50, 500, 150, 255, 255, 255, 255, 1, 1)\n");
    tick(16);
    ASSERT_EQ(vm->getLiveWidgets().size(), 1u);
    EXPECT_EQ(vm->getChildCount(), 1);
    // The sanitized build reports anything the old build left behind.
}

} // namespace
} // namespace TESK::testing
