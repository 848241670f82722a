/*
 * Degrades a stereo signal through an anti-alias low-pass and a held, interpolated value
 * (sample-rate reduction), truncation onto a grid of levels (bit-depth reduction), and a resonant
 * band-pass. processSample recomputes the grid, the division and both filter settings from the
 * script fields once per 64 samples and lets the filters redesign at their next retarget. The
 * block operations instead derive the same values on every call and design the filters at once.
 * All paths share holdCounter and the held values, and any non-finite output clears the filter
 * memories and held values.
 */
#include "dsp/effects/Bitcrusher2.h"

#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace TESK {

namespace {

// Type codes written into BiquadFilter::type.
constexpr int32_t kLowPass = 1;
constexpr int32_t kBandPass = 5;
constexpr float kBandPassFrequency = 1100.0f; // Hz
// processSample refreshes its derived values once per this many samples.
constexpr int32_t kRefreshMask = 63;
// The block operations hand the filters at most this many samples at a time (their count is an int).
constexpr unsigned kBlockChunk = 4096;

// Zeroes only the two channels' memories; the settings and coefficients stay, so the filter
// restarts silent with the same design.
void clearMemories(BiquadFilter& filter) {
    std::fill(std::begin(filter.memoryL), std::end(filter.memoryL), 0.0f);
    std::fill(std::begin(filter.memoryR), std::end(filter.memoryR), 0.0f);
}

} // namespace

Bitcrusher2::Bitcrusher2() : EffectBase("Bitcrusher2") {
    levels = levelsFor(crush);
    holdSteps = holdStepsFor(downsample);
}

Bitcrusher2::Bitcrusher2(float initialCrush, float initialDownsample, float initialResonance)
    : Bitcrusher2() {
    crush = initialCrush;
    downsample = initialDownsample;
    resonance = initialResonance;
    levels = levelsFor(crush);
    holdSteps = holdStepsFor(downsample);
}

// The grid is 2^bits with bits = round(20 (1 - crush^1/4)). For crush 0.0625 the root is about
// 0.5, so bits = trunc(10.5) = 10 and the grid is 1024; crush 0 or NaN gives 2^20; crush 1 gives
// about 1.
float Bitcrusher2::levelsFor(float crushValue) {
    // Above 1 the bit count would turn negative; NaN counts as off.
    const float c = crushValue > 0.0f ? std::min(crushValue, 1.0f) : 0.0f;
    const float root = c > 0.0f ? fastPow2(fastLog2(c) * 0.25f) : 0.0f; // fourth root
    const double bits = std::trunc((1.0 - static_cast<double>(root)) * 20.0 + 0.5);
    // The mask keeps the shift within 0 .. 31, so the shift of the unsigned 1 stays defined.
    const uint32_t shift = static_cast<uint32_t>(static_cast<int32_t>(bits)) & 31u;
    return static_cast<float>(1u << shift);
}

// Rounds half up after the clamp: 2.4 gives 2, 2.5 gives 3, 100 gives 32.
uint32_t Bitcrusher2::holdStepsFor(float downsampleValue) {
    const float d = std::isnan(downsampleValue) ? 1.0f : std::clamp(downsampleValue, 1.0f, 32.0f);
    return static_cast<uint32_t>(d + 0.5f);
}

// Computed in double; at 48000 Hz and 4 steps the cutoff is 5940 Hz.
float Bitcrusher2::antiAliasFrequency(uint32_t steps) const {
    return static_cast<float>(0.495 * static_cast<double>(sampleRate) / static_cast<double>(steps));
}

float Bitcrusher2::bandPassQ() const {
    return 3.0f * resonance + 0.01f;
}

// Returning early when nothing changed keeps an unchanged filter from being flagged for another
// redesign every 64 samples.
void Bitcrusher2::retune(BiquadFilter& filter, int32_t type, float frequency, float q) {
    const float rate = static_cast<float>(sampleRate);
    if (filter.type == type && filter.gainDb == 0.0f && filter.frequency == frequency && filter.q == q &&
        filter.sampleRate == rate) {
        return;
    }
    filter.type = type;
    filter.gainDb = 0.0f;
    filter.frequency = frequency;
    filter.q = q;
    // The retarget redesigns at the filter's own rate: without this the filters would stay designed for
    // 44100 Hz at any other host rate.
    filter.sampleRate = rate;
    filter.redesignOnRetarget = true;
}

// Designs the coefficients immediately at the effect's rate, so the block that follows runs with
// the new settings from its first sample.
void Bitcrusher2::retuneNow(BiquadFilter& filter, int32_t type, float frequency, float q) {
    const float rate = static_cast<float>(sampleRate);
    if (filter.type == type && filter.gainDb == 0.0f && filter.frequency == frequency && filter.q == q &&
        filter.sampleRate == rate) {
        return;
    }
    filter.type = type;
    filter.gainDb = 0.0f;
    filter.frequency = frequency;
    filter.q = q;
    filter.calculateCoefficients(false, static_cast<double>(sampleRate));
}

// Each time the counter reaches a multiple of steps, the pair of held values shifts and the new
// input is taken. Between captures the output walks from the previous to the latest held value, so
// it trails the input by one hold period. With 4 steps it gives prev, prev + 0.25 d, prev + 0.5 d,
// prev + 0.75 d, where d is their difference.
void Bitcrusher2::holdStereo(float& left, float& right, uint32_t steps) {
    uint32_t k = holdCounter;
    if (k % steps == 0) {
        heldPrevL = heldL;
        heldPrevR = heldR;
        heldL = left;
        heldR = right;
        k = 0;
    }
    // After the division was lowered k may lie past it: the line then runs on beyond the held value.
    const float step = 1.0f / static_cast<float>(steps);
    const float position = static_cast<float>(k);
    left = heldPrevL + (heldL - heldPrevL) * step * position;
    right = heldPrevR + (heldR - heldPrevR) * step * position;
    holdCounter = k + 1;
}

// Both channels are zeroed together even when only one is non-finite. holdCounter is left alone,
// so the hold phase continues.
void Bitcrusher2::recoverIfNonFinite(float& left, float& right) {
    if (std::isfinite(left) && std::isfinite(right)) return;
    clearMemories(antiAlias);
    clearMemories(bandPass);
    heldPrevL = heldPrevR = heldL = heldR = 0.0f;
    left = right = 0.0f;
}

void Bitcrusher2::processSample(float* outL, float* outR, float inL, float inR) {
    // The counter is set back to 1 after each refresh and incremented otherwise, so the mask is 0
    // again 64 samples later.
    if ((updateCounter & kRefreshMask) == 0) {
        updateParameters();
        levels = levelsFor(crush);
        holdSteps = holdStepsFor(downsample);
        retune(bandPass, kBandPass, kBandPassFrequency, bandPassQ());
        // Unused while off: it starts clean when switched on.
        if (!(resonance > 0.0f)) bandPass.reset();
        retune(antiAlias, kLowPass, antiAliasFrequency(holdSteps), 0.0f);
        if (holdSteps <= 1) antiAlias.reset();
        updateCounter = 1;
    } else {
        ++updateCounter;
    }

    // Order: low-pass, hold, truncation, band-pass, recovery.
    float left = inL, right = inR;
    if (holdSteps >= 2) {
        antiAlias.processStereoSample(&left, &right, left, right);
        holdStereo(left, right, holdSteps);
    }
    if (crush > 0.0f) {
        const float grid = levels;
        const float inverse = 1.0f / grid;
        // trunc moves towards zero in both directions: on a grid of 4, 0.6 gives 0.5 and -0.6
        // gives -0.5.
        left = std::trunc(left * grid) * inverse;
        right = std::trunc(right * grid) * inverse;
    }
    if (resonance > 0.0f) bandPass.processStereoSample(&left, &right, left, right);
    recoverIfNonFinite(left, right);
    *outL = left;
    *outR = right;
}

// The input and output may be the same buffers: the band-pass, or the copy when it is off, writes
// the output first, and every later stage works on the output in place.
void Bitcrusher2::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    updateParameters();
    // Local: the fields keep the values processSample refreshed.
    const float grid = levelsFor(crush);
    const uint32_t steps = holdStepsFor(downsample);
    const float inverse = 1.0f / grid;
    // Each chunk goes through all the stages before the next one starts, so the filters' state
    // carries over from chunk to chunk.
    for (unsigned start = 0; start < n; start += kBlockChunk) {
        const unsigned count = std::min(n - start, kBlockChunk);
        const float* srcL = inL + start;
        const float* srcR = inR + start;
        float* dstL = outL + start;
        float* dstR = outR + start;
        if (!(resonance > 0.0f)) {
            if (srcL != dstL) std::memmove(dstL, srcL, count * sizeof(float));
            if (srcR != dstR) std::memmove(dstR, srcR, count * sizeof(float));
            // Resetting on every chunk while the band-pass is off keeps it clean for when
            // resonance turns on.
            bandPass.reset();
        } else {
            retuneNow(bandPass, kBandPass, kBandPassFrequency, bandPassQ());
            bandPass.processStereoBlock(srcL, srcR, dstL, dstR, static_cast<int>(count));
        }
        if (steps < 2) {
            antiAlias.reset();
        } else {
            retuneNow(antiAlias, kLowPass, antiAliasFrequency(steps), 0.0f);
            antiAlias.processStereoBlock(dstL, dstR, dstL, dstR, static_cast<int>(count));
            for (unsigned i = 0; i < count; ++i) holdStereo(dstL[i], dstR[i], steps);
        }
        for (unsigned i = 0; i < count; ++i) {
            if (crush > 0.0f) {
                dstL[i] = std::trunc(dstL[i] * grid) * inverse;
                dstR[i] = std::trunc(dstR[i] * grid) * inverse;
            }
            recoverIfNonFinite(dstL[i], dstR[i]);
        }
    }
}

// Mono form of processBlock: it holds through the left fields only and shares holdCounter with the
// stereo paths.
void Bitcrusher2::processMonoBlock(const float* in, float* out, unsigned n) {
    updateParameters();
    const float grid = levelsFor(crush);
    const uint32_t steps = holdStepsFor(downsample);
    const float inverse = 1.0f / grid;
    const float step = 1.0f / static_cast<float>(std::max(steps, 1u));
    for (unsigned start = 0; start < n; start += kBlockChunk) {
        const unsigned count = std::min(n - start, kBlockChunk);
        const float* src = in + start;
        float* dst = out + start;
        if (!(resonance > 0.0f)) {
            if (src != dst) std::memmove(dst, src, count * sizeof(float));
            bandPass.reset();
        } else {
            retuneNow(bandPass, kBandPass, kBandPassFrequency, bandPassQ());
            bandPass.processMonoBlock(src, dst, static_cast<int>(count));
        }
        if (steps < 2) {
            antiAlias.reset();
        } else {
            retuneNow(antiAlias, kLowPass, antiAliasFrequency(steps), 0.0f);
            antiAlias.processMonoBlock(dst, dst, static_cast<int>(count));
            for (unsigned i = 0; i < count; ++i) {
                uint32_t k = holdCounter;
                if (k % steps == 0) {
                    heldPrevL = heldL;
                    heldL = dst[i];
                    k = 0;
                }
                dst[i] = heldPrevL + (heldL - heldPrevL) * step * static_cast<float>(k);
                holdCounter = k + 1;
            }
        }
        for (unsigned i = 0; i < count; ++i) {
            if (crush > 0.0f) dst[i] = std::trunc(dst[i] * grid) * inverse;
            float unused = 0.0f;
            // The dummy right channel is finite, so only dst[i] decides recovery, which still
            // clears both filters and all four held values.
            recoverIfNonFinite(dst[i], unused);
        }
    }
}

void Bitcrusher2::reset() {
    antiAlias.reset();
    bandPass.reset();
    heldPrevL = heldPrevR = heldL = heldR = 0.0f;
}

bool Bitcrusher2::isTransparent() {
    // Tests the rounded division, so a downsample of 1.4 still counts as transparent.
    return crush == 0.0f && holdStepsFor(downsample) <= 1 && resonance == 0.0f;
}

// Positions 0 .. 2 are the three script arguments in order; any other position gives null.
float* Bitcrusher2::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &crush;
        case 1:
            return &downsample;
        case 2:
            return &resonance;
        default:
            return nullptr;
    }
}

int32_t Bitcrusher2::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
