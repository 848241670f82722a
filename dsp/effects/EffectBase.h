#pragma once

#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

// The base of every audio effect, reverbs included. An effect is an invisible container widget and a node
// of the parameter tree (so it is reference counted and released like every other object a script builds),
// and it processes stereo audio one sample at a time.
//
// How the engine drives an effect, which every effect must honour:
// - The script line constructs it (default constructor), calls setSampleRate with the instance's integer
//   rate, binds argument k of the line to argumentField(k) for k < argumentCount(), and appends it to the
//   current effect path. A rebuilt script's effects get setSampleRate, their bound fields, then reset.
// - Before each sample the engine writes the bound float fields (smoothed towards their expressions), never
//   during one. Values come from expressions: they may be NaN, infinite or absurd. An effect clamps where a
//   value sizes a buffer or sets a feedback gain, and never lets NaN stay in its filter or delay memories.
// - Per sample: isTransparent; while it answers true the sample passes untouched and the effect is not
//   called. The first sample it answers false again is preceded by reset. Otherwise processSample, in place
//   (the output pointers point at the cells the inputs came from).
// - reset when the host transport starts; setSampleRate when the host's rate changes.
// - In a block in which none of its bound fields moves, the engine asks isTransparent once and hands the
//   whole block to processUntilTransparent, which must leave exactly the samples and the state the
//   per-sample steps would.
// Nothing in the engine calls disableModulation, enableModulation, the fades or isSilent; processBlock serves
// the fades, effects that contain effects, and the engine's block step where it is the block form of
// processSample.
//
// Derived effects keep their derived values consistent with their plain float fields by themselves: by
// comparing with cached values in processSample, by refreshing every 64 samples counted in updateCounter, or
// in updateParameters.
//
// Threads: construction, destruction and the first setSampleRate on the GUI thread under the script lock;
// processing, reset and later setSampleRate calls on the audio thread. No lock of its own. processSample and
// everything below it allocate nothing, lock nothing and log nothing. Construction calls the C library's
// rand once (randomSeed), which advances the process's rand sequence.
class EffectBase : public ParameterDistributorContainer {
public:
    // Unused records kept for the effects' text lists; nothing fills them.
    struct TextEntry {
        TextHolder text;
    };

    explicit EffectBase(const char* name);
    ~EffectBase() override;

    // Widget operations: a frame update only asks for a redraw; activate and deactivate change `active` and
    // ask for one redraw when the state changed and the effect (and its parent, if any) is visible.
    void update(int32_t framesPerSecond, uint64_t timeMs) override;
    void activate() override;
    void deactivate() override;

    virtual void disableModulation();
    virtual void enableModulation();
    // Stores the rate truncated towards zero (44100.9 -> 44100). A NaN leaves the rate as it was; values
    // beyond the int range stop at its ends.
    virtual void setSampleRate(float rate);
    // One stereo sample; outL and outR may point at the cells inL and inR were read from. Identity here.
    virtual void processSample(float* outL, float* outR, float inL, float inR);
    // processSample over n samples; inputs may be the outputs.
    virtual void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n);
    // reset, then n samples crossfaded from the dry input to the processed signal.
    virtual void processBlockFadeIn(const float* inL, const float* inR, float* outL, float* outR, int n);
    // n samples crossfaded from the processed signal to the dry input.
    virtual void processBlockFadeOut(const float* inL, const float* inR, float* outL, float* outR, int n);
    virtual void updateParameters();
    virtual void reset();
    // True while the effect's output equals its input, so the engine may skip it.
    virtual bool isTransparent();
    // True while the effect's output is silence.
    virtual bool isSilent();
    // The per-sample steps over a block in place, for a block in which no bound field changes: processSample
    // on each sample, asking isTransparent after each one and stopping before the first sample for which it
    // answers true. Answers the samples processed. The caller asked isTransparent before the first sample.
    virtual int32_t processUntilTransparent(float* left, float* right, int32_t n);

    // The float field that argument `position` of the effect's script line is bound to, or null past the
    // effect's arguments. With argumentCount, this lets one generic routine register every effect's line.
    virtual float* argumentField(int32_t position);
    // The number of arguments the script line of the effect carries (0 for the base).
    virtual int32_t argumentCount() const;

    bool active = false;
    TextHolder displayName;
    std::vector<TextEntry> textEntries;
    // Samples since the last parameter refresh, for effects that refresh every 64 samples.
    int32_t updateCounter = 0;
    int32_t blockSize = 64;
    int32_t sampleRate = 44100; // Hz
    // Seed for the effects that run their own pseudo-random sequences.
    int32_t randomSeed = 0;
    // Nothing sets it; an effect that honours it processes one channel and copies it to the other.
    bool mono = false;

private:
    void crossfade(const float* inL, const float* inR, float* outL, float* outR, int n, bool fadeIn);
    void requestRedrawIfShown();
};

} // namespace TESK
