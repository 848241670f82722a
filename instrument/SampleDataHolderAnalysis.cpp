// The zone's analyses of its recording: pitch estimate and weighted loudness. They run when an image
// loads or on request, never on the audio thread, and allocate their working arrays.

#include "instrument/SampleDataHolder.h"

#include "dsp/blocks/BiquadFilter.h"
#include "dsp/blocks/FourierTransforms.h"
#include "dsp/blocks/LinkwitzRiley4.h"
#include "instrument/ApproxMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TESK {
namespace {

// Square root through approximate log and power of two, 2^(0.5·log2 s); zero, negative or NaN sums
// give 0 without reaching approxLog2.
float fastRoot(float sum) {
    return sum > 0.0f ? approxPow2(0.5f * approxLog2(sum)) : 0.0f;
}

} // namespace

float SampleDataHolder::estimatePitch(float where) const {
    // Without playable data the estimate is 1 Hz.
    if (sampleData == nullptr) return 1.0f;
    const int32_t rate = waveSampleRate;
    // Lags span rate/4200 .. rate/27 frames with a window of rate/40; at 44100 Hz that is lags 10
    // .. 1633, a 1102-frame window and 2736 frames needed in all.
    const int32_t maxLag = rate / 27;
    const int32_t minLag = std::max(1, rate / 4200);
    const int32_t window = rate / 40;
    const int64_t need = int64_t(maxLag) + window + 1;
    const int64_t frames = frameCount();
    // A recording too short for the search gives the frequency at which the whole recording would
    // be one period.
    if (frames <= need) return static_cast<float>(rate) / static_cast<float>(frames);

    // NaN, the only value unequal to itself, counts as 0.
    const float clamped = where != where ? 0.0f : std::clamp(where, 0.0f, 1.0f);
    // The window is placed within the first second, or within the whole data when shorter; e.g.
    // 100000 frames at 44100 Hz with where = 0.5 start at frame (44100 - 2736) · 0.5 = 20682.
    const double start = static_cast<double>(std::min<int64_t>(frames, rate) - need) * clamped;
    auto leftAt = [&](double p) {
        const int64_t n = static_cast<int64_t>(p);
        // Left channel only, interpolated between whole frames at fractional positions.
        return readFrame(n, n + 1, static_cast<float>(p - static_cast<double>(n))).left;
    };
    std::vector<float> reference(size_t(std::max(window, 0)));
    for (int32_t j = 0; j < window; ++j) reference[size_t(j)] = leftAt(start + j);

    std::vector<float> curve(size_t(std::max(maxLag, 1)));
    float largest = 0.0f;
    float smallest = 10000.0f;
    int32_t n = 0;
    // curve[i] is the root of the summed squared difference between the reference and the signal i
    // frames later; n keeps the lag of the smallest value past minLag.
    for (int32_t i = 0; i < maxLag; ++i) {
        float sum = 0.0f;
        for (int32_t j = 0; j < window; ++j) {
            const float d = reference[size_t(j)] - leftAt(start + i + j);
            sum += d * d;
        }
        const float d = fastRoot(sum);
        curve[size_t(i)] = d;
        largest = std::max(largest, d);
        if (i > minLag && d < smallest) {
            smallest = d;
            n = i;
        }
    }

    float fundamental = 440.0f;
    if (minLag < maxLag - 1) {
        // Picks the deepest local minimum below the midpoint of the curve's range, counted only
        // after the curve has once risen above that midpoint, so the dip around lag 0 is passed
        // over; finding none keeps 440 Hz.
        const float mid = (largest + smallest) * 0.5f;
        bool armed = false;
        float best = 0.0f;
        int32_t bestLag = -1;
        for (int32_t i = minLag; i <= maxLag - 2; ++i) {
            const float d = curve[size_t(i)];
            if (d > mid) armed = true;
            if (armed && d < mid && d <= curve[size_t(i - 1)] && d <= curve[size_t(i + 1)] &&
                (bestLag < 0 || d < best)) {
                best = d;
                bestLag = i;
            }
        }
        if (bestLag > 0) fundamental = static_cast<float>(rate) / static_cast<float>(bestLag);
    }

    // Harmonic correction: when the four strongest components of the difference curve's spectrum share a
    // divisor k, the period found was k times too long.
    int32_t recorded[4] = {};
    if (n > 0) {
        // Transforms the curve's first n values, up to the lag of its smallest value, in place;
        // zeroing entry 0 keeps the constant term from being picked.
        dftRealForward(curve.data(), n);
        curve[0] = 0.0f;
    }
    if (n >= 2) {
        for (int32_t& r : recorded) {
            int32_t index = 0;
            float peak = 0.0f;
            // Four rounds each take the index of the largest of the first n/2 entries and zero
            // that entry so the next round finds another.
            for (int32_t i = 0; i < n / 2; ++i)
                if (curve[size_t(i)] > peak) {
                    peak = curve[size_t(i)];
                    index = i;
                }
            r = index;
            curve[size_t(index)] = 0.0f;
        }
    }
    int32_t harmonic = 1;
    // The largest k below n that divides all four recorded indices wins; with no common divisor
    // the fundamental stands unchanged.
    if (n >= 3)
        for (int32_t k = 2; k < n; ++k)
            if (std::all_of(std::begin(recorded), std::end(recorded), [k](int32_t r) { return r % k == 0; }))
                harmonic = k;
    return static_cast<float>(harmonic) * fundamental;
}

float SampleDataHolder::measureLoudness() const {
    const int64_t frames = frameCount();
    // With no frames, the level of silence as approxLog2 gives it; 6.0206 turns log2 of an
    // amplitude into dB (20·log10 2).
    if (frames <= 0) return approxLog2(0.0f) * 6.0206003f;
    const float rate = static_cast<float>(waveSampleRate);
    const size_t count = static_cast<size_t>(frames);
    std::vector<float> left(count), right(count);
    for (int64_t i = 0; i < frames; ++i) {
        // Every frame at fraction 0, so the recorded values themselves rather than interpolated
        // ones.
        const Frame f = readFrame(i, i + 1, 0.0f);
        left[size_t(i)] = f.left;
        right[size_t(i)] = f.right;
    }
    std::vector<float> lowL(left.size()), lowR(left.size()), highL(left.size()), highR(left.size());
    LinkwitzRiley4 lowpass, highpass;
    lowpass.mode = 0.0f;
    highpass.mode = 1.0f;
    // Both crossover halves split at 4 kHz: mode 0 writes the low buffers, mode 1 the high ones.
    for (LinkwitzRiley4* split : {&lowpass, &highpass}) {
        split->frequency = 4000.0f;
        split->sampleRate = rate;
        split->design();
    }
    for (size_t i = 0; i < left.size(); ++i) {
        lowpass.processSample(&lowL[i], &lowR[i], left[i], right[i]);
        highpass.processSample(&highL[i], &highR[i], left[i], right[i]);
    }
    BiquadFilter weighting;
    // Each stage recomputes its coefficients for the rate, clears its state and filters the band
    // in place, so stages chain in call order.
    auto weigh = [&](std::vector<float>& l, std::vector<float>& r, int32_t type, float gainDb,
                     float frequency, float q) {
        weighting.type = type;
        weighting.gainDb = gainDb;
        weighting.frequency = frequency;
        weighting.q = q;
        weighting.calculateCoefficients(false, rate);
        weighting.reset();
        weighting.processStereoBlock(l.data(), r.data(), l.data(), r.data(), static_cast<int>(l.size()));
    };
    // The high band gets one type-7 stage; the low band a type-7 and two type-8 stages, the last
    // at 60 Hz with -20 dB.
    weigh(highL, highR, 7, 13.3f, 4000.0f, 0.68f);
    weigh(lowL, lowR, 7, 12.0f, 4000.0f, 0.77f);
    weigh(lowL, lowR, 8, 4.0f, 4000.0f, 1.0f);
    weigh(lowL, lowR, 8, -20.0f, 60.0f, 1.0f);
    double sum = 0.0;
    // Adds the absolute value of each channel's scaled band sum; dividing by frames and halving
    // gives the mean per channel and frame.
    for (size_t i = 0; i < left.size(); ++i)
        sum += std::fabs((lowL[i] + highL[i]) * 0.6165848f) + std::fabs((lowR[i] + highR[i]) * 0.6165848f);
    return 6.0206003f * approxLog2(static_cast<float>(sum / static_cast<double>(frames) * 0.5));
}

} // namespace TESK
