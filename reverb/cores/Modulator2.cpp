#include "reverb/cores/Modulator2.h"

#include "dsp/blocks/GlobalRandom.h"
#include "reverb/cores/CubicRingRead.h"

#include <cmath>

namespace TESK {

Modulator2::Modulator2() {
    oscillator1.restart();
    oscillator2.restart();
    line.sampleRate = sampleRate;
    update();
}

void Modulator2::setSampleRate(float rate) {
    if (!(rate > 0.0f)) return;
    sampleRate = rate;
    line.sampleRate = rate;
    line.resize();
    update();
}

void Modulator2::update() {
    increment1 = rate1 / sampleRate;
    increment2 = rate2 / sampleRate;
    // Depths that are not finite size nothing (resize takes them as 0); the read is held inside the ring.
    line.delayTime = 6.0f / sampleRate + depth1 + depth2 + delayNoiseDepth;
    line.resize();
}

float Modulator2::nextNoise(int32_t kind, float n) {
    switch (kind) {
        case 0:
            return 2.0f * static_cast<float>(drawRandom()) / 32767.0f - 1.0f;
        case 1: {
            const float u = static_cast<float>(drawRandom()) / 32767.0f;
            const float v = static_cast<float>(drawRandom()) / 32767.0f;
            return n * u + (2.0f * v - 1.0f);
        }
        case 2: {
            const float r = static_cast<float>(drawRandom()) / 32767.0f;
            if (n >= 0.95f) return n - 0.05f * r;
            if (n <= -0.95f) return n + 0.05f * r;
            return n + 0.1f * r - 0.05f;
        }
        default:
            return n;
    }
}

float Modulator2::modulatedDelay(float& x) {
    // The oscillators are stepped once per block, so each step covers a block's worth of phase.
    const auto block = static_cast<float>(blockLength);
    float d = oscillator1.advanceRamp(increment1 * block, blockLength) * depth1;
    d += oscillator2.advanceRamp(increment2 * block, blockLength) * depth2;
    if (delayNoiseDepth > 0.0f) {
        delayNoise = nextNoise(delayNoiseKind, delayNoise);
        d += delayNoise * delayNoiseDepth;
    }
    if (amplitudeNoiseDepth > 0.0f) {
        amplitudeNoise = nextNoise(amplitudeNoiseKind, amplitudeNoise);
        x += amplitudeNoise * amplitudeNoiseDepth * x;
    }
    return d;
}

double Modulator2::writeAndFindRead(float x, float d, double shortest, double unread) {
    const uint32_t w = line.writeIndex;
    line.buffer[w & line.mask] = x;
    ++line.writeIndex;
    ++line.readIndex;
    double delay = static_cast<double>(d) * static_cast<double>(line.sampleRate);
    if (!(delay >= shortest)) delay = shortest;
    const double longest = static_cast<double>(line.size) - unread;
    if (delay > longest) delay = longest;
    return static_cast<double>(line.size) + static_cast<double>(w & line.mask) - delay;
}

float Modulator2::processLinear(float x) {
    const float d = modulatedDelay(x);
    // The linear read looks one sample beyond the integer position.
    const double p = writeAndFindRead(x, d, kMinimumLinearDelay, 2.0);
    const auto i = static_cast<uint32_t>(p);
    const double t = p - static_cast<double>(i);
    const double y0 = line.buffer[i & line.mask];
    const double y1 = line.buffer[(i + 1) & line.mask];
    return static_cast<float>(y0 + t * (y1 - y0));
}

float Modulator2::process(float x) {
    const float d = modulatedDelay(x);
    // The cubic reads one sample beyond the integer position and two before it, so the longest usable
    // delay leaves three slots of the ring unread.
    const double p = writeAndFindRead(x, d, kMinimumDelay, 3.0);
    return cubicRingRead(line.buffer.get(), line.mask, p);
}

} // namespace TESK
