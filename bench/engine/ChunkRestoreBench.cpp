/*
 * Measures how a chunk restore on the host's thread affects a synth that keeps playing on another.
 * The OS and graphics globals are set and retained first, a script is keyed and compiled into a
 * VM, and the synth built on it hands out its AEffect. One chunk is taken with getChunk up front.
 * The timed loop only sends setChunk with that chunk while a second thread runs processReplacing
 * and counts its calls.
 */
#include "core/os/MacOS.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "engine/vst/GenericVSTSynth.h"
#include "graphics/GraphicsAPI.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

// What a chunk restore costs a host that keeps playing: an audio thread runs host calls of 64 frames of a
// tone through the host adapter as fast as it can, while each iteration restores a chunk. The counters are
// the audio calls answered with silence and all audio calls, per restore.

namespace {

// Host callback: answers the version opcode with 2400 and every other opcode with 0.
intptr_t host(TESK::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == TESK::HostOpcode::version ? 2400 : 0;
}

void BM_GenericVSTSynth_chunkRestoreDuringPlayback(benchmark::State& state) {
    auto* os = new TESK::MacOS();
    TESK::globalOS = os;
    os->retain(true);
    auto* graphics = new TESK::GraphicsAPI(60);
    TESK::globalGraphics = graphics;
    graphics->retain(true);

    const std::string text =
        "ParameterEditorInterface(Level, 100, 10, 200, 40, 0, 2, 0.1, 1, 5, 0.01, , , )\n"
        "SaveParameter(Level)\n"
        "AutomateParameter(Level, Level, , )\n"
        "Drive1(Level)\n";
    std::vector<uint8_t> script(text.begin(), text.end());
    // The script bytes are passed through the keystream in place before the VM reads them.
    TESK::ScriptKeystream::apply(script.data(), script.size());
    auto* vm = new TESK::VirtualMachineGUI(reinterpret_cast<const char*>(script.data()),
                                           static_cast<int32_t>(script.size()), nullptr, 0);
    auto* synth = new TESK::GenericVSTSynth(&host, vm, TESK::TextHolder("Bench"), TESK::TextHolder("B"),
                                            TESK::TextHolder("Vendor"), 1, 2, 2, 0x42656E63, 1, true);
    TESK::AEffect* effect = synth->getAeffect();
    effect->dispatcher(effect, TESK::EffectOpcode::mainsChanged, 0, 1, nullptr, 0.0f);
    void* data = nullptr;
    // getChunk returns the size and sets data; the bytes are copied into chunk so every iteration
    // restores the same state.
    const intptr_t size = effect->dispatcher(effect, TESK::EffectOpcode::getChunk, 0, 0, &data, 0.0f);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    std::atomic<bool> stop{false};
    std::atomic<int64_t> calls{0}, silentCalls{0};
    std::thread audio([&] {
        std::vector<float> inL(64), inR(64), outL(64), outR(64);
        // Both inputs get a sine of amplitude 0.5, filled once and reused by every call.
        for (int j = 0; j < 64; ++j) inL[j] = inR[j] = 0.5f * std::sin(0.05f * static_cast<float>(j));
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        while (!stop.load(std::memory_order_relaxed)) {
            effect->processReplacing(effect, inputs, outputs, 64);
            bool silent = true;
            // A call counts as silent only when all 64 frames of both outputs are exactly 0.
            for (int j = 0; j < 64; ++j) silent = silent && outL[j] == 0.0f && outR[j] == 0.0f;
            if (silent) silentCalls.fetch_add(1, std::memory_order_relaxed);
            calls.fetch_add(1, std::memory_order_relaxed);
        }
    });
    while (calls.load() < 100) std::this_thread::yield(); // past the first call, which installs the build
    // The baselines are taken after the warm-up, so the counters cover calls from the timed loop
    // onward.
    const int64_t silentBefore = silentCalls.load();
    const int64_t callsBefore = calls.load();
    for (auto _ : state) {
        effect->dispatcher(effect, TESK::EffectOpcode::setChunk, 0, size, chunk.data(), 0.0f);
    }
    stop = true;
    audio.join();
    const auto restores = static_cast<double>(state.iterations());
    // Example: 200 silent calls out of 1000 over 50 restores gives 4 and 20.
    state.counters["silentCallsPerRestore"] =
        static_cast<double>(silentCalls.load() - silentBefore) / restores;
    state.counters["callsPerRestore"] = static_cast<double>(calls.load() - callsBefore) / restores;

    effect->dispatcher(effect, TESK::EffectOpcode::close, 0, 0, nullptr, 0.0f);
    graphics->release(true);
    os->release(true);
}

} // namespace

BENCHMARK(BM_GenericVSTSynth_chunkRestoreDuringPlayback)->UseRealTime();
