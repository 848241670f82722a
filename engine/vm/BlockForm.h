#pragma once

#include "dsp/effects/EffectBase.h"

#include <cstdint>
#include <type_traits>

namespace TESK {

class Bitcrusher2;
class Exciter1;
class RandomPhaseEffect1;
class RandomPhaseEffect2;
class StereoExpander1;
class StringPhasingEffect;

// Set for an effect whose own processBlock is not the block form of its processSample (another filter
// order, another algorithm, another rounding, parameters refreshed on another schedule): the engine then
// runs its per-sample steps instead.
template <class Effect> inline constexpr bool kProcessBlockDiffers = false;
template <> inline constexpr bool kProcessBlockDiffers<Bitcrusher2> = true;
template <> inline constexpr bool kProcessBlockDiffers<Exciter1> = true;
template <> inline constexpr bool kProcessBlockDiffers<RandomPhaseEffect1> = true;
template <> inline constexpr bool kProcessBlockDiffers<RandomPhaseEffect2> = true;
template <> inline constexpr bool kProcessBlockDiffers<StereoExpander1> = true;
template <> inline constexpr bool kProcessBlockDiffers<StringPhasingEffect> = true;

// The effect a script line builds: the concrete effect with the engine's block step bound to its concrete
// type, so a block runs without a virtual call per sample. An effect with a processBlock of its own (and
// not marked above) runs that; it must give exactly the samples of processSample, and its transparency
// must follow its bound fields alone. Every other effect runs processSample, called by its qualified
// name so the compiler may inline it, asking isTransparent after each sample when the effect has one.
//
// Same threads, costs and allocations as the effect itself.
template <class Effect> class BlockForm final : public Effect {
public:
    using Effect::Effect;

    int32_t processUntilTransparent(float* left, float* right, int32_t n) override {
        if constexpr (kOwnBlock) {
            Effect::processBlock(left, right, left, right, static_cast<unsigned>(n));
            return n;
        } else {
            for (int32_t j = 0; j < n; ++j) {
                Effect::processSample(&left[j], &right[j], left[j], right[j]);
                if constexpr (kOwnTransparency) {
                    if (j + 1 < n && Effect::isTransparent()) return j + 1;
                }
            }
            return n;
        }
    }

private:
    static constexpr bool kOwnBlock =
        !std::is_same_v<decltype(&Effect::processBlock), decltype(&EffectBase::processBlock)> &&
        !kProcessBlockDiffers<Effect>;
    static constexpr bool kOwnTransparency =
        !std::is_same_v<decltype(&Effect::isTransparent), decltype(&EffectBase::isTransparent)>;
};

// A new effect of the type, with the block step above when the type can be derived from.
template <class Effect> EffectBase* newEffectWithBlockForm() {
    if constexpr (std::is_final_v<Effect>)
        return new Effect();
    else
        return new BlockForm<Effect>();
}

} // namespace TESK
