#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/effects/EffectBase.h"

#include <array>
#include <cstdint>

namespace TESK {

// Stereo phaser whose notches seem to rise (or fall) without end. Up to eight allpass stages per channel
// run in parallel, each fed by the input plus its own last output times feedback. The stages sit evenly
// spread over one cycle of a shared sweep position q; at u = 2q - 1 a stage's delay is the period of the
// note centreNote + u * noteRange and its weight (1 - |u|) * 2 / N, so stages fade in at the bottom of the
// range and out at the top while the sweep wraps around. The weighted sum is balanced against the input
// with equal power: dry sin((2 - mix) pi / 4), wet sin(mix pi / 4).
//
// Script line "BarberPolePhaser1" with 8 arguments, in this order: rate, centreNote (MIDI note),
// noteRange (semitones either side), feedback, stereoOffset (half stage spacings), stageCountSetting,
// positionMode, mix (0 dry .. 1 equal .. 2 wet). BarberPolePhaser1(rate, centreNote, noteRange, feedback,
// stereoOffset, stageCountSetting, positionMode, mix) builds it with those values.
//
// Every 64 samples (and at once on the first sample after construction or reset) the stage targets and
// gains are refreshed and then glide there over 64 samples; the first refresh jumps. The sweep moves
// 24 * rate semitones per second through the range (rate < 0 falls); with positionMode not 0 the position
// is rate itself, so a script can scan the sweep by hand. Transparent once mix is 0 and the wet gain has
// reached 0.
//
// Expression values: stageCountSetting is used within [1, 8], a fractional count rounds the number of
// stages up (NaN keeps the last count). Notes are used within [kLowestNote, kHighestNote]; the rings are
// sized for the lowest note when the sample rate is set, so nothing allocates while processing, whatever
// the note settings. Feedback is used within [-1, 1] (NaN counts as 0); a non-finite mix, rate or stereo
// offset keeps the previous gains, position or offset 0. Nothing non-finite stays in the stage memories.
//
// Audio thread for processing: per active stage and channel one Hermite read and one allpass step per
// sample; the fast power approximation and two sinf once per 64 samples. No allocation, no lock after
// setSampleRate, which sizes the sixteen rings (8192 floats each at 44.1 kHz).
class BarberPolePhaser1 : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 8;
    static constexpr int kStages = 8;
    // The note range the stages can sweep: MIDI note 0 (8.18 Hz, a period of 0.122 s) up to far above any
    // audible frequency. The lowest note sizes the rings.
    static constexpr float kLowestNote = 0.0f;
    static constexpr float kHighestNote = 200.0f;

    BarberPolePhaser1();
    BarberPolePhaser1(float rate, float centreNote, float noteRange, float feedback, float stereoOffset,
                      float stageCountSetting, float positionMode, float mix);

    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Brings the stages' indices back near their start; the sound does not change.
    void updateParameters() override;
    // Silences the stages and their memories; the next sample refreshes and jumps to its targets.
    void reset() override;
    bool isTransparent() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // The period in seconds of a MIDI note, through the fast power approximation; the note is held within
    // [kLowestNote, kHighestNote] (NaN reads as the lowest).
    static float notePeriod(float note);

    float rate = 0.2f;              // script argument 1
    float feedback = 0.0f;          // script argument 4
    float centreNote = 36.0f;       // MIDI note; script argument 2
    float noteRange = 24.0f;        // semitones either side of the centre; script argument 3
    float stereoOffset = 0.0f;      // half stage spacings; script argument 5
    float stageCountSetting = 8.0f; // script argument 6
    float mix = 1.0f;               // 0 .. 2; script argument 8
    float positionMode = 0.0f;      // script argument 7
    float stageCount = 8.0f;        // stages in use: stageCountSetting as used at the last refresh
    double position = 0.0;          // sweep position within [0, 1)
    std::array<Allpass, kStages> allpassL;
    std::array<Allpass, kStages> allpassR;
    std::array<float, kStages> stateL{}, stateR{};           // each stage's last output
    std::array<float, kStages> delayL{}, delayR{};           // seconds
    std::array<float, kStages> delayStepL{}, delayStepR{};   // per sample
    std::array<float, kStages> weightL{}, weightR{};         // current weights
    std::array<float, kStages> weightStepL{}, weightStepR{}; // per sample
    float dryGain = 0.0f;
    float wetGain = 0.0f;
    float dryStep = 0.0f;
    float wetStep = 0.0f;
    bool firstRun = true;

private:
    void refresh() override;
};

} // namespace TESK
