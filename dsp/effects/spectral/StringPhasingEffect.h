#pragma once

#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/blocks/ParameterWatch.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// Makes a signal ring like a set of sympathetic strings. A one-pole low-pass splits each channel; the part
// above the cutoff passes unchanged, the part below drives a bank of four feedback combs ("strings") per
// channel whose delays are spread `spacing` apart with a seeded random jitter and whose feedback gains make
// each string fall by 60 dB in `decay` seconds; the bank's output, signs alternating +, -, +, - and scaled
// by 1 / sqrt of the strings' echo energy, replaces the low part. The combs run in blocks of 64 samples, so
// each string's loop is its delay plus 64 samples and the strings answer 63 samples late.
//
// Script line "StringPhasingEffect" with 6 arguments, in this order: decay (s), baseDelay (s), spacing (s),
// stereoSpread (0: the right strings take the left ones' jitter, 1: their own), cutoff (Hz), seed.
// The strings are laid out anew only when decay or seed changes (or the rate); baseDelay, spacing and
// stereoSpread take effect with the next such change. The split follows cutoff at once.
//
// Loops stay damped whatever the settings: a string shorter than one block (delay below 64 samples, spacing
// 0 included) gets the gain of a 64-sample loop, delays below 0 count as 0 and above 1 s as 1 s, and no gain
// reaches 0.9999. A decay below 1 ms silences the strings while the high part still passes. NaN settings
// fall back to their defaults; a non-finite low part never stays in the split's memory.
//
// Audio thread for processing; no allocation, no lock. The eight string lines are sized for the longest
// delay when the rate is set (construction included), so a new layout on the audio thread only moves their
// read positions. Per sample one one-pole step and one output sum per channel; per 64 samples and channel
// four comb blocks of 64 samples.
class StringPhasingEffect : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 6;
    static constexpr int kStrings = 4;
    static constexpr int kBlock = 64;

    // One channel's strings, processed a block at a time.
    struct StringBank {
        StringBank();
        // Inputs, outputs and lines to 0; layout, gains and block position stay.
        void clear();
        // One input sample in, one output sample out.
        float step(float value);

        float input[kBlock] = {};             // ring of the last 64 inputs
        float output[kBlock * kStrings] = {}; // this block's output: sample j of string k at 4 j + k
        uint32_t blockPosition = kBlock;      // position in the output block; 64: a block is due
        uint32_t inputCount = 0;              // write counter of input
        float offset = 1.0e-18f;              // anti-denormal offset, sign flipped after every block
        EfficientDelayLine lines[kStrings];   // the strings; delay = modulationHeadroom, ring for 1 s
        float gains[kStrings] = {};           // feedback gain of each string
        float outputScale = 1.0f;             // 1 / sqrt(echo energy of the strings)
    };

    StringPhasingEffect();

    // Resizes the lines, retunes the split, lays the strings out anew and clears both banks.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Refreshes at the start of the block only, and only until more than 64 samples have gone through
    // blocks since the last reset (nothing in the engine calls it).
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Lays the strings out from decay, seed, baseDelay, spacing and stereoSpread.
    void updateParameters() override;
    // Clears both banks unless nothing was processed since construction or the last reset.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    float decay = 0.3f;         // seconds to fall by 60 dB; script argument 1
    float baseDelay = 0.0f;     // seconds added to every string; script argument 2
    float spacing = 0.005f;     // seconds between the strings; script argument 3
    float seed = 0.0f;          // selects the jitter; script argument 6
    float stereoSpread = 1.0f;  // script argument 4
    float cutoff = 5000.0f;     // Hz, split frequency; script argument 5
    float feedbackScale = 1.0f; // factor on every string gain; not bound
    bool firstRun = true;       // nothing processed since construction or the last reset
    StringBank bankL, bankR;
    ParameterWatch decayWatch;  // decay, seed, feedbackScale
    ParameterWatch cutoffWatch; // cutoff
    OnePoleFilter split;        // memories[1] left, memories[2] right

private:
    void refresh() override;
    void retuneSplit();
    void processFrame(float& outL, float& outR, float inL, float inR);
};

} // namespace TESK
