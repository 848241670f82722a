#pragma once

#include <cstddef>
#include <cstdint>

namespace TESK {

// The scrambling of stored scripts (".tvm" files and scripts embedded in a module): every byte is combined
// by exclusive-or with one byte of a keystream from a 24-bit linear congruential generator, restarted at the
// first byte of the buffer. Scrambling and unscrambling are the same operation.
//
// The constants are part of the file format: a script converted by one build must load in every later one,
// so they never change. Each step is state = (state x kMultiplier + kIncrement) mod 2^24, taken before the
// byte it serves; the key byte is the top eight bits of the new state (bits 16-23), the best-mixed bits of
// such a generator. The multiplier is 1 mod 4 and the increment odd, so the state runs through all 2^24
// values before it repeats. This hides a script from casual reading; it is not encryption.
//
// Any thread; no allocation; linear in the length.
class ScriptKeystream {
public:
    static constexpr uint32_t kMultiplier = 0x3D4E25;
    static constexpr uint32_t kIncrement = 0x2B7E15;
    static constexpr uint32_t kStartState = 0x9E3779;
    static constexpr uint32_t kStateMask = 0xFFFFFF;

    // Scrambles plain bytes, or unscrambles scrambled ones, in place; the keystream starts at bytes[0].
    static void apply(uint8_t* bytes, size_t count);
};

} // namespace TESK
