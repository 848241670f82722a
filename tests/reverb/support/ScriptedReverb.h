#pragma once

// Part of the reverb measuring kit (see ReverbKit.h): a plug-in built from a script through the whole engine,
// for the tests that check a reverb's script line as a user writes it. Needs engine_vm.

#include "tests/engine/vm/VmTestSupport.h"
#include "tests/reverb/support/ResponseCapture.h"

#include <memory>
#include <string>

namespace TESK::test {

// Builds a plug-in on `script` at the given host rate. The engine wakes an effect at the first input above
// its silence threshold and resets it then, so an impulse response starts at the impulse.
class ScriptedReverb {
public:
    ScriptedReverb(const std::string& script, int32_t sampleRate) : rate(sampleRate) {
        const std::string path = folder.path() + "/plugin.txt";
        writeWholeFile(path, script);
        vm = std::make_unique<VirtualMachineGUI>(path.c_str(), 0, nullptr, 0);
        vm->setSampleRate(sampleRate);
        testing::StereoBuffers settle(64);
        process(settle); // the rate reaches the effects at the next call
    }

    // One host call on the buffers, in place.
    void process(testing::StereoBuffers& buffers) {
        float* inputs[2] = {buffers.inL.data(), buffers.inR.data()};
        float* outputs[2] = {buffers.outL.data(), buffers.outR.data()};
        vm->processAudio(inputs, 2, outputs, 2, buffers.frames(), 120.0, 0.0, true);
    }

    // The plug-in's output for `seconds` after an impulse (left, right) at the first sample, in host calls of
    // 512 frames.
    StereoResponse impulse(double seconds, float left = 1.0f, float right = 1.0f) {
        StereoResponse response;
        response.sampleRate = rate;
        const auto n = static_cast<int32_t>(seconds * rate);
        for (int32_t done = 0; done < n; done += 512) {
            testing::StereoBuffers buffers(std::min(512, n - done));
            if (done == 0) {
                buffers.inL[0] = left;
                buffers.inR[0] = right;
            }
            process(buffers);
            response.left.insert(response.left.end(), buffers.outL.begin(), buffers.outL.end());
            response.right.insert(response.right.end(), buffers.outR.begin(), buffers.outR.end());
        }
        return response;
    }

    testing::VmLayers layers;
    TemporaryFolder folder;
    int32_t rate;
    std::unique_ptr<VirtualMachineGUI> vm;
};

} // namespace TESK::test
