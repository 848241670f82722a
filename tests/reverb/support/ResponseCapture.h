#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>
#include <vector>

namespace TESK::test {

// Both channels of a rendered response and the rate it was rendered at.
struct StereoResponse {
    std::vector<float> left, right;
    double sampleRate = 44100.0;
};

// Installs the effect as the engine does (setSampleRate, reset) and renders `seconds` of its response to a
// unit impulse scaled by left and right at sample 0, processed in place sample by sample. The effect's fields
// keep the values the test gave them.
StereoResponse captureImpulseResponse(EffectBase& effect, float sampleRate, double seconds, float left = 1.0f,
                                      float right = 1.0f);

struct NoiseReport {
    bool finite = true;    // every output sample was finite
    float peak = 0.0f;     // largest output magnitude
    uint32_t seed = 0;     // of the noise, for the failure message
    int64_t firstBad = -1; // index of the first sample that was not finite
};

// Feeds `seconds` of seeded uniform white noise of the given amplitude (independent per channel), then
// `silenceSeconds` of silence, through the effect (installed as above) and reports on the output. Works in
// blocks: nothing is kept, so long runs cost no memory.
NoiseReport runNoise(EffectBase& effect, float sampleRate, double seconds, float amplitude = 1.0f,
                     uint32_t seed = 12345, double silenceSeconds = 0.5);

// Resets the effect and feeds it `samples` of silence, processed in place; answers the index of the first
// output sample (either channel) that is not exactly 0, or -1 when every one was.
int64_t firstSoundAfterReset(EffectBase& effect, int64_t samples);

} // namespace TESK::test
