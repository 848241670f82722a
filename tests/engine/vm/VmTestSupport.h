#pragma once

#include "core/os/MacOS.h"
#include "dsp/effects/EffectBase.h"
#include "engine/vm/AudioBuild.h"
#include "engine/vm/EffectCommands.h"
#include "engine/vm/ScriptAudioEngine.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TESK::testing {

// The real OS layer (files, dates, locks) with a clock the test may take over.
class ClockedMacOS : public MacOS {
public:
    uint64_t getTimeMs() override { return manual ? now : MacOS::getTimeMs(); }
    bool manual = false;
    uint64_t now = 1000;
};

// Both process-wide layers for one test, created and released the way a host's instances would.
class VmLayers {
public:
    VmLayers() {
        os = new ClockedMacOS();
        globalOS = os;
        os->retain(true);
        graphics = new RecordingGraphics();
        globalGraphics = graphics;
        graphics->retain(true);
    }
    ~VmLayers() {
        graphics->release(true);
        os->release(true);
    }
    VmLayers(const VmLayers&) = delete;
    VmLayers& operator=(const VmLayers&) = delete;

    ClockedMacOS* os;
    RecordingGraphics* graphics;
};

// A stereo signal and the buffers a host hands to the plug-in.
struct StereoBuffers {
    explicit StereoBuffers(int32_t frames, float left = 0.0f, float right = 0.0f)
        : inL(static_cast<size_t>(frames), left), inR(static_cast<size_t>(frames), right),
          outL(static_cast<size_t>(frames), 0.0f), outR(static_cast<size_t>(frames), 0.0f) {}
    int32_t frames() const { return static_cast<int32_t>(inL.size()); }
    std::vector<float> inL, inR, outL, outR;
};

// An effect that multiplies by its one argument and counts what the engine does with it. Reports its own
// destruction through `destroyed` when the test gives it a flag.
class ProbeEffect : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 1;
    ProbeEffect() : EffectBase("ProbeEffect") {}
    ~ProbeEffect() override {
        if (destroyed != nullptr) *destroyed = true;
    }
    void processSample(float* outL, float* outR, float inL, float inR) override {
        ++calls;
        gains.push_back(gain);
        *outL = inL * gain + generated;
        *outR = inR * gain + generated;
    }
    void reset() override { ++resets; }
    void setSampleRate(float rate) override {
        EffectBase::setSampleRate(rate);
        ++rateChanges;
    }
    bool isTransparent() override { return transparent; }
    int32_t processUntilTransparent(float* left, float* right, int32_t n) override {
        blockFrames.push_back(n);
        return EffectBase::processUntilTransparent(left, right, n);
    }
    float* argumentField(int32_t position) override { return position == 0 ? &gain : nullptr; }
    int32_t argumentCount() const override { return kArgumentCount; }

    float gain = 1.0f;
    float generated = 0.0f; // added to every output sample, as a generator would
    bool transparent = false;
    int calls = 0;
    int resets = 0;
    int rateChanges = 0;
    std::vector<float> gains;         // the bound field at every processed sample
    std::vector<int32_t> blockFrames; // the length of every block handed over whole
    bool* destroyed = nullptr;
};

// Makes "Exciter2" build a ProbeEffect in the interpreter's table, so tests can watch an effect from a
// script line. The next run of the script uses it.
inline std::vector<ProbeEffect*>& probesBuilt() {
    static std::vector<ProbeEffect*> built;
    return built;
}

inline void installProbeLine(ScriptInterpreter& script) {
    static const EffectLine line = [] {
        EffectLine probe = effectLine<ProbeEffect>("Exciter2");
        probe.create = [](const EffectLine::Arguments&) -> EffectBase* {
            auto* effect = new ProbeEffect();
            probesBuilt().push_back(effect);
            return effect;
        };
        return probe;
    }();
    script.commands().setHandler(line.keyword,
                                 [](ScriptInterpreter& s, const EffectLine::Arguments& arguments,
                                    const TextHolder&) { runEffectLine(s, line, arguments, 44100.0f); });
}

// A plug-in built from a script file in a folder of its own, and host calls on it.
class VmFixture : public ::testing::Test {
protected:
    // Writes the script and builds a plug-in on it (the constructor runs the script once).
    VirtualMachineGUI& build(const std::string& text) {
        scriptPath = folder / "plugin.txt";
        writeWholeFile(scriptPath, text);
        vm = std::make_unique<VirtualMachineGUI>(scriptPath.c_str(), 0, nullptr, 0);
        return *vm;
    }
    // Rewrites the script with a modification time the engine sees as new, whatever the clock resolution.
    void rewrite(const std::string& text) {
        writeWholeFile(scriptPath, text);
        ++rewrites;
        std::filesystem::last_write_time(scriptPath, std::filesystem::last_write_time(scriptPath) +
                                                         std::chrono::seconds(rewrites));
    }
    // One replacing host call on the buffers.
    void process(StereoBuffers& buffers, double tempo = 120.0, double songPosition = 0.0,
                 bool replacing = true) {
        float* inputs[2] = {buffers.inL.data(), buffers.inR.data()};
        float* outputs[2] = {buffers.outL.data(), buffers.outR.data()};
        vm->processAudio(inputs, 2, outputs, 2, buffers.frames(), tempo, songPosition, replacing);
    }
    // A host call with constant input; answers the left output.
    std::vector<float> processConstant(float value, int32_t frames, double tempo = 120.0) {
        StereoBuffers buffers(frames, value, value);
        process(buffers, tempo);
        return buffers.outL;
    }
    AudioBuild* audioBuild() { return vm->getAudioEngine().installedBuild(); }
    // Builds a plug-in whose "Exciter2" lines build probes: the script runs again with the probe line.
    VirtualMachineGUI& buildWithProbes(const std::string& text) {
        build("");
        probesBuilt().clear();
        installProbeLine(vm->getScript());
        rewrite(text);
        vm->timerTick();
        return *vm;
    }
    ProbeEffect& probe(size_t index = 0) { return *probesBuilt().at(index); }

    VmLayers layers;
    TemporaryFolder folder;
    std::string scriptPath;
    int rewrites = 0;
    std::unique_ptr<VirtualMachineGUI> vm;
};

} // namespace TESK::testing
