/*
 * Scrambles or unscrambles a buffer in place with the keystream, starting afresh at its first
 * byte; null does nothing.
 */
#include "engine/script/ScriptKeystream.h"

namespace TESK {

void ScriptKeystream::apply(uint8_t* bytes, size_t count) {
    if (bytes == nullptr) return;
    uint32_t state = kStartState;
    for (size_t i = 0; i < count; ++i) {
        state = (state * kMultiplier + kIncrement) & kStateMask;
        bytes[i] ^= static_cast<uint8_t>(state >> 16);
    }
}

} // namespace TESK
