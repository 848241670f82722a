#include "tests/engine/vm/VmTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace TESK::testing {
namespace {

// The script is rewritten hundreds of times on the GUI thread while a second thread runs audio through the
// plug-in the whole time, as a host would while a developer edits the script. Built and run under the
// thread sanitizer as well as the address sanitizer.
class VirtualMachineGUIStressTest : public VmFixture {};

const char* const kScripts[] = {
    "Drive1(0.5)",
    "Variable(g, BPM / 240)\nSetParameterSmoothingTime(0.01)\nDrive1(g)\nFilterLP2(2000 + 1000 * g)",
    "SetFramesPerUpdate(16)\nGain1(-6)\nSetCurrentEffectPath(1)\nFilterHP1(200)\nSetCurrentEffectPath(-1)\n"
    "StereoExpander1(1.5)",
    "SetParameterSmoothingTime(-10)\nVariable(t, time_seconds)\nDrive1(0.5 + 0.25 * sin(t * 10))\n"
    "Bitcrusher2(12, 0.5, 1)",
    "",
    "SetFramesPerUpdate(512)\nLinkwitzRiley4(0, 800)\nSetCurrentEffectPath(2)\nFilterPeakingBand2(1000, "
    "input_level * "
    "12, 0.7)\nGraphicsVariable(shown, output_level)",
    "Variable(a, b + 1)\nVariable(b, a / 2)\nDrive1(1 / (a - a))\nGain1(todb(0))",
};

TEST_F(VirtualMachineGUIStressTest, RewritingTheScriptWhileAudioRunsStaysSoundAndFinite) {
    build(kScripts[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> audioCalls{0};
    std::atomic<int> nonFinite{0};
    std::thread audio([&] {
        StereoBuffers buffers(128);
        float* inputs[2] = {buffers.inL.data(), buffers.inR.data()};
        float* outputs[2] = {buffers.outL.data(), buffers.outR.data()};
        int64_t frame = 0;
        while (!stop.load()) {
            for (int32_t j = 0; j < buffers.frames(); ++j, ++frame) {
                buffers.inL[static_cast<size_t>(j)] =
                    0.5f * std::sin(0.01f * static_cast<float>(frame % 100000));
                buffers.inR[static_cast<size_t>(j)] =
                    0.25f * std::sin(0.013f * static_cast<float>(frame % 100000));
            }
            vm->processAudio(inputs, 2, outputs, 2, buffers.frames(), 100.0 + static_cast<double>(frame % 7),
                             static_cast<double>(frame) / 22050.0, true);
            for (int32_t j = 0; j < buffers.frames(); ++j) {
                if (!std::isfinite(buffers.outL[static_cast<size_t>(j)]) ||
                    !std::isfinite(buffers.outR[static_cast<size_t>(j)]))
                    nonFinite.fetch_add(1);
            }
            audioCalls.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    constexpr int kRewrites = 300;
    const int scriptCount = static_cast<int>(std::size(kScripts));
    for (int i = 1; i <= kRewrites; ++i) {
        rewrite(kScripts[i % scriptCount]);
        vm->timerTick();
        if (i % 50 == 0) vm->setSampleRate(i % 100 == 0 ? 44100 : 48000);
        if (i % 37 == 0) vm->transportStarted();
        // Let the audio side run a little between some rewrites, and not at all between others.
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    rewrite("Drive1(0.25)");
    vm->timerTick();
    const int callsBefore = audioCalls.load();
    while (audioCalls.load() < callsBefore + 3) std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_GT(audioCalls.load(), 0);
    // The last script is what plays.
    vm->timerTick();
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[10], 0.125f);
}

} // namespace
} // namespace TESK::testing
