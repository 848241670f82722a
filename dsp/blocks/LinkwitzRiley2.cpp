/*
 * Turns mode, frequency and sampleRate into the coefficients of one second-order Linkwitz-Riley
 * half and runs it on stereo samples. processSample() first redesigns whenever the settings differ
 * from the designed fields that design() records. It then filters each channel through state1 and
 * state2 and steps the anti-denormal offset.
 */
#include "dsp/blocks/LinkwitzRiley2.h"

#include "dsp/blocks/LinkwitzRileyDesign.h"

#include <cmath>

namespace TESK {

LinkwitzRiley2::LinkwitzRiley2() {
    design();
    reset();
}

void LinkwitzRiley2::reset() {
    state1[0] = state1[1] = 0.0;
    state2[0] = state2[1] = 0.0;
}

void LinkwitzRiley2::setSampleRate(float rate) {
    sampleRate = rate;
    design();
}

bool LinkwitzRiley2::queryFlag() {
    return false;
}

void LinkwitzRiley2::design() {
    // A NaN frequency keeps the last design; the next valid value redesigns.
    if (std::isnan(frequency)) return;
    designedMode = mode;
    designedFrequency = frequency;
    designedRate = sampleRate;
    // The designed fields are recorded before this check, so an unusable rate does not trigger a
    // redesign on every sample.
    if (!(sampleRate > 40.0f) || !std::isfinite(sampleRate)) return;

    const float f = std::fmin(0.5f * sampleRate - 10.0f, std::fmax(frequency, 10.0f));
    const auto [wc, k] = linkwitzRiley::prewarp(f, sampleRate);
    // 12.566... is 4 pi, so this is (k + wc)^2, the square of one first-order section's
    // denominator; the low-pass numerator wc^2 (1, 2, 1) over it gives a DC gain of exactly 1.
    const double den = k * k + wc * wc + k * (12.566370614359172 * f);

    const double fb[2] = {2.0 * (wc * wc - k * k) / den,
                          (k * k - k * (12.566370614359172 * f) + wc * wc) / den};
    double ff[3];
    if (mode == 0.0f) {
        ff[0] = wc * wc / den, ff[1] = 2.0 * wc * wc / den, ff[2] = wc * wc / den;
    } else {
        ff[0] = k * k / den, ff[1] = -2.0 * k * k / den, ff[2] = k * k / den;
    }
    linkwitzRiley::storeIfFinite(ff, fb, feedForward, feedBack);
}

void LinkwitzRiley2::processSample(float* outL, float* outR, float inL, float inR) {
    if (linkwitzRiley::needsRedesign(*this)) design();
    const double in[2] = {inL, inR};
    double out[2];
    for (int c = 0; c < 2; ++c) {
        const double x = in[c];
        // Only the current input carries the offset; the state updates use the plain x.
        const double y = feedForward[0] * (x + denormalOffset) + state1[c];
        state1[c] = feedForward[1] * x + state2[c] - feedBack[0] * y;
        state2[c] = feedForward[2] * x - feedBack[1] * y;
        out[c] = y;
    }
    *outL = static_cast<float>(out[0]);
    *outR = static_cast<float>(out[1]);
    linkwitzRiley::stepDenormalOffset(sampleCounter, denormalOffset);
}

} // namespace TESK
