#pragma once

#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

// Expression bindings as a script registers them: an expression text that is evaluated again and again and
// written into one float field (a widget field, an effect parameter or a script variable). Six lists run in
// parallel, one position per binding, in registration order; the position is the binding's index in every
// later table (programs, dependency lists, the audio copies), so entries are only ever appended.
//
// Rate: kGraphicsRate for a binding evaluated once per GUI frame, kAudioRate for one evaluated per audio
// block. Smoothing: the coefficient "SetParameterSmoothingTime" gave before the line (0: none, above 0:
// exponential, the remaining distance's factor per sample at 44100 Hz, below 0: linear, -c units per
// second). Owning effect: the position that the effect under construction takes in the effect list, -1 for
// a binding no effect owns.
//
// The engine's fixed audio arrays hold kMaxBindings entries; append refuses more. Targets are not owned and
// must stay valid for as long as the build that holds the list. GUI thread; appending allocates.
class ExpressionBindingList {
public:
    static constexpr int32_t kMaxBindings = 2048;
    static constexpr float kGraphicsRate = 1.0f;
    static constexpr float kAudioRate = 0.0f;

    // Appends a binding with last value 0; false, and nothing appended, when the list is full.
    bool append(const TextHolder& text, float* target, float smoothing, float rate, int32_t owningEffect);
    void clear();

    int32_t size() const { return static_cast<int32_t>(texts.size()); }
    bool isFull() const { return size() >= kMaxBindings; }

    std::vector<TextHolder> texts;
    std::vector<float> lastValues;
    std::vector<float*> targets;
    std::vector<float> smoothing;
    std::vector<float> rates;
    std::vector<int32_t> owningEffects;
};

} // namespace TESK
