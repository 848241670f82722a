/*
 * Implements the process-wide translator hook and the four free translate functions that state
 * writing and reading go through. The base class's virtual methods refuse every address and pass
 * every kind through unchanged. So an installed base translator is not the same as none:
 * translateParameterIn then refuses every read, and translateKindOut keeps every kind, not only
 * the named ones.
 */
#include "core/params/ParameterTranslator.h"

namespace TESK {

ParameterTranslator* parameterTranslator = nullptr;

namespace {

bool isNamedKind(uint32_t kind) {
    return kind == kNamedParameterKind || kind == kNamedDataKind;
}

} // namespace

ParameterTranslator::ParameterTranslator(const Rect& rect, ActionListener* listener)
    : Widget(rect, listener) {}

ParameterTranslator::~ParameterTranslator() {
    // Only the installed translator clears the pointer, so destroying some other translator leaves
    // the installed one in place.
    if (parameterTranslator == this) parameterTranslator = nullptr;
}

bool ParameterTranslator::mapOut(uint32_t, uint32_t, uint32_t*, uint32_t*) {
    return false;
}

bool ParameterTranslator::mapIn(uint32_t, uint32_t, uint32_t*, uint32_t*) {
    return false;
}

uint32_t ParameterTranslator::mapKindOut(uint32_t kind) {
    return kind;
}

uint32_t ParameterTranslator::mapKindIn(uint32_t kind) {
    return kind;
}

bool translateParameterOut(uint32_t kind, uint32_t index, uint32_t* outKind, uint32_t* outIndex) {
    uint32_t scratchKind = 0;
    uint32_t scratchIndex = 0;
    // Scratch targets let the translator and the fallback below write unconditionally, whichever
    // outputs the caller dropped.
    if (outKind == nullptr) outKind = &scratchKind;
    if (outIndex == nullptr) outIndex = &scratchIndex;
    // A false from the translator falls through to the default. Example without a translator: a
    // kind other than the named ones at index 7 comes out unchanged as (kind, 7) but answers
    // false, so the writer stores a placeholder.
    if (parameterTranslator != nullptr && parameterTranslator->mapOut(kind, index, outKind, outIndex))
        return true;
    *outKind = kind;
    *outIndex = index;
    return isNamedKind(kind);
}

bool translateParameterIn(uint32_t kind, uint32_t index, uint32_t* outKind, uint32_t* outIndex) {
    uint32_t scratchKind = 0;
    uint32_t scratchIndex = 0;
    if (outKind == nullptr) outKind = &scratchKind;
    if (outIndex == nullptr) outIndex = &scratchIndex;
    // Unlike the out direction, the translator's false is final here: there is no fallback, and
    // the address is not applied.
    if (parameterTranslator != nullptr) return parameterTranslator->mapIn(kind, index, outKind, outIndex);
    *outKind = kind;
    *outIndex = index;
    return true;
}

uint32_t translateKindOut(uint32_t kind) {
    if (parameterTranslator != nullptr) return parameterTranslator->mapKindOut(kind);
    return isNamedKind(kind) ? kind : kUntranslatedKind;
}

uint32_t translateKindIn(uint32_t kind) {
    if (parameterTranslator != nullptr) return parameterTranslator->mapKindIn(kind);
    return isNamedKind(kind) ? kind : kUntranslatedKind;
}

} // namespace TESK
