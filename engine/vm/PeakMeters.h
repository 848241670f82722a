#pragma once

#include <cstdint>

namespace TESK {

// The engine's four peak meters: input left and right, output left and right. Per sample x a meter takes
// |x| when that reaches its level; otherwise it falls by its release factor (to 0 once the product no
// longer changes the level); a level below 1e-15 becomes 0. NaN samples leave a level falling.
//
// Audio thread; no allocation. The four meters run side by side in the lanes of one SSE register, about
// fifteen instructions per stereo frame for all four, with exactly the results of the per-sample rule.
class PeakMeters {
public:
    enum Meter { inputLeft, inputRight, outputLeft, outputRight, meterCount };

    // n frames of the input and output channels; the input meters fall by inputFactor per sample, the
    // output meters by outputFactor.
    void run(const float* inL, const float* inR, const float* outL, const float* outR, int32_t n,
             float inputFactor, float outputFactor);

    alignas(16) float levels[meterCount] = {};
};

} // namespace TESK
