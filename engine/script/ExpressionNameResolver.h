#pragma once

#include "core/text/TextHolder.h"

#include <cstdint>

namespace TESK {

// What the expression compiler asks about a name that is not followed by "(": the index of the script
// variable, audio variable or parameter editor it names, each -1 when there is none. The compiler asks in
// that order and takes the first hit; a name none of them knows is read as a number. Every lookup is an
// exact, case-sensitive comparison whose first match wins; the engine answers from the build being
// compiled. Indices travel in programs as floats, so they must stay below 2^24 (the engine's lists hold
// at most 2048). Called on the GUI thread while compiling; may allocate.
class ExpressionNameResolver {
public:
    virtual ~ExpressionNameResolver() = default;

    virtual int32_t findScriptVariable(const TextHolder& name) const = 0;
    virtual int32_t findAudioVariable(const TextHolder& name) const = 0;
    // Position of the parameter editor in the editor list whose parameter is called `name`.
    virtual int32_t findParameter(const TextHolder& name) const = 0;
};

} // namespace TESK
