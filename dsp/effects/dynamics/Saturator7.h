#pragma once

#include "dsp/blocks/StereoResampleFilter16X.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Soft-clipping saturation at sixteen times the sample rate: each channel's drive * in is interpolated to 16
// samples, each is clipped (softClip below a knee of 1, a hard limit to +-1 from 1 up), and the 16 are
// decimated back to one, which keeps most of the clipper's harmonics above the Nyquist frequency from
// folding back. out = in * dry + decimated * wet. The dry path is not delayed to match the filters (about
// 1.4 samples of group delay at low frequencies), so dry and wet comb slightly at high frequencies. The wet
// signal is bounded: the clipped values lie within +-1 and the decimator's gain stays below 1.3.
//
// Script line "Saturator7" with 4 arguments, in this order: drive, knee, dry, wet.
// Saturator7(drive, knee, dry, wet) builds it with those values in place. Never transparent: with wet 0 and
// dry 1 it outputs the input exactly.
//
// Expression values: a NaN field counts as its default; drive, dry and wet are held within +-1e6 and the
// knee within 0 .. 1e6. A non-finite input clears the resamplers of its channel (silence for that sample).
//
// Audio thread for processing; no allocation, no lock. Per sample about 230 vector operations in the
// resamplers (both channels and both phases of a stage in one register) and 32 tanh (none at a knee of 1 or
// more), vectorised (softClipBlock: softClip's curve to float rounding). The resamplers are the object's only
// state.
class Saturator7 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 4;
    static constexpr int kOversampling = 16;
    static constexpr unsigned kBatch = 8; // samples per pass of processBlock

    Saturator7();
    Saturator7(float drive, float knee, float dry, float wet);

    void processSample(float* outL, float* outR, float inL, float inR) override;
    // The same samples; the fields are read once for the block, and kBatch samples at a time go up, through
    // the clipper in one pass and down, which lets the processor overlap what one sample's chain serialises.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Clears the resamplers: the next outputs are those of a new effect.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    StereoResampleFilter16X resampler;
    // The current samples at sixteen times the rate, stereo interleaved, one after the other.
    float oversampled[kBatch * StereoResampleFilter16X::kValues] = {};
    float drive = 1.0f; // input gain before the clipper; script argument 1
    float knee = 0.0f;  // end of the linear part of the curve; 1 or more clips hard; script argument 2
    float dry = 0.0f;   // gain of the unprocessed input; script argument 3
    float wet = 1.0f;   // gain of the clipped signal; script argument 4

private:
    struct Settings {
        float drive, knee, dry, wet;
    };
    Settings settingsInUse() const;
    void processOne(const Settings& settings, float* outL, float* outR, float inL, float inR);
};

} // namespace TESK
