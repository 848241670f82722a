/*
 * Parses a resource pack from a private copy of its bytes into three parallel lists: names, data
 * offsets into the copy, and data lengths. The accessors index all three by record. load() clears
 * first and keeps every record read before the walk stops. find() scans the names for the first
 * exact match.
 */
#include "engine/script/ResourcePack.h"

#include <climits>

namespace TESK {

namespace {

// Assembles the four bytes lowest first, so the result does not depend on host byte order or
// alignment.
uint32_t readLittleEndian32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

} // namespace

bool ResourcePack::load(const uint8_t* bytes, size_t count) {
    clear();
    if (bytes == nullptr || count == 0) return false;
    copy.assign(bytes, bytes + count);

    const uint64_t end = copy.size();
    uint64_t position = 0;
    // A record needs its three leading fields and at least one byte after them, and a name and data
    // length field inside the pack; 64-bit sums of 32-bit lengths cannot wrap.
    while (position + 12 < end) {
        const uint64_t nameField = readLittleEndian32(copy.data() + position + 8);
        const uint64_t nameStart = position + 12;
        const uint64_t lengthAt = nameStart + nameField;
        // The data length field must end before the last byte of the pack. With end 20 and
        // position 0, a name field of 4 gives lengthAt 16; 16 + 4 = 20 is not below end, so the
        // walk stops.
        if (lengthAt > end || lengthAt + 4 >= end) break;
        const uint64_t dataLength = readLittleEndian32(copy.data() + lengthAt);
        const uint64_t dataStart = lengthAt + 4;
        // The data must fit in the bytes after its length field and in int32_t, the type lengths
        // stores it as.
        if (dataLength > end - dataStart || dataLength > static_cast<uint64_t>(INT32_MAX)) break;

        // Longer names are cut to kMaxTextLength characters; the data offset still follows the
        // full name field.
        const int nameCharacters = nameField > static_cast<uint64_t>(TextHolder::kMaxTextLength)
                                       ? TextHolder::kMaxTextLength
                                       : static_cast<int>(nameField);
        names.emplace_back(reinterpret_cast<const char*>(copy.data() + nameStart), nameCharacters);
        offsets.push_back(static_cast<size_t>(dataStart));
        lengths.push_back(static_cast<int32_t>(dataLength));
        // Moves past the name and data as well as the 12 header bytes, so each step advances and
        // the loop ends.
        position = dataStart + dataLength;
    }
    return true;
}

void ResourcePack::clear() {
    copy.clear();
    // Also asks to release the copy's memory, not only its contents.
    copy.shrink_to_fit();
    names.clear();
    offsets.clear();
    lengths.clear();
}

// No range check: record must be below recordCount().
const uint8_t* ResourcePack::data(int32_t record) const {
    return copy.data() + offsets[static_cast<size_t>(record)];
}

int32_t ResourcePack::find(const TextHolder& recordName) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == recordName) return static_cast<int32_t>(i);
    return -1;
}

} // namespace TESK
