#pragma once

// The checks of what every effect owes the engine, shared by the effect test folders: the script line's
// argument fields, runs split into blocks or driven sample by sample as the engine does, a bound field held
// at an absurd value for a while, and the level and finiteness of what comes out.

#include "dsp/effects/EffectBase.h"
#include "tests/dsp/effects/AllocationCount.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace TESK::test {

// The script line's fields: count of them, each non-null and its own, none before 0 or at count.
inline void expectArgumentFields(EffectBase& effect, int32_t count) {
    ASSERT_EQ(effect.argumentCount(), count);
    std::set<float*> seen;
    for (int32_t k = 0; k < count; ++k) {
        float* field = effect.argumentField(k);
        ASSERT_NE(field, nullptr) << k;
        seen.insert(field);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(count));
    EXPECT_EQ(effect.argumentField(count), nullptr);
    EXPECT_EQ(effect.argumentField(-1), nullptr);
}

// The input through processBlock in pieces of the given sizes (cycled; the last piece may be shorter), into
// separate output buffers or, inPlace, with each buffer its own destination.
inline Stereo processInBlocks(EffectBase& effect, const Stereo& input, const std::vector<size_t>& sizes,
                              bool inPlace = false) {
    Stereo output = inPlace ? input : Stereo(input.size());
    const Stereo& source = inPlace ? output : input;
    for (size_t at = 0, k = 0; at < input.size(); ++k) {
        const size_t n = std::min(sizes[k % sizes.size()], input.size() - at);
        effect.processBlock(&source.left[at], &source.right[at], &output.left[at], &output.right[at],
                            static_cast<unsigned>(n));
        at += n;
    }
    return output;
}

// The input through the engine's sample-by-sample path (EffectDriver, installed at rate) in runs of the given
// sizes (cycled).
inline Stereo processDriven(EffectBase& effect, Stereo audio, const std::vector<size_t>& sizes,
                            float rate = 44100.0f) {
    EffectDriver driver(effect, rate);
    for (size_t at = 0, k = 0; at < audio.size(); ++k) {
        const size_t n = std::min(sizes[k % sizes.size()], audio.size() - at);
        driver.run(audio, at, n);
        at += n;
    }
    return audio;
}

// The input through fresh effects from make, three ways at rate: one processBlock over the whole of it,
// processBlock in pieces of the given sizes (cycled), and the engine's sample-by-sample path in runs of those
// sizes. The block runs start from an install (setSampleRate, reset) as the engine does.
struct SplitRuns {
    Stereo whole, split, bySample;
};
template <class Make>
SplitRuns processThreeWays(const Make& make, const Stereo& input, const std::vector<size_t>& sizes,
                           float rate) {
    auto installed = [&] {
        auto effect = make();
        effect->setSampleRate(rate);
        effect->reset();
        return effect;
    };
    return {processInBlocks(*installed(), input, {input.size()}), processInBlocks(*installed(), input, sizes),
            processDriven(*make(), input, sizes, rate)};
}

// The input through the engine's path while a bound field holds value for the samples [from, to) and what it
// held at the start otherwise, written before every sample as a binding does.
inline Stereo processWithFieldHeld(EffectBase& effect, float* field, float value, int64_t from, int64_t to,
                                   Stereo audio, float rate = 44100.0f) {
    const float sane = *field;
    EffectDriver driver(effect, rate, [&](int64_t n) { *field = (n >= from && n < to) ? value : sane; });
    driver.run(audio);
    return audio;
}

// Every sample from `from` on is finite.
inline ::testing::AssertionResult allFinite(const Stereo& audio, size_t from = 0) {
    for (size_t i = from; i < audio.size(); ++i) {
        if (!std::isfinite(audio.left[i]) || !std::isfinite(audio.right[i]))
            return ::testing::AssertionFailure()
                   << "non-finite output at " << i << ": " << audio.left[i] << ", " << audio.right[i];
    }
    return ::testing::AssertionSuccess();
}

// |left| + |right| stays below limit at every sample from `from` on: the effect is back to normal levels.
inline ::testing::AssertionResult staysBelow(const Stereo& audio, size_t from, float limit) {
    for (size_t i = from; i < audio.size(); ++i) {
        if (!(std::fabs(audio.left[i]) + std::fabs(audio.right[i]) < limit))
            return ::testing::AssertionFailure()
                   << "output " << audio.left[i] << ", " << audio.right[i] << " at " << i;
    }
    return ::testing::AssertionSuccess();
}

// The allocations of the engine's work on the audio thread for 4096 samples of noise: a reset, then every
// field moving (up to 1.5 times where it started) before each sample, a change of rate at sample 2000,
// samples skipped while the effect is transparent.
inline long allocationsWithMovingFields(EffectBase& effect, const std::vector<float*>& fields) {
    std::vector<float> start;
    for (float* field : fields) start.push_back(*field);
    Stereo audio = noise(4096, 3);
    return allocationsDuring([&] {
        effect.reset();
        for (size_t i = 0; i < audio.size(); ++i) {
            for (size_t k = 0; k < fields.size(); ++k)
                *fields[k] = start[k] * (1.0f + 0.5f * static_cast<float>(i % 256) / 256.0f);
            if (i == 2000) effect.setSampleRate(48000.0f);
            if (!effect.isTransparent())
                effect.processSample(&audio.left[i], &audio.right[i], audio.left[i], audio.right[i]);
        }
    });
}

} // namespace TESK::test
