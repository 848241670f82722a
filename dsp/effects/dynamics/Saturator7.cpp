/*
 * Runs the header's oversampled clipper in two ways that share one resampler state. processSample
 * sends one sample through processOne, and processBlock groups up to kBatch samples so that one
 * softClipBlock call clips them all in oversampled. For each sample the order is upsample, clip,
 * downsample. The resampler filters carry state from sample to sample, so samples must go up in
 * order and come down in the same order. The fields are bounded through settingsInUse once per
 * processSample call, or once for a whole block.
 */
#include "dsp/effects/dynamics/Saturator7.h"

#include "dsp/blocks/SoftClip.h"
#include "dsp/effects/dynamics/BoundedParameter.h"

#include <algorithm>
#include <iterator>

namespace TESK {

Saturator7::Saturator7() : EffectBase("Saturator7") {}

Saturator7::Saturator7(float initialDrive, float initialKnee, float initialDry, float initialWet)
    : Saturator7() {
    drive = initialDrive;
    knee = initialKnee;
    dry = initialDry;
    wet = initialWet;
}

Saturator7::Settings Saturator7::settingsInUse() const {
    Settings s;
    s.drive = boundedParameter(drive, 1.0f, kLargestFactor);
    // boundedParameter can give a negative knee, so max holds it at 0 or above.
    s.knee = std::max(0.0f, boundedParameter(knee, 0.0f, kLargestFactor));
    s.dry = boundedParameter(dry, 0.0f, kLargestFactor);
    s.wet = boundedParameter(wet, 1.0f, kLargestFactor);
    return s;
}

void Saturator7::processOne(const Settings& s, float* outL, float* outR, float inL, float inR) {
    // Drive is applied before upsampling, so the interpolator already sees the driven signal. One
    // sample fills the first kValues floats of oversampled.
    resampler.upsample(s.drive * inL, s.drive * inR, oversampled);
    softClipBlock(oversampled, StereoResampleFilter16X::kValues, s.knee);
    // Both inputs are read before either output is written: the outputs may be the input cells.
    float wetL, wetR;
    // The decimator folds this sample's clipped values back into one wet value per channel.
    resampler.downsample(oversampled, wetL, wetR);
    *outL = inL * s.dry + wetL * s.wet;
    *outR = inR * s.dry + wetR * s.wet;
}

void Saturator7::processSample(float* outL, float* outR, float inL, float inR) {
    processOne(settingsInUse(), outL, outR, inL, inR);
}

void Saturator7::processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) {
    const Settings s = settingsInUse();
    constexpr unsigned kValues = StereoResampleFilter16X::kValues;
    // Example with n 20 and kBatch 8: three passes of 8, 8 and 4 samples. For the last pass, count
    // is min(8, 20 - 16), which is 4.
    for (unsigned start = 0; start < n; start += kBatch) {
        const unsigned count = std::min(kBatch, n - start);
        for (unsigned i = 0; i < count; ++i)
            resampler.upsample(s.drive * inL[start + i], s.drive * inR[start + i], oversampled + kValues * i);
        // Only count * kValues values are clipped, so a short last batch leaves the rest of the
        // buffer untouched.
        softClipBlock(oversampled, static_cast<int>(kValues * count), s.knee);
        for (unsigned i = 0; i < count; ++i) {
            // Read before written: the outputs may be the input cells.
            const float l = inL[start + i], r = inR[start + i];
            float wetL, wetR;
            // Each slice is decimated in the same sample order as it was upsampled, which keeps
            // the decimator's filter state in sequence.
            resampler.downsample(oversampled + kValues * i, wetL, wetR);
            outL[start + i] = l * s.dry + wetL * s.wet;
            outR[start + i] = r * s.dry + wetR * s.wet;
        }
    }
}

void Saturator7::reset() {
    updateParameters();
    resampler.reset();
    std::fill(std::begin(oversampled), std::end(oversampled), 0.0f);
}

// Script argument 1 is position 0. Positions outside 0 to 3 get nullptr.
float* Saturator7::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &drive;
        case 1:
            return &knee;
        case 2:
            return &dry;
        case 3:
            return &wet;
        default:
            return nullptr;
    }
}

int32_t Saturator7::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
