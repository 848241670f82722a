#pragma once

#include "core/events/ActionImplementer.h"
#include "core/widget/RetainReleaseObject.h"
#include "dsp/blocks/DynamicFilter.h"
#include "instrument/EnvelopeFollower.h"
#include "instrument/InstrumentActionIds.h"

#include <cstdint>

namespace TESK {

class SampleDataHolder;
class SampledInstrument;

// One note of one zone: resamples the zone's recording at the rate its key asks for, runs it through the
// zone's band filter (or, with "Bypass BDF", a plain velocity gain), shapes it with its envelope and adds
// it into the output. Voices of a monophonic group hand over
// to each other: the old voice releases and glides towards the new note, the new one attacks with the
// group's own attack and glides in from the old pitch.
//
// Zone settings may hold any float (files and pastes store them as given): the voice plays every amount
// inside its editor range, NaN as the setting's default, and never adds more than kOutputLimit per sample.
//
// Audio thread (the instrument's caller); no allocation. Reference counts of the zone and the partner
// voice take lock 8. The instrument creates the voices, keeps them in its pool and listens to them.
class SampleVoice : public RetainReleaseObject, public ActionImplementer {
public:
    // Hand-over modes.
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeLegatoSuccessor = 1;
    static constexpr int32_t kModeSuccessorHandled = 2;
    static constexpr int32_t kModeReplaced = 4;
    static constexpr int32_t kModeReplacedHandled = 5;
    // States.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kSounding = 1; // key held
    static constexpr int32_t kReleased = 2;
    // The most one voice adds to a sample, either sign: 100 dB over full scale, beyond any useful zone, yet
    // far from the float range even summed over the largest pool.
    static constexpr float kOutputLimit = 1.0e5f;

    explicit SampleVoice(SampledInstrument* instrument);
    ~SampleVoice() override;

    // Starts a note of the zone (retained) at the key and velocity (0 .. 127), for output at outputRate
    // frames per second. A null zone only resets the per-note values; the voice then finishes at its next
    // render. The hand-over mode and partner stay as they are.
    void start(SampleDataHolder* zone, int32_t key, int32_t velocity, int32_t outputRate);
    // Adds `frames` frames of this voice into the buffers.
    void render(float* left, float* right, int32_t frames);

    // A note-off: the envelope leaves its held phase with its own release.
    void noteOff();
    // Released by a new note or stolen: the release is cut to `time` seconds (never lengthened).
    void releaseWithin(float time);
    // This sounding voice is replaced by newVoice of its monophonic group (the note's velocity).
    void yieldTo(SampleVoice* newVoice, int32_t noteVelocity);
    // This voice takes over from `previous` in its monophonic group.
    void handOver(SampleVoice* previous, int32_t noteVelocity);
    // Lets go of the partner (retained) without anything else; the instrument breaks hand-over pairs so
    // before releasing its voices.
    void dropPartner();

    bool isIdle() const { return state == kIdle; }

    float tuneCurrent = 1.0f; // tuning factor in use, smoothed towards tuneTarget
    float smoothing = 0.0f;   // one-pole coefficient for tuning and gain, per sample
    int32_t channel = 0;      // extended channel: channel + 16 x port
    float tuneTarget = 1.0f;  // tuning factor of the note, set by the instrument after start
    SampleDataHolder* zone = nullptr;
    int32_t key = 0;
    int32_t velocity = 0;
    int32_t outputRate = 44100;
    int32_t glidePosition = 0; // samples of the glide done
    float glideTarget = 0.0f;  // semitones at the glide's end
    float glideStart = 0.0f;   // semitones at its start
    int32_t glideLength = 0;   // samples; 0 = no glide
    bool fresh = true;         // the next render is the first after start
    int32_t state = kIdle;
    EnvelopeFollower envelope;
    double position = 0.0;  // frames into the zone's data; past the loop end it stays past it (see render)
    double increment = 0.0; // frames per output sample at the note's pitch
    float voiceGain = 1.0f;
    float voiceTime = 0.0f; // seconds since start, advanced per render call
    DynamicFilter filter;
    float crossfadeDb = 0.0f;
    SampledInstrument* instrument;
    SampleVoice* partner = nullptr; // retained
    int32_t legatoDepth = 0;
    int32_t mode = kModeNone;
    int32_t handOverVelocity = 0;

private:
    // The filter's settings for the current envelope level (step of render); fixedRule keeps the filter at
    // "Pitch" x 440 for a zone with fixed tuning.
    void updateFilterSettings(float level, bool fixedRule);
    // Clears the filter's memories and installs its settings at once.
    void resetFilter();
    // The monophonic part of render; false while a successor waits for its release delay.
    bool handleHandOver();
    void setPartner(SampleVoice* voice);
    // Idle: lets go of zone and partner and tells the listeners.
    void finish();
};

} // namespace TESK
