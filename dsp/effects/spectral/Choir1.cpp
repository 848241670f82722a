/*
 * Writes each input sample into a pair of shared delay lines, then sums up to sixteen
 * pitch-shifting voices that were handed pointers to those lines. The constructor sizes the lines
 * and seeds each voice's diffuser, ratio and grain time. processSample copies the current
 * arguments into each running voice every sample before running it, so script changes reach the
 * voices at once. The input goes into the lines before any voice runs, so every voice sees the
 * same newest sample.
 */
#include "dsp/effects/spectral/Choir1.h"

#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

constexpr float kLineHeadroom = 2.0f; // seconds

// Both indices advance even when the line has no buffer, so the read index keeps its distance
// behind the write index.
void writeSample(EfficientDelayLine& line, float x) {
    if (line.buffer) line.buffer[line.writeIndex & line.mask] = x;
    ++line.writeIndex;
    ++line.readIndex;
}

} // namespace

// Voice 0 gets -1, voice 1 gets +0.9375 and voice 15 gets +0.0625.
double Choir1::voiceWeight(int voice) {
    return (16 - voice) * 0.0625 * (voice % 2 == 0 ? -1.0 : 1.0);
}

Choir1::Choir1() : EffectBase("Choir1") {
    for (EfficientDelayLine* line : {&lineL, &lineR}) {
        line->resize();
        line->modulationHeadroom = kLineHeadroom;
        // The line is resized again after the headroom is set, so that its size takes the headroom
        // into account.
        line->resize();
    }
    for (int i = 0; i < kVoices; ++i) {
        voices[i] = std::make_unique<PitchShifter1>(&lineL, &lineR);
        PitchShifter1& voice = *voices[i];
        voice.diffuserSeed = static_cast<float>(i + 1);
        voice.diffuser.dampingFrequency = diffuserDamping;
        voice.diffuser.mix = diffuserMix;
        voice.ratio = fastPow2(static_cast<float>(voiceWeight(i) * detune / 12.0));
        // Voice 0 gets 8 s and voice 15 gets 4.484375 s.
        voice.grainTime = 8.0f - 0.234375f * static_cast<float>(i);
        voice.windowShape = 0.0f;
    }
}

// The voices, their diffusers' rings and the lines go with the effect.
Choir1::~Choir1() = default;

void Choir1::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    if (rate > 0.0f && std::isfinite(rate)) {
        for (EfficientDelayLine* line : {&lineL, &lineR}) {
            line->sampleRate = rate;
            line->resize();
        }
    }
    for (auto& voice : voices) voice->setSampleRate(rate);
}

void Choir1::processSample(float* outL, float* outR, float inL, float inR) {
    writeSample(lineL, inL);
    writeSample(lineR, inR);
    float sumL = 0.0f, sumR = 0.0f;
    // The float count is compared with each index: 2.5 runs voices 0, 1 and 2, while 0 or less
    // runs none and gives silence.
    for (int i = 0; i < kVoices && static_cast<float>(i) < voiceCount; ++i) {
        PitchShifter1& voice = *voices[i];
        const double weight = voiceWeight(i);
        voice.diffuserSeed = static_cast<float>(i + 1);
        voice.diffuserSpread = diffuserSpread;
        voice.diffuser.dampingFrequency = diffuserDamping;
        voice.diffuser.mix = diffuserMix;

        const float side = static_cast<float>(stereoDelay * weight);
        // With voiceCount 4 and delaySpread 0.02 s, voice 2 lags 0.01 s. Inside the loop
        // voiceCount exceeds i, so this never divides by 0.
        const float lag = static_cast<float>(i) * delaySpread / voiceCount;
        // A negative side lags the left tap by a further |side|, and a positive one lags the right
        // tap. With stereoDelay 0.01 s, voice 0 (weight -1) gets an extra 0.01 s on the left only.
        if (side < 0.0f) {
            voice.tapOffsetL = lag - side;
            voice.tapOffsetR = lag;
        } else {
            voice.tapOffsetL = lag;
            voice.tapOffsetR = lag + side;
        }
        // Past an exponent of 127 the approximation gives meaningless bits.
        voice.ratio = fastPow2(std::min(static_cast<float>(weight * detune) * 0.083333336f, 127.0f));

        float l = 0.0f, r = 0.0f;
        voice.processSample(&l, &r, inL, inR);
        sumL += l;
        sumR += r;
    }
    *outL = sumL;
    *outR = sumR;
}

void Choir1::reset() {
    lineL.clear();
    lineR.clear();
    for (auto& voice : voices) voice->reset();
}

// Position 0 is script argument 1; any position outside 0 .. 6 yields nullptr.
float* Choir1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &voiceCount;
        case 1:
            return &detune;
        case 2:
            return &diffuserSpread;
        case 3:
            return &delaySpread;
        case 4:
            return &stereoDelay;
        case 5:
            return &diffuserMix;
        case 6:
            return &diffuserDamping;
        default:
            return nullptr;
    }
}

int32_t Choir1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
