#include "engine/instance/AutomationParameter.h"
#include "tests/engine/vm/VmTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace TESK::testing {
namespace {

// The host calls setParameter, getParameter and the parameter texts from its own threads at any time, also
// while the GUI thread rebuilds the script and so replaces every host parameter and editor. Built and run
// under the thread sanitizer as well as the address sanitizer.
class HostParameterRebuildTest : public VmFixture {
protected:
    HostParameterRebuildTest() {
        std::vector<uint8_t> pixels(32 * 32 * 4, 255);
        layers.graphics->registerBitmap("knob", pixels.data(), static_cast<int32_t>(pixels.size()), 32, 32, 4,
                                        0);
    }
};

// Each script exposes a different list of host parameters (the last none at all).
const char* const kScripts[] = {
    "KnobEditor(knob, 0, 0, Drive, 0, 1, 0.1, 0.01, 0.5, 45, , 0, 0, 0, 1, 10)\n"
    "AutomateParameter(Drive, Drive, , %.2f)\n"
    "Drive1(Drive)",
    "ParameterEditorInterface(Gain, 0, 0, 50, 20, 0, 2, 0.1, 1, 7, 0.01, %.1f, , )\n"
    "KnobEditor(knob, 60, 0, Mix, 0, 1, 0.1, 0.01, 0.25, 45, , 0, 0, 1, 1, 10)\n"
    "AutomateParameter(Gain, Gain, dB, %.1f dB)\n"
    "AutomateParameter(Mix, Mix, %, %s%n)\n"
    "SaveParameter(Gain)\n"
    "Drive1(Gain * Mix)",
    "Drive1(1)",
};

TEST_F(HostParameterRebuildTest, RebuildingWhileTheHostSetsAndReadsParametersIsSafe) {
    build(kScripts[1]);
    std::atomic<bool> stop{false};
    std::atomic<int> hostRounds{0};
    std::atomic<int> outOfRange{0};
    std::thread host([&] {
        float value = 0.0f;
        while (!stop.load()) {
            const int32_t count = vm->getParameterCount();
            for (int32_t index = -1; index <= 3; ++index) {
                value = value > 0.95f ? 0.0f : value + 0.07f;
                vm->setParameter(index, value);
                const float answer = vm->getParameter(index);
                if (index >= 0 && index < count && (answer < -1.0f || answer > 1.0f)) outOfRange.fetch_add(1);
                (void)vm->getParameterName(index);
                (void)vm->getParameterLabel(index);
                (void)vm->getParameterDisplay(index);
            }
            hostRounds.fetch_add(1);
        }
    });
    std::thread audio([&] {
        StereoBuffers buffers(64, 0.5f, 0.5f);
        float* inputs[2] = {buffers.inL.data(), buffers.inR.data()};
        float* outputs[2] = {buffers.outL.data(), buffers.outR.data()};
        while (!stop.load()) {
            vm->processAudio(inputs, 2, outputs, 2, buffers.frames(), 120.0, 0.0, true);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });

    constexpr int kRewrites = 122;
    const int scriptCount = static_cast<int>(std::size(kScripts));
    for (int i = 0; i < kRewrites; ++i) {
        rewrite(kScripts[i % scriptCount]);
        vm->timerTick();
        // Ticks between rebuilds hand pending host values to the editors; drags on the first knob send
        // automation while the host sets the same parameter.
        if (i % 2 == 0) vm->timerTick();
        if (i % 3 != 2) {
            const Rect clip(0, 0, 740, 400);
            Point press(10, 20);
            vm->mouseButton(press, 1, 0, vm.get(), clip);
            Point moved(10, 20 - static_cast<float>(i % 7) * 10.0f);
            vm->mouseMove(moved, 1, vm.get(), clip);
            vm->mouseButton(moved, 1, 1, vm.get(), clip);
        }
        if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const int roundsBefore = hostRounds.load();
    while (hostRounds.load() < roundsBefore + 3) std::this_thread::yield();
    stop = true;
    host.join();
    audio.join();

    EXPECT_EQ(outOfRange.load(), 0);
    // The last script written is the second one, with two host parameters.
    vm->timerTick();
    ASSERT_EQ(vm->getParameterCount(), 2);
    EXPECT_STREQ(vm->getParameterName(1).getText(), "Mix");
    EXPECT_EQ(vm->getRetiredHostListCount(), 0);
}

} // namespace
} // namespace TESK::testing
