/*
 * Implements the six-line network's room-size scaling, rate handling and per-line three-band
 * decay. Setters store values and call recalculate. recalculateBands retunes each line's two
 * crossover filters, derives the band corrections from the line gain and the two factors, and
 * lowers the gain where both shelves lift the loop. bandPeak measures the cascaded shelves on a
 * log-spaced grid whose cosines and sines tabulatePeakGrid recomputes only when the rate changes.
 */
#include "reverb/cores/SixLineBandNetwork.h"

#include "engine/script/FastMath.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace TESK {

namespace {

// A factor the shelves can use: NaN as 1 (no band), others within the limits, so 0 or a negative factor
// can never turn a band's correction into 1 / a.
float usableFactor(float factor) {
    // Example: 0 or -5 gives 0.01, and 1e9 gives 100.
    if (std::isnan(factor)) return 1.0f;
    return std::clamp(factor, SixLineBandNetwork::kMinBandFactor, SixLineBandNetwork::kMaxBandFactor);
}

// A crossover that is not a number takes the fallback; the filters clamp the rest.
float usableCrossover(float hz, float fallback) {
    return std::isnan(hz) ? fallback : hz;
}

void retune(OnePoleFilter& filter, float cutoff, float rate) {
    // When the cutoff and rate are unchanged, the filter and its memories stay untouched; only a
    // change redesigns it.
    if (filter.cutoff == cutoff && filter.sampleRate == rate) return;
    filter.cutoff = cutoff;
    filter.sampleRate = rate;
    filter.design();
}

// Below this a line counts as silent: the corrections would be 1 / a, which single precision cannot hold.
constexpr float kSmallestGain = 1.0e-30f;

} // namespace

SixLineBandNetwork::SixLineBandNetwork(const float (&lengths)[kLines]) : EfficientFDNBase(kLines) {
    std::copy(std::begin(lengths), std::end(lengths), std::begin(defaultLength));
    // The base's setter is called directly, so each line is sized at once; the all-pass gain of
    // 0.5 matches the fixed 0.5 in allpassStep.
    for (int32_t k = 0; k < kLines; ++k) EfficientFDNBase::setDelayLength(k, true, defaultLength[k]);
    for (Allpass& allpass : lineAllpass) allpass.gain = 0.5f;
    tabulatePeakGrid();
}

SixLineBandNetwork::~SixLineBandNetwork() = default;

void SixLineBandNetwork::clear() {
    EfficientFDNBase::clear();
    std::fill(std::begin(lineOut), std::end(lineOut), 0.0f);
}

void SixLineBandNetwork::silence() {
    // clear leaves the all-pass lines and band filter memories alone, so they are zeroed here as
    // well.
    clear();
    for (int32_t k = 0; k < kLines; ++k) {
        lineAllpass[k].line.clear();
        std::fill(std::begin(highBand[k].memories), std::end(highBand[k].memories), 0.0f);
        std::fill(std::begin(lowBand[k].memories), std::end(lowBand[k].memories), 0.0f);
    }
}

void SixLineBandNetwork::setDelaySpread(bool recalculateNow, float) {
    // The value is ignored: the spread and every offset become 0, each line's length is
    // re-applied, then one recalculation follows.
    delaySpread = 0.0f;
    for (int32_t k = 0; k < kLines; ++k) {
        lineOffset[static_cast<size_t>(k)] = 0.0f;
        applyLineLength(k, recalculateNow);
    }
    if (recalculateNow) recalculate();
}

void SixLineBandNetwork::setDelaySpreadCurve(bool recalculateNow, float size) {
    delaySpreadCurve = size;
    for (int32_t k = 0; k < kLines; ++k) {
        lineOffset[static_cast<size_t>(k)] = 0.0f;
        applyLineLength(k, recalculateNow);
    }
    for (int32_t k = 0; k < kLines; ++k) setDelayLength(k, recalculateNow, size * defaultLength[k]);
    if (recalculateNow) recalculate();
}

void SixLineBandNetwork::setSampleRate(bool recalculateNow, float rate) {
    // A rate of 0, below 0 or NaN changes nothing; 384 kHz runs at 192 kHz.
    if (!(rate > 0.0f)) return;
    const float used = std::min(rate, kMaxSampleRate);
    const bool newRate = used != sampleRate;
    sampleRate = used;
    if (newRate) tabulatePeakGrid();
    EfficientFDNBase::setSampleRate(recalculateNow, used);
    for (int32_t k = 0; k < kLines; ++k) {
        retune(highBand[k], highBand[k].cutoff, used);
        retune(lowBand[k], lowBand[k].cutoff, used);
    }
}

void SixLineBandNetwork::setBands(float lowFactor, float highFactor, float lowX, float highX) {
    lowDecayFactor = lowFactor;
    highDecayFactor = highFactor;
    lowCrossover = lowX;
    highCrossover = highX;
    recalculate();
}

bool SixLineBandNetwork::bandsDiffer(const BandSettings& b) const {
    // These are exact comparisons, so a NaN on either side always counts as a difference.
    return b.decay != decayTime || b.lowFactor != lowDecayFactor || b.highFactor != highDecayFactor ||
           b.lowX != lowCrossover || b.highX != highCrossover;
}

void SixLineBandNetwork::takeBands(const BandSettings& b) {
    lowDecayFactor = b.lowFactor;
    highDecayFactor = b.highFactor;
    lowCrossover = b.lowX;
    highCrossover = b.highX;
    // The one recalculation below covers both the bands and a new decay time.
    if (b.decay != decayTime) setDecayTime(false, b.decay);
    recalculate();
}

void SixLineBandNetwork::recalculateBands(const float (&lowX)[kLines], const float (&highX)[kLines]) {
    const float lowFactor = usableFactor(lowDecayFactor);
    const float highFactor = usableFactor(highDecayFactor);
    for (int32_t k = 0; k < kLines; ++k) {
        const float a = usableCrossover(lowX[k], 100.0f);
        const float b = usableCrossover(highX[k], 5000.0f);
        // Crossovers given the wrong way round would stack both shelves on one band.
        retune(lowBand[k], std::min(a, b), sampleRate);
        retune(highBand[k], std::max(a, b), sampleRate);

        float& gain = lineGain[static_cast<size_t>(k)];
        // This also catches NaN and negative gains. Corrections of 0 turn the high shelf into the
        // low-pass alone and the low shelf into x minus it.
        if (!(gain > kSmallestGain)) {
            gain = 0.0f;
            lowCorrection[k] = highCorrection[k] = 0.0f;
            continue;
        }
        const float logGain = fastLog2(gain);
        // A factor of 1 asks for no band: exactly 1, not what the approximations make of gain^1 / gain.
        lowCorrection[k] = lowFactor == 1.0f ? 1.0f : fastPow2(logGain / lowFactor) / gain;
        highCorrection[k] = highFactor == 1.0f ? 1.0f : fastPow2(logGain / highFactor) / gain;
        // One shelf alone never lifts the loop above gain^(1 / factor) < 1; two lifting shelves may overlap.
        if (lowFactor > 1.0f && highFactor > 1.0f) {
            const double loudest = static_cast<double>(gain) * bandPeak(k);
            // Example: a gain of 0.9 with a peak of 1.2 gives 1.08, so the gain becomes 0.9 *
            // 0.999 / 1.08 = 0.8325. The corrections stay as computed, so the loudest frequency
            // now loops at exactly 0.999.
            if (loudest > kMaxBandLoopGain) gain = static_cast<float>(gain * (kMaxBandLoopGain / loudest));
        }
    }
}

double SixLineBandNetwork::bandPeak(int32_t k) const {
    // The high shelf is 1 + hc (1 - lp) and the low shelf is 1 + lc lp, so the magnitude of the
    // cascade is the product of the two taken below.
    const double hc = static_cast<double>(highCorrection[k]) - 1.0;
    const double lc = static_cast<double>(lowCorrection[k]) - 1.0;
    const OnePoleFilter& h = highBand[k];
    const OnePoleFilter& l = lowBand[k];
    double peak = 0.0;
    for (int32_t j = 0; j < kPeakPoints; ++j) {
        // Each one-pole low-pass is a0 / (1 + b1 e^-iw).
        const std::complex<double> zInverse(peakCos[j], -peakSin[j]);
        const std::complex<double> highLp =
            static_cast<double>(h.a0) / (1.0 + static_cast<double>(h.b1) * zInverse);
        const std::complex<double> lowLp =
            static_cast<double>(l.a0) / (1.0 + static_cast<double>(l.b1) * zInverse);
        peak = std::max(peak, std::abs(1.0 + hc * (1.0 - highLp)) * std::abs(1.0 + lc * lowLp));
    }
    return peak;
}

void SixLineBandNetwork::tabulatePeakGrid() {
    const double rate = static_cast<double>(sampleRate);
    // Below a rate of 20 Hz the lowest point is half the rate, the ratio is 1, and every point
    // after direct current lands there.
    const double lowest = std::min(10.0, 0.5 * rate);
    // Points 1 to 63 run geometrically from lowest to lowest * ratio, which is half the rate; at
    // 48 kHz each step multiplies by 2400^(1/62), about 1.13.
    const double ratio = 0.5 * rate / lowest;
    for (int32_t j = 0; j < kPeakPoints; ++j) {
        // The first point is direct current, the last half the rate.
        const double hz =
            j == 0 ? 0.0 : lowest * std::pow(ratio, static_cast<double>(j - 1) / (kPeakPoints - 2));
        const double w = 2.0 * M_PI * hz / rate;
        peakCos[j] = std::cos(w);
        peakSin[j] = std::sin(w);
    }
}

void SixLineBandNetwork::stepBandOffsets(bool high, bool low) {
    for (int32_t k = 0; k < kLines; ++k) {
        if (high) highBand[k].stepDenormalOffset();
        if (low) lowBand[k].stepDenormalOffset();
    }
}

uint32_t SixLineBandNetwork::samplesAt(float seconds) const {
    // Example: 0.0125 s at 48 kHz gives 600. A NaN or negative product gives 0, and the count
    // never exceeds one million.
    return static_cast<uint32_t>(reverb::clampedLength(sampleRate * seconds, 1.0e6f));
}

} // namespace TESK
