#pragma once

#include "core/text/TextHolder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TESK {

// A resource pack as read beside a script (the ".bin" file, or bytes embedded with the script): the image
// files that the script's "RegisterBitmap" and "RegisterFont" lines name, so a plug-in can ship without
// its loose image files.
//
// Format: records back to back, no header, no end marker; integers 32-bit little-endian:
//   type (nameHash of "Bitmap" or "Font") | size of the rest (name length + data length + 9) |
//   name length + 1 | name | NUL | data length | data
// The reader walks the name-length and data-length fields only; type and size are not trusted.
//
// The pack keeps a private copy of the bytes it was given; data() points into that copy and stays valid
// until the next load() or clear(). Outside input: lengths are read unsigned and checked against the bytes
// left before they are used, each record moves forward by at least 16 bytes, and a damaged or truncated
// record ends the walk with the records before it kept. One thread.
class ResourcePack {
public:
    // The smallest record: type, size, name length and data length fields.
    static constexpr size_t kRecordOverhead = 16;

    // Replaces the content with a copy of `count` bytes and parses it. Answers whether any bytes were
    // there (count of at least 1), which counts as a loaded pack even when no record survives.
    bool load(const uint8_t* bytes, size_t count);
    void clear();

    int32_t recordCount() const { return static_cast<int32_t>(names.size()); }
    const TextHolder& name(int32_t record) const { return names[static_cast<size_t>(record)]; }
    const uint8_t* data(int32_t record) const;
    int32_t dataLength(int32_t record) const { return lengths[static_cast<size_t>(record)]; }
    // The first record of that name, -1 when there is none.
    int32_t find(const TextHolder& recordName) const;

private:
    std::vector<uint8_t> copy;
    std::vector<TextHolder> names;
    std::vector<size_t> offsets; // where each record's data starts in copy
    std::vector<int32_t> lengths;
};

} // namespace TESK
