/*
 * Builds a resource pack in memory record by record, in the layout ResourcePack::load reads, and
 * writes it out whole. appendRecord checks the size limit before touching the buffer and counts
 * the records. clear resets both the buffer and the count.
 */
#include "engine/script/ResourcePackWriter.h"

#include "engine/script/ResourcePack.h"

#include <cstdio>

namespace TESK {

namespace {

// Lowest byte first, as the pack reader expects.
void appendLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

} // namespace

bool ResourcePackWriter::appendRecord(uint32_t type, const TextHolder& name, const uint8_t* bytes,
                                      size_t count) {
    if (bytes == nullptr || count == 0) return false;
    const size_t nameCharacters = static_cast<size_t>(name.getCharCount());
    // Example: a 5-character name and 100 data bytes make 16 + 1 + 5 + 100 = 122 bytes.
    const size_t recordSize = ResourcePack::kRecordOverhead + 1 + nameCharacters + count;
    // packBytes never grows past kMaxPackBytes, so the subtraction cannot wrap.
    if (count > kMaxPackBytes || recordSize > kMaxPackBytes - packBytes.size()) return false;

    appendLittleEndian32(packBytes, type);
    // For 5 and 100 this is 114: the record's 122 bytes minus the type and size fields.
    appendLittleEndian32(packBytes, static_cast<uint32_t>(nameCharacters + count + 9));
    // Counts the NUL written after the name.
    appendLittleEndian32(packBytes, static_cast<uint32_t>(nameCharacters + 1));
    packBytes.insert(packBytes.end(), name.getText(), name.getText() + nameCharacters);
    packBytes.push_back(0);
    appendLittleEndian32(packBytes, static_cast<uint32_t>(count));
    packBytes.insert(packBytes.end(), bytes, bytes + count);
    ++records;
    return true;
}

void ResourcePackWriter::clear() {
    packBytes.clear();
    packBytes.shrink_to_fit();
    records = 0;
}

bool ResourcePackWriter::writeTo(const TextHolder& path) const {
    FILE* file = std::fopen(path.getText(), "wb");
    if (file == nullptr) return false;
    // An empty pack still creates or truncates the file and counts as written.
    const bool written =
        packBytes.empty() || std::fwrite(packBytes.data(), 1, packBytes.size(), file) == packBytes.size();
    // Closes the file even after a short write; either failure answers false.
    return std::fclose(file) == 0 && written;
}

} // namespace TESK
