#pragma once

namespace TESK {

// Sixteenfold oversampling of a stereo pair: the same stages, samples and states, bit for bit, as one
// ResampleFilter16X per channel (its up cascade for upsample, its down cascade for downsample), with both
// channels and both polyphase outputs of a stage in the four lanes of one vector register. Each stage
// keeps its state in lane form between calls, so nothing is gathered or scattered per sample.
//
// The sixteenfold stream is stereo interleaved in time order: left, right, left, right, ... (32 values per
// base-rate sample). A channel whose input is not usable (NaN, infinity, beyond 1e30) has its stages of
// that direction cleared and gives silence for that sample, as the one-channel object does; the other
// channel goes on undisturbed.
//
// Audio thread; no allocation, no table. Per sample about 105 vector operations up and 120 down.
class StereoResampleFilter16X {
public:
    static constexpr int kFactor = 16;
    static constexpr int kValues = 2 * kFactor; // interleaved values per base-rate sample

    StereoResampleFilter16X() { reset(); }

    // One stereo sample to kValues interleaved values at sixteen times the rate.
    void upsample(float left, float right, float* out);
    // kValues interleaved values at sixteen times the rate to one stereo sample.
    void downsample(const float* in, float& left, float& right);
    // Zeroes every stage of both directions.
    void reset();

    // Per 2x stage, lanes {left, right, left, right}. Up: the last input (in the first two lanes; the
    // others hold -0, which leaves a sum unchanged) and the last outputs of the two phases. Down: the last
    // pair of inputs and the last outputs of the two phases.
    alignas(16) float upInput[4][4];
    alignas(16) float upOutput[4][4];
    alignas(16) float downInput[4][4];
    alignas(16) float downOutput[4][4];

private:
    // The cascades proper, for inputs known to be usable.
    void upsampleUsable(float left, float right, float* out);
    void downsampleUsable(const float* in, float& left, float& right);
};

} // namespace TESK
