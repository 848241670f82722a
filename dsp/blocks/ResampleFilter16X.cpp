#include "dsp/blocks/ResampleFilter16X.h"

#include <cmath>

namespace TESK {

void ResampleFilter16X::upsample(float x, float* out) {
    float quad[4];
    first.upsample(x, quad);
    for (int k = 0; k < 4; ++k) second.upsample(quad[k], out + 4 * k);
    // A NaN or infinity anywhere in the up stages shows in the sum; it would stay in their recursion.
    float sum = 0.0f;
    for (int k = 0; k < 16; ++k) sum += out[k];
    if (!std::isfinite(sum)) {
        first.reset();
        second.reset();
        for (int k = 0; k < 16; ++k) out[k] = 0.0f;
    }
}

float ResampleFilter16X::downsample(const float* in) {
    // Checked on entry: a NaN in the second sample of a pair would only reach the output a sample later.
    float sum = 0.0f;
    for (int k = 0; k < 16; ++k) sum += in[k];
    if (!std::isfinite(sum)) {
        third.reset();
        fourth.reset();
        return 0.0f;
    }
    float quad[4];
    for (int k = 0; k < 4; ++k) quad[k] = third.downsample(in + 4 * k);
    const float y = fourth.downsample(quad);
    if (std::isfinite(y)) return y; // else the recursion overflowed
    third.reset();
    fourth.reset();
    return 0.0f;
}

void ResampleFilter16X::reset() {
    first.reset();
    second.reset();
    third.reset();
    fourth.reset();
}

} // namespace TESK
