/*
 * Drives an effect directly, sample by sample, with input and output in the same two floats. It
 * renders an impulse response, checks noise followed by silence for non-finite or large output,
 * and finds the first non-zero output after reset. The first two functions call setSampleRate and
 * then reset before any sample. firstSoundAfterReset only resets, so it runs at the effect's
 * current rate.
 */
#include "tests/reverb/support/ResponseCapture.h"

#include <cmath>

namespace TESK::test {

StereoResponse captureImpulseResponse(EffectBase& effect, float sampleRate, double seconds, float left,
                                      float right) {
    StereoResponse response;
    response.sampleRate = sampleRate;
    const auto n = static_cast<size_t>(seconds * static_cast<double>(sampleRate));
    response.left.assign(n, 0.0f);
    response.right.assign(n, 0.0f);
    // Returns without touching the effect when the duration rounds down to zero samples.
    if (n == 0) return response;
    response.left[0] = left;
    response.right[0] = right;
    effect.setSampleRate(sampleRate);
    effect.reset();
    for (size_t i = 0; i < n; ++i)
        effect.processSample(&response.left[i], &response.right[i], response.left[i], response.right[i]);
    return response;
}

NoiseReport runNoise(EffectBase& effect, float sampleRate, double seconds, float amplitude, uint32_t seed,
                     double silenceSeconds) {
    NoiseReport report;
    report.seed = seed;
    effect.setSampleRate(sampleRate);
    effect.reset();
    const auto noisy = static_cast<int64_t>(seconds * static_cast<double>(sampleRate));
    const auto total = noisy + static_cast<int64_t>(silenceSeconds * static_cast<double>(sampleRate));
    uint32_t x = seed;
    auto next = [&x, amplitude] {
        x = x * 1664525u + 1013904223u;
        // x >> 8 keeps 24 bits, so dividing by 2^23 gives [0, 2) and the sample lies in
        // [-amplitude, amplitude).
        return amplitude * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    };
    for (int64_t i = 0; i < total; ++i) {
        float l = 0.0f, r = 0.0f;
        if (i < noisy) {
            l = next();
            r = next();
        }
        effect.processSample(&l, &r, l, r);
        for (float v : {l, r}) {
            if (!std::isfinite(v)) {
                // firstBad is written only while finite is still true, so it keeps the first bad
                // index; non-finite samples never reach peak.
                if (report.finite) report.firstBad = i;
                report.finite = false;
            } else if (std::fabs(v) > report.peak) {
                report.peak = std::fabs(v);
            }
        }
    }
    return report;
}

int64_t firstSoundAfterReset(EffectBase& effect, int64_t samples) {
    effect.reset();
    for (int64_t i = 0; i < samples; ++i) {
        float l = 0.0f, r = 0.0f;
        effect.processSample(&l, &r, l, r);
        if (l != 0.0f || r != 0.0f) return i;
    }
    return -1;
}

} // namespace TESK::test
