#pragma once

// Drives an effect the way the engine's effect paths do, for tests: the install (setSampleRate, bound
// fields, reset), then per sample the field writes, the transparency test (skipped samples pass unchanged;
// the first processed sample after a skipped run is preceded by reset) and in-place processSample.

#include "dsp/effects/EffectBase.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace TESK::test {

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t n = 0) : left(n), right(n) {}
    size_t size() const { return left.size(); }
};

class EffectDriver {
public:
    // Called before each sample with the sample's index since install, as a binding writes its field.
    using FieldWriter = std::function<void(int64_t sampleIndex)>;

    explicit EffectDriver(EffectBase& effect, float rate = 44100.0f, FieldWriter writer = nullptr)
        : effect(effect), writeFields(std::move(writer)) {
        effect.setSampleRate(rate);
        if (writeFields) writeFields(0);
        effect.reset();
    }

    // Processes the buffers in place from position start, count samples.
    void run(Stereo& audio, size_t start, size_t count) {
        for (size_t i = start; i < start + count; ++i) {
            if (writeFields) writeFields(samplesRun);
            ++samplesRun;
            if (effect.isTransparent()) {
                skipping = true;
                ++skipped;
                continue;
            }
            if (skipping) {
                effect.reset();
                skipping = false;
            }
            effect.processSample(&audio.left[i], &audio.right[i], audio.left[i], audio.right[i]);
        }
    }
    void run(Stereo& audio) { run(audio, 0, audio.size()); }

    EffectBase& effect;
    FieldWriter writeFields;
    int64_t samplesRun = 0;
    int64_t skipped = 0;
    bool skipping = false;
};

// Deterministic test signals.
inline Stereo noise(size_t n, uint32_t seed, float amplitude = 0.5f) {
    Stereo s(n);
    uint32_t x = seed;
    auto next = [&x, amplitude] {
        x = x * 1664525u + 1013904223u;
        return amplitude * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    };
    for (size_t i = 0; i < n; ++i) {
        s.left[i] = next();
        s.right[i] = next();
    }
    return s;
}

inline Stereo impulse(size_t n, float left = 1.0f, float right = 1.0f) {
    Stereo s(n);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

} // namespace TESK::test
