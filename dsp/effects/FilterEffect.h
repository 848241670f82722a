#pragma once

#include "dsp/blocks/BiquadFilter.h"
#include "dsp/effects/EffectBase.h"

#include <cstdint>

namespace TESK {

// One stereo BiquadFilter as an effect whose frequency, and where the response has them gain and Q, follow
// script expressions. The eight filter effects below differ only in response type, arguments, defaults and
// when they are transparent, so they share this base; each keyword is its class name.
//
//   class               type                  arguments, in order  default Hz  transparent when
//   FilterLP1           13 one-pole low-pass  frequency            22000       frequency > 20000
//   FilterLP2           1 low-pass            frequency            22000       frequency > 20000
//   FilterHP1           14 one-pole high-pass frequency            22000       frequency < 20
//   FilterHP2           2 high-pass           frequency            22000       frequency < 20
//   FilterLS2           8 low shelf           frequency, gain      8000        gain == 0, frequency < 20
//   FilterHS2           9 high shelf          frequency, gain      8000        gain == 0, frequency > 20000
//   FilterPeakingBand2  7 peaking band        frequency, gain, q   8000        gain == 0, frequency < 20
//                                                                              or frequency > 20000
//   FilterBandPass2     5 band-pass           frequency, q         8000        frequency < 20 or > 20000
// Frequency in Hz, gain in dB; a gain or Q that is not an argument is fixed at 0 dB and 1. Each class has
// a constructor taking its arguments in that order. gain starts at 0 dB and q at 1.
//
// The fields are compared with the filter's settings at every sample (exact float comparisons); a change
// is written into the filter, which redesigns at its next retarget (at most 32 samples later) and glides to
// the new coefficients over 32 samples, so moving parameters never click. setSampleRate and reset design at
// once and clear the memories.
//
// Expression values: a NaN or infinite gain or Q, or a NaN frequency, leaves the last valid design in place
// (an infinite frequency clamps); an unstable design is refused the same way. Should the output ever be
// non-finite (non-finite input), the memories are cleared and the sample is output as 0, so the filter
// recovers at the next sample.
//
// Audio thread for processing; no allocation, no lock. Per sample: five comparisons and one stereo biquad
// step with coefficient glide; a redesign every 32 samples only when a setting changed.
class FilterEffect : public EffectBase {
public:
    // Which fields the script line binds, in argument order.
    enum class Arguments { frequency, frequencyGain, frequencyGainQ, frequencyQ };

    // Stores the truncated rate, designs at it and clears the filter.
    void setSampleRate(float rate) override;
    void processSample(float* outL, float* outR, float inL, float inR) override;
    // The samples of processSample: the settings checked once, as the fields hold still within a block.
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override;
    // Designs at once from the current fields and clears the filter: no glide from the old coefficients.
    void reset() override;
    float* argumentField(int32_t position) override;
    int32_t argumentCount() const override;

    // n samples with one settings check, as processBlock.
    void processStereoBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n);

    BiquadFilter filter;
    float frequency;   // Hz
    float gain = 0.0f; // dB; used by the shelves and the peaking band
    float q = 1.0f;    // used by the peaking band and the band-pass

protected:
    FilterEffect(const char* name, int32_t responseType, Arguments arguments, float defaultFrequency);
    // For the constructors taking the script's values: designs and clears again with the fields as set.
    void applyInitialValues();

private:
    // Writes type, gain, frequency and Q into the filter when any of them or the rate differs; with design,
    // designs at the effect's rate right away.
    void checkSettings(bool design);
    void processGuarded(float* outL, float* outR, float inL, float inR);

    const int32_t responseType;
    const Arguments arguments;
};

class FilterLP1 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 1;
    FilterLP1();
    explicit FilterLP1(float frequency);
    bool isTransparent() override;
};

class FilterLP2 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 1;
    FilterLP2();
    explicit FilterLP2(float frequency);
    bool isTransparent() override;
};

class FilterHP1 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 1;
    FilterHP1();
    explicit FilterHP1(float frequency);
    bool isTransparent() override;
};

class FilterHP2 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 1;
    FilterHP2();
    explicit FilterHP2(float frequency);
    bool isTransparent() override;
};

class FilterLS2 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 2;
    FilterLS2();
    FilterLS2(float frequency, float gain);
    bool isTransparent() override;
};

class FilterHS2 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 2;
    FilterHS2();
    FilterHS2(float frequency, float gain);
    bool isTransparent() override;
};

class FilterPeakingBand2 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 3;
    FilterPeakingBand2();
    FilterPeakingBand2(float frequency, float gain, float q);
    bool isTransparent() override;
};

class FilterBandPass2 : public FilterEffect {
public:
    static constexpr int32_t kArgumentCount = 2;
    FilterBandPass2();
    FilterBandPass2(float frequency, float q);
    bool isTransparent() override;
};

} // namespace TESK
