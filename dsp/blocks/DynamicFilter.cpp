/*
 * Designs a peaking biquad followed by a one-pole low-pass from the public settings, and runs it
 * one sample at a time in mono or stereo. Each processing call first runs stepDesign, which counts
 * down from interval. At a countdown of 1 it calls design(false), which sets per-sample
 * increments. At or below 0 it calls design(true), which installs the coefficients at once. The
 * increments are added after every sample, so each coefficient reaches its target as the next
 * redesign falls due. When the settings or the designed coefficients are not finite,
 * holdCoefficients zeroes every increment.
 */
#include "dsp/blocks/DynamicFilter.h"

#include "dsp/blocks/BiquadFilter.h"
#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TESK {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A ramp length in samples from a count that may come from absurd settings; at least one sample.
int32_t rampSamples(double samples) {
    // The negated test also sends NaN to 1, and the cap keeps the cast to int32_t in range. For
    // example, 44100 * 0.001 + 1 = 45.1 gives 45.
    if (!(samples >= 1.0)) return 1;
    if (samples > 1073741824.0) return 1073741824;
    return static_cast<int32_t>(samples);
}

} // namespace

DynamicFilter::DynamicFilter() {
    design(true);
    // With -1, the first processed sample takes the countdown's immediate branch and designs again
    // without a ramp.
    countdown = -1;
}

void DynamicFilter::holdCoefficients() {
    std::fill(std::begin(increments), std::end(increments), 0.0);
    c0Increment = 0.0;
    c1Increment = 0.0;
}

void DynamicFilter::design(bool immediate) {
    const double fs = rate;
    // Only NaN is rejected for frequency and lowpassPosition: an infinite frequency is clamped
    // below, and lowpassPosition is clamped further down.
    if (!(fs > 0.0) || !std::isfinite(fs) || !std::isfinite(gainDb) || std::isnan(frequency) ||
        !std::isfinite(q) || !std::isfinite(compensation) || !std::isfinite(outputGain) ||
        std::isnan(lowpassPosition)) {
        holdCoefficients();
        return;
    }

    // The centre is kept between 20 Hz and 100 Hz under Nyquist. At 44100 the upper bound is
    // 21950, so the default 100 Hz is unchanged.
    const double f = std::max(20.0, std::min(fs / 2.0 - 100.0, static_cast<double>(frequency)));
    const float A = fastPow2(static_cast<float>(0.025 * gainDb) * 3.321928f);
    const double w0 = kTwoPi * f / fs;
    const double sn = std::sin(w0);
    const double cs = std::cos(w0);
    const double alpha = sn * std::sinh(0.34657359027997264 * qToBandwidth(q) * w0 / sn);
    const double w =
        outputGain *
        static_cast<double>(fastPow2(static_cast<float>(-0.05 * gainDb * compensation) * 3.321928f));
    // Every coefficient is divided by a0, so the stored form assumes a0 = 1 and the recurrence
    // needs no division.
    const double a0 = 1.0 + alpha / A;
    const double biquad[5] = {(1.0 + alpha * A) * w / a0, -2.0 * cs * w / a0, (1.0 - alpha * A) * w / a0,
                              -2.0 * cs / a0, (1.0 - alpha / A) / a0};

    lowpassPosition = std::clamp(lowpassPosition, 0.0f, 1.0f);
    const float cutoff =
        std::max(20.0f, static_cast<float>((f - 22050.0) * static_cast<double>(lowpassPosition) + 22050.0));
    double lowpass0 = 1.0, lowpass1 = 0.0;
    // Otherwise (1, 0) is kept, which passes the signal through. With g = exp(-2 pi cutoff / fs),
    // the stage computes z = (1 - g) * y + g * z_prev.
    if (!(cutoff >= 20000.0f || cutoff >= fs / 2.0)) {
        const double g = std::exp(-kTwoPi * cutoff / fs);
        lowpass0 = 1.0 - g;
        lowpass1 = -g;
    }
    // Only the biquad is checked. A non-finite result leaves the old coefficients in place and
    // does not change interval or active.
    for (double c : biquad) {
        if (!std::isfinite(c)) {
            holdCoefficients();
            return;
        }
    }

    interval = rampLength >= 1 ? rampLength : rampSamples(fs * 0.001 + 1.0);
    if (immediate) {
        std::copy(std::begin(biquad), std::end(biquad), std::begin(coefficients));
        c0 = lowpass0;
        c1 = lowpass1;
        holdCoefficients();
        // active is false only for zero gain with the low-pass bypassed.
        active = !(gainDb == 0.0f && c0 == 1.0 && c1 == 0.0);
        return;
    }

    double targets[5];
    std::copy(std::begin(biquad), std::end(biquad), std::begin(targets));
    if (fadeOut) {
        // A fade time of 0 would divide by zero; one sample is the shortest fade.
        interval = rampSamples(fs * static_cast<double>(fadeTime));
        std::fill(std::begin(targets), std::end(targets), 0.0);
        lowpass0 = 0.0;
        lowpass1 = 0.0;
    }
    bool moving = false;
    for (int i = 0; i < 5; ++i) {
        // After interval additions, each coefficient lands on its target. For example, going from
        // 0.9 to 1.0 over 45 samples adds 0.1 / 45 per sample.
        increments[i] = (targets[i] - coefficients[i]) / interval;
        moving = moving || increments[i] != 0.0;
    }
    c0Increment = (lowpass0 - c0) / interval;
    c1Increment = (lowpass1 - c1) / interval;
    moving = moving || c0Increment != 0.0 || c1Increment != 0.0;
    // A ramp still in progress keeps the filter active even at 0 dB.
    active = !(gainDb == 0.0f && !moving && c0 == 1.0 && c1 == 0.0);
}

void DynamicFilter::stepDesign() {
    const int32_t previous = countdown;
    if (previous == 1) {
        design(false);
    } else if (previous <= 0) {
        design(true);
    } else {
        countdown = previous - 1;
        return;
    }
    // The countdown then runs interval - 1 further samples down to 1, so redesigns come exactly
    // interval samples apart and each ramp ends just as the next begins.
    countdown = interval;
    offset = -offset;
}

float DynamicFilter::processMono(float input) {
    stepDesign();
    // In mono, the low-pass coefficients step before they are used; in stereo, they step after
    // both channels.
    c0 += c0Increment;
    c1 += c1Increment;
    const double x = input;
    double* s = leftState;
    // This is direct form I. The offset enters only through b0 and is not stored in the x history.
    const double y = coefficients[kB0] * (x + offset) + coefficients[kB1] * s[kX1] +
                     coefficients[kB2] * s[kX2] - coefficients[kA1] * s[kY1] - coefficients[kA2] * s[kY2];
    s[kX2] = s[kX1];
    s[kX1] = x;
    s[kY2] = s[kY1];
    s[kY1] = y;
    for (int i = 0; i < 5; ++i) coefficients[i] += increments[i];
    const double z = c0 * y - c1 * lowpassState[0];
    lowpassState[0] = z;
    return static_cast<float>(z);
}

void DynamicFilter::processStereo(float& left, float& right) {
    stepDesign();
    // Both channels must see the same coefficients, so the increments are added once, after both
    // have run.
    double* states[2] = {leftState, rightState};
    float* samples[2] = {&left, &right};
    double peaked[2];
    for (int c = 0; c < 2; ++c) {
        double* s = states[c];
        const double x = *samples[c];
        const double y = coefficients[kB0] * (x + offset) + coefficients[kB1] * s[kX1] +
                         coefficients[kB2] * s[kX2] - coefficients[kA1] * s[kY1] - coefficients[kA2] * s[kY2];
        s[kX2] = s[kX1];
        s[kX1] = x;
        s[kY2] = s[kY1];
        s[kY1] = y;
        peaked[c] = y;
    }
    for (int i = 0; i < 5; ++i) coefficients[i] += increments[i];
    for (int c = 0; c < 2; ++c) {
        const double z = c0 * peaked[c] - c1 * lowpassState[c];
        lowpassState[c] = z;
        *samples[c] = static_cast<float>(z);
    }
    c0 += c0Increment;
    c1 += c1Increment;
}

} // namespace TESK
