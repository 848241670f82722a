/*
 * Runs one interpolated allpass per channel, with a gain and a delay shared by both channels. Each
 * processSample clamps the gain and turns the delay in seconds into samples at the left line's
 * rate. allpassStep then reads each ring behind its previous write, writes the new loop value and
 * advances the indices. The constructors size both rings once, and reset silences them.
 */
#include "dsp/effects/diffusion/AllpassEffect1.h"

#include "dsp/effects/diffusion/DiffusionSupport.h"
#include "dsp/effects/diffusion/RandomPhaseStages.h"

namespace TESK {

namespace {

// The shortest delay keeps the newest interpolation point on the previous write.
constexpr float kShortestDelay = 1.0000009536743164f;

// One channel: the cubic read D behind the previous write (its middle coefficient in double), then the
// allpass recurrence.
float allpassStep(Allpass& stage, float in, float g, float delay) {
    EfficientDelayLine& line = stage.line;
    float* ring = line.buffer.get();
    const uint32_t mask = line.mask;
    const uint32_t w = line.writeIndex;
    // Adding the ring size keeps p positive before truncation, and the masks wrap the four reads.
    // Example: previous write slot 4, delay 441.5 and size 16384 give p 15946.5, i 15946, f 0.5.
    const float p = static_cast<float>((w - 1u) & mask) - delay + static_cast<float>(line.size);
    const uint32_t i = static_cast<uint32_t>(p);
    const float f = p - static_cast<float>(i);
    const float a = ring[(i - 1u) & mask];
    const float b = ring[i & mask];
    const float c = ring[(i + 1u) & mask];
    const float d = ring[(i + 2u) & mask];
    // middle is c2 + f c3 of the same Hermite polynomial as hermiteRead, summed in double and
    // narrowed once.
    const double middle = 2.0 * c + a - 2.5 * b - 0.5 * d + f * (1.5f * (b - c) + (d - a) * 0.5f);
    const float y = b + f * ((c - a) * 0.5f + f * static_cast<float>(middle));

    // A non-finite loop value is stored as 0, so it cannot circulate in the ring.
    const float v = diffusion::finiteOrZero(in - g * y);
    ring[w & mask] = v;
    ++line.writeIndex;
    ++line.readIndex;
    return g * v + y;
}

} // namespace

AllpassEffect1::AllpassEffect1() : EffectBase("AllpassEffect1") {
    for (Allpass* stage : {&allpassL, &allpassR}) {
        stage->line.modulationHeadroom = kRingHeadroom;
        stage->line.resize();
    }
}

// Delegation allocates the rings before the arguments are stored.
AllpassEffect1::AllpassEffect1(float gain, float delay) : AllpassEffect1() {
    allpassGain = gain;
    allpassDelay = delay;
}

void AllpassEffect1::processSample(float* outL, float* outR, float inL, float inR) {
    const float g = diffusion::clampFeedback(allpassGain);
    allpassL.gain = g;
    allpassR.gain = g;
    // Both lines share rate and ring size.
    const float delay = diffusion::clampDelay(allpassL.line.sampleRate * allpassDelay, kShortestDelay,
                                              static_cast<float>(allpassL.line.size) - 2.0f);
    *outL = allpassStep(allpassL, inL, g, delay);
    *outR = allpassStep(allpassR, inR, g, delay);
}

void AllpassEffect1::updateParameters() {}

void AllpassEffect1::reset() {
    for (Allpass* stage : {&allpassL, &allpassR}) {
        stage->line.clear();
        diffusion::clearDamperMemories(*stage);
    }
}

float* AllpassEffect1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &allpassGain;
        case 1:
            return &allpassDelay;
        default:
            return nullptr;
    }
}

int32_t AllpassEffect1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
