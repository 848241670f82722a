#pragma once

#include <cstdint>

namespace TESK {

// Where the evaluator reads the values a program refers to, by the indices the compiler got from an
// ExpressionNameResolver. The engine gives the GUI workspace and the audio workspace each their own
// source (the audio one reads the audio build's editors), so it is called on the thread that evaluates:
// on the audio thread it must not allocate, lock or log. Indices are never negative, but a program kept
// across a rebuild or made by hand can hold any index: answer 0 for one outside the list. Any value is
// fine, NaN and infinities included.
class ExpressionValueSource {
public:
    virtual ~ExpressionValueSource() = default;

    // The value a parameter editor shows to expressions (the host's value while it automates one).
    virtual float parameterValue(int32_t index) const = 0;
    // The float an audio variable points to, read at evaluation time.
    virtual float audioVariableValue(int32_t index) const = 0;
    virtual float scriptVariableValue(int32_t index) const = 0;
};

} // namespace TESK
