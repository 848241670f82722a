#include "core/os/MacOS.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/vm/VirtualMachineGUI.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The script engine's cost per host call of 64 stereo frames: the block bookkeeping (queue drain, dirty
// marking, path copies and sums, meters, time) with no effect; with one and with ten Gain1 effects awake on
// path 0, resting or following a moving expression; and the example plug-in's chain (filters, one of them
// swept by the time, a drive and a stereo expander). The "perFrame" counter is the time of one stereo frame.

namespace {

constexpr int kFrames = 64;

class EngineFixture {
public:
    explicit EngineFixture(const std::string& text)
        : left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames) {
        os = new TESK::MacOS();
        TESK::globalOS = os;
        os->retain(true);
        bytes.assign(text.begin(), text.end());
        TESK::ScriptKeystream::apply(bytes.data(), bytes.size());
        vm = std::make_unique<TESK::VirtualMachineGUI>(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<int32_t>(bytes.size()), nullptr, 0);
        for (int i = 0; i < kFrames; ++i) {
            left[i] = static_cast<float>(0.5 * std::sin(0.1 * i));
            right[i] = static_cast<float>(0.5 * std::cos(0.13 * i));
        }
    }
    ~EngineFixture() {
        vm.reset();
        os->release(true);
    }

    void process() {
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        vm->processAudio(inputs, 2, outputs, 2, kFrames, 120.0, 0.0, true);
    }

    TESK::MacOS* os;
    std::vector<uint8_t> bytes;
    std::unique_ptr<TESK::VirtualMachineGUI> vm;
    std::vector<float> left, right, outLeft, outRight;
};

void runEngine(benchmark::State& state, const std::string& text) {
    EngineFixture fixture(text);
    fixture.process(); // installs the build and wakes the effects
    for (auto _ : state) {
        fixture.process();
        benchmark::DoNotOptimize(fixture.outLeft.data());
        benchmark::ClobberMemory();
    }
    state.counters["perFrame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VirtualMachineGUI_blockNoEffects(benchmark::State& state) {
    runEngine(state, "Variable(level, 1)");
}

void BM_VirtualMachineGUI_blockOneGain1(benchmark::State& state) {
    runEngine(state, "Gain1(1)");
}

void BM_VirtualMachineGUI_blockTenGain1(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "Gain1(-1)\n";
    runEngine(state, text);
}

void BM_VirtualMachineGUI_blockTenGain1Moving(benchmark::State& state) {
    // Every gain follows a slow sine of the time through a smoothed expression, as LFO bindings do.
    std::string text = "SetParameterSmoothingTime(0.01)\n";
    for (int i = 0; i < 10; ++i) text += "Gain1(-2 + sin(time_seconds * 5))\n";
    runEngine(state, text);
}

void BM_VirtualMachineGUI_blockExampleChain(benchmark::State& state) {
    runEngine(state, "FilterHP2(30)\nFilterPeakingBand2(2500, -2, 0.8)\n"
                     "FilterLP2(5000 + 3500 * sin(time_seconds * 0.8))\nDrive1(0.9)\nStereoExpander1(1.25)");
}

} // namespace

BENCHMARK(BM_VirtualMachineGUI_blockNoEffects);
BENCHMARK(BM_VirtualMachineGUI_blockOneGain1);
BENCHMARK(BM_VirtualMachineGUI_blockTenGain1);
BENCHMARK(BM_VirtualMachineGUI_blockTenGain1Moving);
BENCHMARK(BM_VirtualMachineGUI_blockExampleChain);
