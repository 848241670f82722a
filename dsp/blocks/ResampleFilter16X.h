#pragma once

namespace TESK {

// Sixteenfold oversampling for nonlinear stages, so that the harmonics a clipper makes above the base-rate
// Nyquist frequency are filtered before they fold back. Every 2x stage is the same recursive half-band
// low-pass H(z) = A (1 + z^-1)^2 / (1 + C z^-2), A = 67/117, C = 17/117, in polyphase form: interpolation
// computes both output phases of the zero-stuffed input, decimation the phase it keeps (and the other
// one, which nothing reads). Four 2x stages make 16x; the chain passes a constant with gain 1 both ways and
// delays by about 1.4 base-rate samples up and down together.
//
// An owner holds one ResampleFilter16X per direction and channel (half of the stages of each object then
// stay idle). Audio thread; no allocation, no table, a few multiplications per stage and sample. A NaN,
// an infinity or a value beyond 1e30 reaching a direction clears that direction's stages and gives
// silence for the sample, so it cannot stay in the recursion. A stereo owner uses StereoResampleFilter16X:
// the same arithmetic, both channels at once.

// Inputs up to this size cannot overflow the stages (their gain is a few units at most); NaN, infinity and
// anything larger would stay in the recursion.
constexpr float kLargestResampleInput = 1.0e30f;

constexpr float kHalfBandA = 0.5726496f;
constexpr float kHalfBandTwoA = 1.1452992f;
constexpr float kHalfBandC = 0.14529915f;
constexpr float kHalfBandD = 0.2863248f; // A / 2

// The 2x stages' arithmetic, for one channel (T float) or several side by side (T a vector of floats, each
// lane doing exactly the one-channel operations). Up: state = previous input, previous output of each phase;
// one input to two outputs in time order. Down: state = the previous pair, previous output of each phase;
// two consecutive inputs (x0 earlier) to one output.
template <class T> void halfBandUp(T* state, T u, T* out) {
    const T p = kHalfBandA * (state[0] + u) - kHalfBandC * state[1];
    const T q = kHalfBandTwoA * u - kHalfBandC * state[2];
    state[0] = u;
    state[1] = p;
    state[2] = q;
    out[0] = p;
    out[1] = q;
}
template <class T> T halfBandDown(T* state, T x0, T x1) {
    const T y = kHalfBandD * (state[0] + 2.0f * state[1] + x0) - kHalfBandC * state[2];
    const T z = kHalfBandD * (state[1] + 2.0f * x0 + x1) - kHalfBandC * state[3];
    state[0] = x0;
    state[1] = x1;
    state[2] = y;
    state[3] = z;
    return y;
}

class ResampleFilter2X {
public:
    virtual ~ResampleFilter2X() = default;

    // One input sample to two output samples at twice the rate, in time order.
    void upsample(float u, float* out) { halfBandUp(state, u, out); }
    // Two consecutive samples (x0 earlier) to one at half the rate.
    float downsample(float x0, float x1) { return halfBandDown(state, x0, x1); }
    void reset() { state[0] = state[1] = state[2] = state[3] = 0.0f; }

    // Up: previous input, previous output of each phase. Down: the previous pair, previous output of each
    // phase.
    float state[4] = {};
};

class ResampleFilter4X {
public:
    virtual ~ResampleFilter4X() = default;

    // One sample to four, through up1 then up2.
    void upsample(float x, float* out) {
        float twice[2];
        up1.upsample(x, twice);
        up2.upsample(twice[0], out);
        up2.upsample(twice[1], out + 2);
    }
    // Four consecutive samples to one, through down1 then down2.
    float downsample(const float* in) {
        const float a = down1.downsample(in[0], in[1]);
        const float b = down1.downsample(in[2], in[3]);
        return down2.downsample(a, b);
    }
    void reset() {
        up1.reset();
        up2.reset();
        down1.reset();
        down2.reset();
    }

    ResampleFilter2X up1, up2;     // the up cascade
    ResampleFilter2X down1, down2; // the down cascade
};

class ResampleFilter16X {
public:
    virtual ~ResampleFilter16X() = default;

    // The 16 samples that stand for x at sixteen times the rate, in time order (up cascades of first and
    // second).
    void upsample(float x, float* out);
    // 16 consecutive samples at sixteen times the rate, in time order, to one at the base rate (down
    // cascades of third and fourth).
    float downsample(const float* in);
    // Zeroes every stage.
    void reset();

    ResampleFilter4X first, second, third, fourth;
};

} // namespace TESK
