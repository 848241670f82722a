#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace TESK {

// Texts the plug-in copies into buffers the host owns. The host's buffer has the fixed size the interface
// gives for that text (VstTextSize); writing one byte more corrupts the host's memory, so every copy is cut
// to capacity - 1 bytes plus the terminator. A cut never splits a UTF-8 character. Any thread; no
// allocation.

// Size of the scratch buffer the dispatcher hands to a plug-in's text getters; the getter may write up to
// this many bytes, terminator included, and the dispatcher then cuts the text to the host's size.
constexpr std::size_t kHostTextScratchSize = 256;

// Copies text into dest (capacity bytes) and terminates it; a null text gives an empty text. Returns the
// number of bytes copied, terminator excluded.
inline std::size_t copyHostText(char* dest, std::size_t capacity, const char* text) {
    if (!dest || capacity == 0) return 0;
    std::size_t length = 0;
    if (text) {
        const std::size_t limit = capacity - 1;
        while (length < limit && text[length] != '\0') ++length;
        // When the text goes on past the cut, back off to the start of a character rather than leave half
        // of one: continuation bytes are 10xxxxxx.
        if (text[length] != '\0')
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u) --length;
        std::memcpy(dest, text, length);
    }
    dest[length] = '\0';
    return length;
}

// Runs fill(scratch) on a zeroed scratch buffer of kHostTextScratchSize bytes, then copies the text cut to
// the host's capacity into hostBuffer. Answers fill's result, or 0 without touching anything when the
// host gave no buffer.
template <typename Fill> std::intptr_t fillHostText(void* hostBuffer, std::size_t capacity, Fill&& fill) {
    if (!hostBuffer) return 0;
    char scratch[kHostTextScratchSize] = {};
    const auto result = static_cast<std::intptr_t>(fill(scratch));
    scratch[kHostTextScratchSize - 1] = '\0';
    copyHostText(static_cast<char*>(hostBuffer), capacity, scratch);
    return result;
}

} // namespace TESK
