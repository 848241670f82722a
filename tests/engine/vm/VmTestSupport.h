#pragma once

#include "core/os/MacOS.h"
#include "dsp/effects/EffectBase.h"
#include "engine/vm/AudioBuild.h"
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

    VmLayers layers;
    TemporaryFolder folder;
    std::string scriptPath;
    int rewrites = 0;
    std::unique_ptr<VirtualMachineGUI> vm;
};

} // namespace TESK::testing
