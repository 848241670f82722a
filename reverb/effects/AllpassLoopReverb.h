#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/blocks/EfficientDelayLine.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// A reverb whose structure the script writes out element by element: allpasses, delay lines, modulated
// allpasses, input and output taps, a loop point, shelving and cut filters, an enhancer and a bit crusher.
//
// Script line "AllpassLoopReverb" with at least 3 arguments: decayTime (seconds to fall 60 dB), dry, wet,
// then the element list, each element a keyword (or its code, ElementKind) followed by its numbers. The
// list is fixed for the life of the effect; only the three fields follow their bindings.
//
// The whole list runs once per 64 samples on a work block that starts empty: the input taps add the
// block's input, the output taps collect the output, and the loop point adds the previous block's final
// work block. The wet output therefore lags the input by 63 samples. Allpasses, delay lines and modulated
// allpasses are scaled by the gain that makes them fall 60 dB in decayTime; a change of decayTime
// recomputes those gains at the next sample.
//
// Guards for values from expressions and scripts: a decay, dry or wet that is not finite keeps its last
// good value; an element with a number that is not finite is ignored whole; codes are range-checked
// before they become integers; delays and modulation depths are held within [0, kMaxElementSeconds];
// allpass coefficients within +-kMaxAllpassCoefficient; the bit crusher leaves values whose grid position
// would not fit an integer as they are. Elements beyond kMaxElements are not built (ignoredElements counts
// them). A loop must not integrate: when the most one lap could keep of the fed-back block (the sum over
// the loop points of the gains after each) is more than a 64-sample lap at decayTime keeps (no delays on
// the way, several loop points, an enhancer that amplifies), the loop point scales its feed so that a lap
// keeps no more than its decaying elements and one block at decayTime do (loopGain). Other loops (one
// loop point and at least 64 samples of delay on the way) run exactly as written. Input that is not
// finite enters as silence, on the dry path as on the wet one (dry 0 would not keep a NaN out of the mix),
// and a work block that is no longer finite clears the network.
//
// Threads: construction and setSampleRate (which sizes the lines) on the GUI thread or at a host rate
// change; processing on the audio thread, where it allocates, locks and logs nothing. Memory: 64 allpasses,
// 64 lines and 64 filters whose rings are as long as their delays (at least 2 floats each).
class AllpassLoopReverb : public EffectBase {
public:
    static constexpr int32_t kArgumentCount = 3;
    static constexpr int32_t kMaxElements = 64;
    static constexpr int32_t kBlock = 64;
    // Longest delay or modulation depth an element may ask for: 64 elements of it stay within memory.
    static constexpr float kMaxElementSeconds = 10.0f;
    // An allpass at +-1 is a loop without loss inside the stage itself.
    static constexpr float kMaxAllpassCoefficient = 0.99f;

    // The element kinds; the number is the code a script writes (or its keyword stands for).
    enum ElementKind : int32_t {
        kAllpass,
        kDelayLine,
        kModulatedAllpass,
        kLoopPoint,
        kTapInLeft,
        kTapInRight,
        kTapOutLeft,
        kTapOutRight,
        kInputAllpassL,
        kInputAllpassR,
        kInputDelayLineL,
        kInputDelayLineR,
        kHighShelfFilter,
        kLowShelfFilter,
        kHighCutFilter,
        kLowCutFilter,
        kHarmonicEnhancer,
        kBitCrusher,
        kElementKinds
    };
    // The script's keyword of each kind, by code.
    static constexpr const char* kElementKeywords[kElementKinds] = {
        "kAllpass",         "kDelayLine",        "kModulatedAllpass", "kLoopPoint",      "kTapInLeft",
        "kTapInRight",      "kTapOutLeft",       "kTapOutRight",      "kInputAllpassL",  "kInputAllpassR",
        "kInputDelayLineL", "kInputDelayLineR",  "kHighShelfFilter",  "kLowShelfFilter", "kHighCutFilter",
        "kLowCutFilter",    "kHarmonicEnhancer", "kBitCrusher"};
    // How many numbers follow each kind's code in the list.
    static constexpr int32_t kNumbersTaken[kElementKinds] = {2, 1, 5, 0, 1, 1, 1, 1, 2,
                                                             2, 1, 1, 2, 2, 1, 1, 1, 2};

    // Builds the network from the list of codes and numbers (none when list is null or length <= 0) at
    // 44100 Hz. The list is read during the call only.
    AllpassLoopReverb(const float* list, int32_t length);
    AllpassLoopReverb() : AllpassLoopReverb(nullptr, 0) {}
    ~AllpassLoopReverb() override;

    // Parses the list into elements (see the class comment), sets every slot to networkRate, then reset.
    void buildNetwork(const float* list, int32_t length);
    // Every slot follows the rate; delays stay in seconds (lines re-sized); gains recomputed.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // Exactly processSample for each of the n samples. Either output may be null: it is then not written.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // The element gains and the loop point's gain for decayTime.
    void updateParameters() override;
    // Silence: lines, allpasses, filter memories, modulator lines and the blocks cleared. The position in the
    // block is kept, so the timing of the output stays as it was.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // The field script argument `position` drives on a reverb with these three arguments (this one, or one
    // made of these networks): decayTime, dry, wet; null past them.
    template <class Reverb> static float* loopArgumentField(Reverb& reverb, int32_t position) {
        float* const fields[kArgumentCount] = {&reverb.decayTime, &reverb.dry, &reverb.wet};
        return position >= 0 && position < kArgumentCount ? fields[position] : nullptr;
    }

    float antiDenormal = 1.0e-15f; // added to the work block after every block, its sign flipped each time
    Allpass allpasses[kMaxElements];
    EfficientDelayLine lines[kMaxElements];
    float elementGain[kMaxElements] = {};
    OnePoleFilter filters[kMaxElements];
    int32_t elementCodes[kMaxElements] = {};
    int32_t elementCount = 0;
    float elementValue1[kMaxElements] = {}; // tap gain, enhancer amount or crusher levels
    float elementValue2[kMaxElements] = {}; // crusher mix
    float networkRate = 44100.0f;           // Hz, the rate every slot was set to
    float appliedDecayTime = -1.0f;         // the decay the gains were computed for
    // What the loop point multiplies the fed-back block by: 1 unless the loop would not decay by itself.
    float loopGain = 1.0f;
    // Elements the list described beyond kMaxElements, which were not built.
    int32_t ignoredElements = 0;

    alignas(64) float work[kBlock] = {};
    alignas(64) float inputLeft[kBlock] = {};
    alignas(64) float inputRight[kBlock] = {};
    alignas(64) float outputLeft[kBlock] = {};
    alignas(64) float outputRight[kBlock] = {};
    alignas(64) float loopBlock[kBlock] = {};
    int32_t blockPosition = 0; // 0 to 63

    float delayScale = 1.0f; // applied to every delay while the list is parsed
    float dry = 0.0f;
    float wet = 1.0f;
    float decayTime = 1.0f; // seconds to fall 60 dB

private:
    // Applies the (finite) numbers of one element of the given kind to slot n.
    void applyElement(int32_t n, int32_t kind, const float* numbers);
    void runBlock();
    void runElement(int32_t i);
    void checkDecay();

    float goodDecayTime = 1.0f;
    float goodDry = 0.0f;
    float goodWet = 1.0f;
};

} // namespace TESK
