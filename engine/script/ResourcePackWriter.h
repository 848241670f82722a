#pragma once

#include "core/text/TextHolder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TESK {

// The resource pack being written while a plain script is converted: one record per image file that a
// "RegisterBitmap" or "RegisterFont" line read from disk, in line order, in the format ResourcePack reads.
// The whole pack is written in one piece at the end of the converting run. One thread.
class ResourcePackWriter {
public:
    // Larger packs could not be loaded back (files are read whole, up to 2 GiB).
    static constexpr size_t kMaxPackBytes = 0x7FFFFFFF;

    // Appends a record of `count` (at least 1) bytes under the name. False, and nothing appended, for an
    // empty file or when the pack would grow past kMaxPackBytes.
    bool appendRecord(uint32_t type, const TextHolder& name, const uint8_t* bytes, size_t count);
    void clear();

    bool isEmpty() const { return packBytes.empty(); }
    int32_t recordCount() const { return records; }
    const std::vector<uint8_t>& bytes() const { return packBytes; }
    // Writes the whole pack to the path (created or truncated); false when it cannot be written.
    bool writeTo(const TextHolder& path) const;

private:
    std::vector<uint8_t> packBytes;
    int32_t records = 0;
};

} // namespace TESK
