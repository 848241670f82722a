#include "dsp/blocks/BiquadFilter.h"

#include "dsp/blocks/BiquadDesign.h"
#include "dsp/blocks/BiquadResponse.h"
#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

namespace TESK {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Beyond this a unit input can leave the single-precision range inside the recursion.
constexpr float kMaxDesignGainDb = 200.0f;

bool isShelfOrPeak(int32_t type) {
    return (type >= 7 && type <= 11) || type == 15;
}

// Retarget interval from a sample count that may come from absurd rates; at least one sample.
int32_t intervalFrom(float samples) {
    if (!(samples >= 1.0f)) return 1;
    if (samples > 1073741824.0f) return 1073741824;
    return static_cast<int32_t>(samples);
}

} // namespace

BiquadFilter::BiquadFilter() {
    calculateCoefficients(false, 44100.0);
}

void BiquadFilter::calculateCoefficients(bool skipChecks, double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate)) return; // nothing sensible to design at: keep the last design
    sampleRate = static_cast<float>(rate);

    const bool checksApply = !skipChecks && !keepActive;
    const DesignInputs inputs{type, gainDb, frequency, q, rate, checksApply};
    if (hasDesign && inputs == lastDesign) return;
    // An expression may hand over NaN for a moment; hold the last design instead of filtering with it. An
    // infinite frequency is fine: the clamp below takes care of it.
    if (std::isnan(frequency) || !std::isfinite(gainDb) || !std::isfinite(q)) return;

    BiquadCoefficients design; // pass-through unless a type designs
    bool designActive = false;
    if (type != 0) {
        designActive = true;
        const double fc = std::max(20.0, std::min(rate / 2.0 - 100.0, static_cast<double>(frequency)));
        const float designGain = std::clamp(gainDb, -kMaxDesignGainDb, kMaxDesignGainDb);
        const float A = fastPow2(static_cast<float>(0.025 * designGain) * 3.321928f);
        const double omega = kTwoPi * fc / rate;
        const double sn = std::sin(omega);
        const double cs = std::cos(omega);
        const double bw = (type == 1 || type == 2) ? qToBandwidth(0.7071067811865475) : qToBandwidth(q);

        double alpha;
        if (type == 1 || type == 2) {
            alpha = 0.7462686567164178 * sn; // fixed Q of 0.67
        } else if (type == 3 || type == 4) {
            alpha = sn / (2.0 * q);
        } else if (type == 10 || type == 11) {
            const double aSquared = static_cast<double>(A) * A;
            const double slope = (sn / omega) * 0.08304820237218406 * q * (aSquared + 1.0) /
                                 static_cast<double>(std::fabs(static_cast<float>(aSquared - 1.0)));
            const float e = static_cast<float>((1.0 / slope - 1.0) * (1.0 / A + A) + 2.0);
            alpha = 0.5 * sn * (e > 0.0f ? fastPow2(0.5f * fastLog2(e)) : 0.0f);
        } else {
            alpha = sn * std::sinh(0.34657359027997264 * bw * omega / sn);
        }

        double shelfTerm;
        if (type == 10 || type == 11) {
            shelfTerm = A > 0.0f ? 2.0f * fastPow2(0.5f * fastLog2(A)) : 0.0f;
        } else {
            const float twoA = 2.0f * A;
            shelfTerm = twoA > 0.0f ? fastPow2(0.5f * fastLog2(twoA)) : 0.0f;
        }

        int32_t designType = type;
        if (checksApply) {
            if (alpha > 1000.0) designType = 0;
            if (designType == 0) designActive = false;
            if (gainDb == 0.0f && isShelfOrPeak(designType)) designActive = false;
            if (bw == 0.0 && (designType == 7 || designType == 15)) designActive = false;
        }

        // Types 8 and 9 use the fixed slope term sn * w; 10 and 11 the slope-dependent w * alpha.
        const double shelf = (designType == 10 || designType == 11) ? shelfTerm * alpha : sn * shelfTerm;
        const double outputGain =
            designType == 15 ? fastPow2(static_cast<float>(0.05 * designGain) * -3.321928f) : 1.0;
        design = designBiquad(designType, {A, alpha, cs, shelf, fc, frequency, rate, outputGain});
    }

    const double k = 1.0 / design.a0;
    const double normalised[5] = {design.b0 * k, design.b1 * k, design.b2 * k, design.a1 * k, design.a2 * k};
    for (double c : normalised) {
        if (!std::isfinite(c)) return;
    }
    // Only absurd settings (a negative Q, say) leave the stability triangle; the boundary itself (poles on
    // the unit circle) is a design some settings ask for.
    if (std::fabs(normalised[kA2]) > 1.0 || std::fabs(normalised[kA1]) > 1.0 + normalised[kA2]) return;

    a0 = design.a0, a1 = design.a1, a2 = design.a2, b0 = design.b0, b1 = design.b1, b2 = design.b2;
    for (int i = 0; i < 5; ++i) target[i] = static_cast<float>(normalised[i]);
    active = designActive;
    lastDesign = inputs;
    hasDesign = true;
}

void BiquadFilter::reset() {
    std::fill(std::begin(memoryL), std::end(memoryL), 0.0f);
    std::fill(std::begin(memoryR), std::end(memoryR), 0.0f);
    std::copy(std::begin(target), std::end(target), std::begin(current));
    std::fill(std::begin(increment), std::end(increment), 0.0f);
    settled = true;
    retargetCountdown = 0;
}

void BiquadFilter::updateInterpolation() {
    const int32_t period =
        fixedRetargetInterval > 0 ? fixedRetargetInterval : intervalFrom(sampleRate / updateRate + 1.0f);
    retargetPeriod = period;
    if (redesignOnRetarget) calculateCoefficients(true, sampleRate);

    const float reciprocal = 1.0f / static_cast<float>(period);
    for (int i = 0; i < kA2; ++i) increment[i] = (target[i] - current[i]) * reciprocal;
    increment[kA2] = (target[kA2] - current[kA2]) / static_cast<float>(period);
    bool allZero = true;
    for (int i = 0; i < 5; ++i) {
        // A step too small to move the target would never arrive; stand still instead.
        if (target[i] + increment[i] == target[i]) increment[i] = 0.0f;
        allZero = allZero && increment[i] == 0.0f;
    }
    settled = allZero;
}

void BiquadFilter::stepBlockCounter() {
    const uint32_t count = static_cast<uint32_t>(blockCounter);
    // Wraps below 2^31, a multiple of 64, so the skipped flip keeps its place.
    blockCounter = static_cast<int32_t>((count + 1u) & 0x7FFFFFFFu);
    if ((count & 63u) != 0) denormalOffset = -denormalOffset;
}

void BiquadFilter::processMonoBlock(const float* src, float* dst, int n) {
    if (n <= 0) return;
    if (!active) {
        if (src != dst) std::memmove(dst, src, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    for (int i = 0; i < n; ++i) {
        dst[i] = runSection(target, memoryL, src[i], denormalOffset);
        stepBlockCounter();
    }
}

void BiquadFilter::processStereoBlock(const float* srcL, const float* srcR, float* dstL, float* dstR, int n) {
    if (n <= 0) return;
    if (!active) {
        if (srcL != dstL) std::memmove(dstL, srcL, static_cast<size_t>(n) * sizeof(float));
        if (srcR != dstR) std::memmove(dstR, srcR, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float left = srcL[i];
        const float right = srcR[i];
        dstL[i] = runSection(target, memoryL, left, denormalOffset);
        dstR[i] = runSection(target, memoryR, right, denormalOffset);
        stepBlockCounter();
    }
}

float BiquadFilter::magnitudeDb(double atFrequency) const {
    return biquadMagnitudeDb(type, gainDb, frequency, q, atFrequency);
}

double qToBandwidth(double q) {
    if (q == 0.0) return 0.0;
    const double y = (1.0 + 2.0 * q * q) / (2.0 * q * q);
    const double ySquared = 0.25 * fastPow2(2.0f * fastLog2(static_cast<float>(2.0 * y)));
    const float r = static_cast<float>(ySquared - 1.0);
    const float root = r <= 0.0f ? 0.0f : fastPow2(0.5f * fastLog2(r));
    return fastLog2(static_cast<float>(y + root));
}

} // namespace TESK
