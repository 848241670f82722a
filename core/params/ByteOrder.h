#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace TESK {

// Little-endian words of the state formats, read and written byte by byte so that neither the host's byte
// order nor the alignment of the buffer matters. The caller has checked that the four bytes lie inside.

inline uint32_t readLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void writeLittleEndian32(uint8_t* bytes, uint32_t word) {
    bytes[0] = static_cast<uint8_t>(word);
    bytes[1] = static_cast<uint8_t>(word >> 8);
    bytes[2] = static_cast<uint8_t>(word >> 16);
    bytes[3] = static_cast<uint8_t>(word >> 24);
}

inline void appendLittleEndian32(std::vector<uint8_t>& out, uint32_t word) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
}

inline void appendFloat32(std::vector<uint8_t>& out, float value) {
    appendLittleEndian32(out, std::bit_cast<uint32_t>(value));
}

} // namespace TESK
