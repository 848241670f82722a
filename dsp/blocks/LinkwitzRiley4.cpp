/*
 * Designs and runs one stereo half of a fourth-order Linkwitz-Riley crossover in direct form I.
 * design() clamps frequency in place, records the settings it used and keeps new coefficients only
 * when all are finite. processSample() redesigns when the settings changed, filters each channel
 * from four input and four output histories, then steps the anti-denormal offset.
 */
#include "dsp/blocks/LinkwitzRiley4.h"

#include "dsp/blocks/LinkwitzRileyDesign.h"

#include <cmath>

namespace TESK {

namespace {

// int(mode + 0.5) == 0, without converting values no int can hold.
bool roundsToZero(float mode) {
    // The truncation gives 0 only for mode + 0.5 strictly between -1 and 1: mode 0.4 gives 0.9 and
    // a low-pass, mode 0.5 gives 1.0 and a high-pass, and a NaN fails both comparisons and gives a
    // high-pass.
    const double m = static_cast<double>(mode) + 0.5;
    return m > -1.0 && m < 1.0;
}

} // namespace

LinkwitzRiley4::LinkwitzRiley4() {
    design();
    reset();
}

void LinkwitzRiley4::reset() {
    for (int i = 0; i < 4; ++i) {
        inputHistory[i][0] = inputHistory[i][1] = 0.0;
        outputHistory[i][0] = outputHistory[i][1] = 0.0;
    }
}

void LinkwitzRiley4::setSampleRate(float rate) {
    sampleRate = rate;
    design();
}

bool LinkwitzRiley4::queryFlag() {
    return false;
}

void LinkwitzRiley4::design() {
    // Below 40 Hz (or NaN) the clamp range is empty and the bilinear design meaningless: keep the last one.
    const bool usableRate = sampleRate > 40.0f && std::isfinite(sampleRate);
    if (usableRate) {
        // A positive previous design's frequency replaces the NaN, else 10 Hz; at 44100 Hz the
        // clamp range is [10, 22040], so 30000 is stored back as 22040.
        if (std::isnan(frequency)) frequency = designedFrequency > 0.0f ? designedFrequency : 10.0f;
        if (frequency < 10.0f) frequency = 10.0f;
        if (frequency > 0.5f * sampleRate - 10.0f) frequency = 0.5f * sampleRate - 10.0f;
    }
    designedMode = mode;
    designedFrequency = frequency;
    designedRate = sampleRate;
    if (!usableRate) return;

    const double f = frequency;
    const auto [wc, k] = linkwitzRiley::prewarp(f, sampleRate);
    const double s = 8.885765876316732 * f * k; // sqrt(2) * wc * k
    const double k2 = k * k, k4 = k2 * k2;
    const double w2 = wc * wc, w4 = w2 * w2;
    // This equals (k^2 + s + wc^2)^2, the square of one second-order Butterworth section's
    // denominator, as a cascade of two sections needs.
    const double den = k4 + w4 + 2.0 * s * (k2 + w2) + 2.0 * s * s;

    double ff[5];
    const double fb[4] = {4.0 * (w4 - k4 + s * (w2 - k2)) / den, 2.0 * (3.0 * (k4 + w4) - 2.0 * s * s) / den,
                          4.0 * (w4 - k4 - s * (w2 - k2)) / den,
                          (k4 + w4 + 2.0 * s * s - 2.0 * s * (k2 + w2)) / den};
    if (roundsToZero(mode)) {
        const double g = w4 / den;
        // The weights 1, 4, 6, 4, 1 are (1 + z^-1)^4; the high-pass below uses (1 - z^-1)^4.
        ff[0] = g, ff[1] = 4.0 * g, ff[2] = 6.0 * g, ff[3] = 4.0 * g, ff[4] = g;
    } else {
        const double g = k4 / den;
        ff[0] = g, ff[1] = -4.0 * g, ff[2] = 6.0 * g, ff[3] = -4.0 * g, ff[4] = g;
    }
    linkwitzRiley::storeIfFinite(ff, fb, feedForward, feedBack);
}

void LinkwitzRiley4::processSample(float* outL, float* outR, float inL, float inR) {
    if (linkwitzRiley::needsRedesign(*this)) design();
    const double in[2] = {inL, inR};
    double out[2];
    for (int c = 0; c < 2; ++c) {
        const double x = in[c];
        const double y = feedForward[0] * (x + denormalOffset) + feedForward[1] * inputHistory[0][c] +
                         feedForward[2] * inputHistory[1][c] + feedForward[3] * inputHistory[2][c] +
                         feedForward[4] * inputHistory[3][c] - feedBack[0] * outputHistory[0][c] -
                         feedBack[1] * outputHistory[1][c] - feedBack[2] * outputHistory[2][c] -
                         feedBack[3] * outputHistory[3][c];
        // Shifting from the oldest slot down copies each value before it is overwritten.
        for (int i = 3; i > 0; --i) {
            inputHistory[i][c] = inputHistory[i - 1][c];
            outputHistory[i][c] = outputHistory[i - 1][c];
        }
        inputHistory[0][c] = x;
        outputHistory[0][c] = y;
        out[c] = y;
    }
    *outL = static_cast<float>(out[0]);
    *outR = static_cast<float>(out[1]);
    linkwitzRiley::stepDenormalOffset(sampleCounter, denormalOffset);
}

} // namespace TESK
