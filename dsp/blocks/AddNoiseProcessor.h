#pragma once

#include "dsp/blocks/BiquadFilter.h"

#include <cstdint>
#include <vector>

namespace TESK {

// Holds what a processor adding filtered noise to a signal works with: two biquad sections and a
// power-of-two sample buffer of at least a tenth of a second. It has no processing of its own and nothing in
// the engine builds it; it is kept as a class with its state.
//
// Any thread; the constructor allocates the buffer (32 KB at 44100 Hz), nothing else allocates.
class AddNoiseProcessor {
public:
    explicit AddNoiseProcessor(void* owner);
    virtual ~AddNoiseProcessor() = default;

    // Cleared by the constructor; nothing else reads or writes it.
    uint32_t workArea[19] = {};
    bool enabled = true;
    // The object the processor works for; not owned.
    void* owner = nullptr;
    int32_t mode = 1;
    double gainDb = 5.0;
    double frequency = 1000.0;
    // Octaves, from q the way qToBandwidth computes it.
    double bandwidth = 0.0;
    double q = 5.0;
    double sampleRate = 44100.0;
    uint64_t reserved[4] = {};
    double noiseLevel = 0.0;
    double noiseFrequency = 1000.0;
    // Zeroed samples; noiseBufferSize is the smallest power of two >= 0.1 * sampleRate.
    std::vector<float> noiseBuffer;
    int32_t noiseBufferIndex = 0;
    uint32_t noiseBufferSize = 0;
    uint32_t noiseBufferMask = 0;
    BiquadFilter filterA;
    BiquadFilter filterB;
};

} // namespace TESK
