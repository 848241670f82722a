#pragma once

// Measurements for the diffuser tests: impulse responses through processSample, their energy and the
// spread of their magnitude response (by direct summation, so an allpass shows up as a flat line), and a
// fixture that starts the process-wide generator at a known state.

#include "dsp/blocks/GlobalRandom.h"
#include "dsp/effects/EffectBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace TESK::test {

// Effects whose LFOs draw from globalRandomState construct them inside a test that starts it at 0.
class SeededRandomTest : public ::testing::Test {
protected:
    void SetUp() override { globalRandomState.store(0); }
};

struct StereoResponse {
    std::vector<float> left, right;
};

// The first n outputs of a unit impulse on both channels, sample by sample in place.
inline StereoResponse impulseResponse(EffectBase& effect, size_t n) {
    StereoResponse r{std::vector<float>(n), std::vector<float>(n)};
    r.left[0] = r.right[0] = 1.0f;
    for (size_t i = 0; i < n; ++i) effect.processSample(&r.left[i], &r.right[i], r.left[i], r.right[i]);
    return r;
}

inline double energy(const std::vector<float>& h) {
    double sum = 0.0;
    for (float v : h) sum += static_cast<double>(v) * v;
    return sum;
}

struct MagnitudeRange {
    double lowestDb = 1e9;
    double highestDb = -1e9;
    double spreadDb() const { return highestDb - lowestDb; }
};

// |H(e^jw)| of h in dB at count frequencies spread over (0, top * pi), each by direct summation with a
// rotating phasor.
inline MagnitudeRange magnitudeRange(const std::vector<float>& h, int count = 37, double top = 1.0) {
    MagnitudeRange range;
    for (int k = 1; k <= count; ++k) {
        const double w = top * 3.141592653589793 * (k - 0.5) / count;
        const std::complex<double> rotation = std::polar(1.0, -w);
        std::complex<double> phasor = 1.0, sum = 0.0;
        for (float v : h) {
            sum += static_cast<double>(v) * phasor;
            phasor *= rotation;
        }
        const double db = 20.0 * std::log10(std::abs(sum));
        range.lowestDb = std::min(range.lowestDb, db);
        range.highestDb = std::max(range.highestDb, db);
    }
    return range;
}

// Index of the largest absolute value.
inline size_t peakIndex(const std::vector<float>& h) {
    size_t best = 0;
    for (size_t i = 1; i < h.size(); ++i) {
        if (std::fabs(h[i]) > std::fabs(h[best])) best = i;
    }
    return best;
}

// Deterministic noise in [-amplitude, amplitude] from a seed.
inline std::vector<float> noiseSignal(size_t n, uint32_t seed, float amplitude = 0.5f) {
    std::vector<float> s(n);
    uint32_t x = seed;
    for (float& v : s) {
        x = x * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

} // namespace TESK::test
