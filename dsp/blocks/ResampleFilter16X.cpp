#include "dsp/blocks/ResampleFilter16X.h"

#include <cmath>

namespace TESK {

namespace {

// Inputs up to this size cannot overflow the stages (their gain is a few units at most); NaN, infinity and
// anything larger would stay in the recursion.
constexpr float kLargestInput = 1.0e30f;

bool usableBlock(const float* in) {
    // An independent test per sample (not a running sum), so the check does not lengthen the dependency
    // chain of the recursion.
    bool usable = true;
    for (int k = 0; k < 16; ++k) usable &= std::fabs(in[k]) <= kLargestInput;
    return usable;
}

// Lane 0 the left channel, lane 1 the right; the other two idle. Each lane does exactly the scalar stage's
// operations in the scalar order (no contraction), so the results are the scalar ones.
using Lanes = float __attribute__((vector_size(16)));

Lanes pair(float left, float right) {
    return Lanes{left, right, 0.0f, 0.0f};
}

// One 2x stage of each channel, its first `count` state values held in lanes while the cascade runs and
// written back at the end.
template <int count> struct StagePair {
    StagePair(ResampleFilter2X& l, ResampleFilter2X& r) : left(l), right(r) {
        for (int k = 0; k < count; ++k) state[k] = pair(l.state[k], r.state[k]);
    }
    ~StagePair() {
        for (int k = 0; k < count; ++k) {
            left.state[k] = state[k][0];
            right.state[k] = state[k][1];
        }
    }
    StagePair(const StagePair&) = delete;
    StagePair& operator=(const StagePair&) = delete;
    void upsample(Lanes u, Lanes* out) { halfBandUp(state, u, out); }
    Lanes downsample(Lanes x0, Lanes x1) { return halfBandDown(state, x0, x1); }

    ResampleFilter2X &left, &right;
    Lanes state[count];
};
using UpPair = StagePair<3>;
using DownPair = StagePair<4>;

} // namespace

void upsampleStereo(ResampleFilter16X& left, ResampleFilter16X& right, float xL, float xR, float* outL,
                    float* outR) {
    if (!(std::fabs(xL) <= kLargestInput) || !(std::fabs(xR) <= kLargestInput)) {
        left.upsample(xL, outL);
        right.upsample(xR, outR);
        return;
    }
    UpPair first1(left.first.up1, right.first.up1), first2(left.first.up2, right.first.up2);
    UpPair second1(left.second.up1, right.second.up1), second2(left.second.up2, right.second.up2);
    Lanes twice[2], quad[4], out[16];
    first1.upsample(pair(xL, xR), twice);
    first2.upsample(twice[0], quad);
    first2.upsample(twice[1], quad + 2);
    for (int k = 0; k < 4; ++k) {
        second1.upsample(quad[k], twice);
        second2.upsample(twice[0], out + 4 * k);
        second2.upsample(twice[1], out + 4 * k + 2);
    }
    for (int k = 0; k < 16; ++k) {
        outL[k] = out[k][0];
        outR[k] = out[k][1];
    }
}

void downsampleStereo(ResampleFilter16X& left, ResampleFilter16X& right, const float* inL, const float* inR,
                      float& yL, float& yR) {
    if (!usableBlock(inL) || !usableBlock(inR)) {
        yL = left.downsample(inL);
        yR = right.downsample(inR);
        return;
    }
    DownPair third1(left.third.down1, right.third.down1), third2(left.third.down2, right.third.down2);
    DownPair fourth1(left.fourth.down1, right.fourth.down1), fourth2(left.fourth.down2, right.fourth.down2);
    Lanes quad[4];
    for (int k = 0; k < 4; ++k) {
        const float* l = inL + 4 * k;
        const float* r = inR + 4 * k;
        const Lanes a = third1.downsample(pair(l[0], r[0]), pair(l[1], r[1]));
        const Lanes b = third1.downsample(pair(l[2], r[2]), pair(l[3], r[3]));
        quad[k] = third2.downsample(a, b);
    }
    const Lanes a = fourth1.downsample(quad[0], quad[1]);
    const Lanes b = fourth1.downsample(quad[2], quad[3]);
    const Lanes y = fourth2.downsample(a, b);
    yL = y[0];
    yR = y[1];
}

void ResampleFilter16X::upsample(float x, float* out) {
    if (!(std::fabs(x) <= kLargestInput)) {
        first.reset();
        second.reset();
        for (int k = 0; k < 16; ++k) out[k] = 0.0f;
        return;
    }
    float quad[4];
    first.upsample(x, quad);
    for (int k = 0; k < 4; ++k) second.upsample(quad[k], out + 4 * k);
}

float ResampleFilter16X::downsample(const float* in) {
    if (!usableBlock(in)) {
        third.reset();
        fourth.reset();
        return 0.0f;
    }
    float quad[4];
    for (int k = 0; k < 4; ++k) quad[k] = third.downsample(in + 4 * k);
    return fourth.downsample(quad);
}

void ResampleFilter16X::reset() {
    first.reset();
    second.reset();
    third.reset();
    fourth.reset();
}

} // namespace TESK
