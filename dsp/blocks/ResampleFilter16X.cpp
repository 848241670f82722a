#include "dsp/blocks/ResampleFilter16X.h"

#include <cmath>

namespace TESK {

namespace {

bool usableBlock(const float* in) {
    // An independent test per sample (not a running sum), so the check does not lengthen the dependency
    // chain of the recursion.
    bool usable = true;
    for (int k = 0; k < 16; ++k) usable &= std::fabs(in[k]) <= kLargestResampleInput;
    return usable;
}

} // namespace

void ResampleFilter16X::upsample(float x, float* out) {
    if (!(std::fabs(x) <= kLargestResampleInput)) {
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
