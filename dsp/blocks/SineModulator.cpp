#include "dsp/blocks/SineModulator.h"

#include <cmath>

namespace TESK {

namespace {

constexpr double kTwoPi = 6.283185307179586;

} // namespace

SineModulator::SineModulator() {
    line.modulationHeadroom = 2.0f / 44100.0f;
    line.resize();
}

void SineModulator::update() {
    const float h = 0.5f * depth;
    const float period = 1.0f / sampleRate;
    const float s0 = std::sin(phase) + 1.0f;
    currentDelay = 2.0f * period + s0 * h;

    float next = static_cast<float>(static_cast<double>(phase) +
                                    static_cast<double>(rate) * kTwoPi * static_cast<double>(64.0f * period));
    // A NaN rate, depth or sample rate must not keep the LFO NaN for good.
    if (!std::isfinite(next)) next = 0.0f;
    phase = next;
    delayIncrement = (std::sin(next) + 1.0f - s0) * h * 0.015625f;
    // Back into [-pi/2, pi/2] with the same sine. Also for negative rates, whose phase would otherwise grow
    // so large that the steps vanish in its rounding and the LFO stops.
    if (std::fabs(static_cast<double>(next)) > kTwoPi) phase = std::asin(std::sin(next));

    if (depth == line.modulationHeadroom && line.margin == 6) return;
    line.margin = 6;
    line.modulationHeadroom = depth;
    line.resize();
}

float SineModulator::processSample(float x) {
    if (stepCounter <= 0) {
        update();
        stepCounter = 64;
    }
    --stepCounter;

    const float d = currentDelay;
    const uint32_t w = line.writeIndex;
    float* ring = line.buffer.get();
    const uint32_t mask = line.mask;
    ring[w & mask] = x;
    ++line.writeIndex;
    ++line.readIndex;

    // Never less than a tiny fraction of a sample and never more than the ring, so the position below stays
    // a small positive number whatever depth or rate produced d.
    const float ringSize = static_cast<float>(line.size);
    float delay = d * line.sampleRate;
    if (!(delay >= 1.0e-7f)) delay = 1.0e-7f;
    if (delay > ringSize) delay = ringSize;

    const float p = static_cast<float>(w & mask) - delay + ringSize;
    const uint32_t i = static_cast<uint32_t>(p);
    const float f = p - static_cast<float>(i);
    const float a = ring[i & mask];
    const float y = a + f * (ring[(i + 1) & mask] - a);
    currentDelay += delayIncrement;
    return y;
}

} // namespace TESK
