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
// Then the first call after a sample-rate change against a steady call, with 64 effects whose memory
// follows the rate.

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

// Effects whose memory follows the sample rate: each Delay1 re-sizes two 2-second rings between 48 and
// 96 kHz, each Chorus2 its modulated lines.
std::string heavyScript() {
    std::string text;
    for (int i = 0; i < 32; ++i)
        text += "Delay1(0.25, 0.5, 0.3, 1000, 0.7, 1, 0.5)\nChorus2(0.5, 0.5, 0.5, 0.5)\n";
    return text;
}

// A steady call through the heavy script, the reference for the call below.
void BM_VirtualMachineGUI_heavySteadyCall(benchmark::State& state) {
    runEngine(state, heavyScript());
}

// The first call after the host changed the rate with processing off, as hosts do: the effects were sized
// on the host's thread, so the call costs what a steady one does.
void BM_VirtualMachineGUI_heavyFirstCallAfterRateChange(benchmark::State& state) {
    EngineFixture fixture(heavyScript());
    fixture.vm->resumed();
    fixture.process();
    int32_t rate = 48000;
    for (auto _ : state) {
        state.PauseTiming();
        rate = rate == 48000 ? 96000 : 48000;
        fixture.vm->suspended();
        fixture.vm->setSampleRate(rate);
        fixture.vm->resumed();
        state.ResumeTiming();
        fixture.process();
        benchmark::DoNotOptimize(fixture.outLeft.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_VirtualMachineGUI_heavySteadyCall);
BENCHMARK(BM_VirtualMachineGUI_heavyFirstCallAfterRateChange);
BENCHMARK(BM_VirtualMachineGUI_blockNoEffects);
BENCHMARK(BM_VirtualMachineGUI_blockOneGain1);
BENCHMARK(BM_VirtualMachineGUI_blockTenGain1);
BENCHMARK(BM_VirtualMachineGUI_blockTenGain1Moving);
BENCHMARK(BM_VirtualMachineGUI_blockExampleChain);
