/*
 * Serialises the registered addresses of a subtree into a blob and reads such blobs back. A blob
 * is the container's name, a little-endian 32-bit total size, and then 12-byte records of kind,
 * index and a third word: either float bits for a value, or a byte count followed by that many
 * bytes for a data block. Writing asks this container's own getters for each registered address
 * and passes each address through the translator. Reading checks the name, the size and every
 * record, then applies the registered defaults and after them the records, through the setters.
 */
#include "core/params/ParameterDistributorSaveContainer.h"

#include "core/hash/MD5.h"
#include "core/os/Log.h"
#include "core/os/OSApi.h"
#include "core/params/ByteOrder.h"
#include "core/params/ParameterAddress.h"
#include "core/params/ParameterTranslator.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

namespace TESK {

namespace {

// Kind, index and third word, four bytes each.
constexpr uint32_t kRecordHeadSize = 12;
// A record of this kind is never translated, never applied and never read as data, so it always
// spans just its head.
constexpr uint32_t kSkippedKind = 0xFFFFFFFFu;

// One record of a blob as the reader sees it.
struct StateRecord {
    uint32_t kind = 0;       // as stored
    uint32_t index = 0;      // as stored
    uint32_t thirdWord = 0;  // float bits, or the byte count n of a data record
    uint32_t byteCount = 0;  // record size, head included
    bool applicable = false; // neither skipped, nor a placeholder, nor refused by the translator
    uint32_t targetKind = 0; // the translated address of an applicable record
    uint32_t targetIndex = 0;
    bool isData = false; // carries n and n bytes
};

// Parses the record at pos, which must end at or before size. False when its head is cut off, its byte
// count is negative or runs past size.
bool parseRecord(const uint8_t* blob, uint32_t pos, uint32_t size, StateRecord& record) {
    // Callers keep pos below size, so this cannot wrap; fewer than 12 bytes left means a cut-off
    // head.
    if (size - pos < kRecordHeadSize) return false;
    record.kind = readLittleEndian32(blob + pos);
    record.index = readLittleEndian32(blob + pos + 4);
    record.thirdWord = readLittleEndian32(blob + pos + 8);
    record.applicable = false;
    record.isData = false;
    if (record.kind != kSkippedKind) {
        uint32_t layoutKind = record.kind;
        // A placeholder has no index to translate, so only its kind is mapped, to learn whether
        // bytes follow.
        if (record.index == kPlaceholderIndex) {
            layoutKind = translateKindIn(record.kind);
        } else {
            uint32_t kind = record.kind;
            uint32_t index = record.index;
            // A refused translation leaves the record not applicable, and its layout then follows
            // the stored kind.
            record.applicable = translateParameterIn(record.kind, record.index, &kind, &index);
            record.targetKind = kind;
            record.targetIndex = index;
            if (record.applicable) layoutKind = kind;
        }
        // A block saved as a placeholder keeps its bytes: the stored kind tells that as well as the
        // translated one, so a block whose kind the translator does not know is stepped over whole instead of
        // having its bytes read as records.
        record.isData = isDataKind(layoutKind) || isDataKind(record.kind);
    }
    record.byteCount = kRecordHeadSize;
    if (record.isData) {
        // Read as signed, a count with the top bit set is refused. Example: at pos 20 with size
        // 40, n may be at most 40 - 20 - 12 = 8.
        const auto n = static_cast<int32_t>(record.thirdWord);
        if (n < 0 || static_cast<uint32_t>(n) > size - pos - kRecordHeadSize) return false;
        record.byteCount += static_cast<uint32_t>(n);
    }
    return true;
}

} // namespace

ParameterDistributorSaveContainer::ParameterDistributorSaveContainer(const Rect& rect,
                                                                     ActionListener* listener)
    : ParameterDistributorContainer(rect, listener) {
    // setName also computes hashedName, so matchesName works from construction on.
    setName("Unnamed");
}

ParameterDistributorSaveContainer::~ParameterDistributorSaveContainer() = default;

void ParameterDistributorSaveContainer::setName(const char* name) {
    containerName.assign(name);
    // readState accepts a blob carrying either the plain name or this digest.
    hashedName = md5HexDigest(containerName.getText());
    ParameterDistributorContainer::setName(containerName.getText());
}

bool ParameterDistributorSaveContainer::matchesName(const char* text) const {
    if (text == nullptr) return false;
    return containerName == text || hashedName == text;
}

void ParameterDistributorSaveContainer::registerValue(uint32_t kind, uint32_t index) {
    // With keepValue false, an address nobody answers at save time is written as a placeholder
    // carrying -1.
    savedValues.emplace_back(kind, index, 0.0f, false);
}

void ParameterDistributorSaveContainer::registerDataBlock(uint32_t kind, uint32_t index) {
    // Only the address is kept; the bytes are fetched from the holder at save time.
    savedDataBlocks.emplace_back(kind, index);
}

void ParameterDistributorSaveContainer::registerDefaultValue(uint32_t kind, uint32_t index, float value) {
    defaultValues.emplace_back(kind, index, value, false);
}

void ParameterDistributorSaveContainer::registerDefaultDataBlock(uint32_t kind, uint32_t index,
                                                                 const void* bytes, int32_t length) {
    defaultDataBlocks.emplace_back(kind, index, bytes, length);
}

void ParameterDistributorSaveContainer::clearRegistrations() {
    savedValues.clear();
    savedDataBlocks.clear();
    defaultValues.clear();
    defaultDataBlocks.clear();
}

// An override returning false makes applyRecords skip that value.
bool ParameterDistributorSaveContainer::acceptLoadedValue(uint32_t, uint32_t, float) {
    return true;
}

int32_t ParameterDistributorSaveContainer::getStateSize() {
    // Summed in 64 bits and clamped to INT32_MAX. Every value costs 12 bytes, while a data block
    // counts only when a holder answers, as in writeState.
    int64_t size = static_cast<int64_t>(containerName.getLength()) + 4 +
                   static_cast<int64_t>(kRecordHeadSize) * static_cast<int64_t>(savedValues.size());
    for (size_t i = 0; i < savedDataBlocks.size(); ++i) {
        const void* bytes = nullptr;
        int32_t length = 0;
        bool valid = false;
        getParameterData(savedDataBlocks[i].kind, savedDataBlocks[i].index, bytes, length, valid);
        // A null pointer or a non-positive count adds only the head, matching the empty block that
        // writeState writes.
        if (valid) size += kRecordHeadSize + (bytes != nullptr && length > 0 ? length : 0);
    }
    return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(size);
}

void ParameterDistributorSaveContainer::writeState(std::vector<uint8_t>& blob) {
    blob.clear();
    // Reserves only the fixed part; data blocks grow the vector as they arrive.
    blob.reserve(static_cast<size_t>(containerName.getLength()) + 4 + kRecordHeadSize * savedValues.size());
    const char* name = containerName.getText();
    blob.insert(blob.end(), name, name + containerName.getLength());
    // The size word is patched once every record is in; its offset depends on the name length.
    const size_t sizeOffset = blob.size();
    appendLittleEndian32(blob, 0);

    for (size_t v = 0; v < savedValues.size(); ++v) {
        const ParameterContainer entry = savedValues[v];
        float value = -1.0f;
        bool valid = false;
        getParameter(entry.kind, entry.index, value, valid);
        uint32_t kind = entry.kind;
        uint32_t index = kPlaceholderIndex;
        if (valid || entry.keepValue) {
            index = entry.index;
            // A translator refusal also gives a placeholder, which still carries the value.
            if (!translateParameterOut(entry.kind, entry.index, &kind, &index)) index = kPlaceholderIndex;
        }
        // An answered value always wins over the stored one.
        if (!valid && entry.keepValue) value = entry.value;
        appendLittleEndian32(blob, kind);
        appendLittleEndian32(blob, index);
        appendFloat32(blob, value);
    }

    for (size_t d = 0; d < savedDataBlocks.size(); ++d) {
        const uint32_t entryKind = savedDataBlocks[d].kind;
        const uint32_t entryIndex = savedDataBlocks[d].index;
        const void* bytes = nullptr;
        int32_t length = 0;
        bool valid = false;
        getParameterData(entryKind, entryIndex, bytes, length, valid);
        // An unanswered block writes nothing at all, whereas every registered value writes a
        // record.
        if (!valid) continue;
        // A holder that answers a negative count or no bytes has an empty block.
        if (bytes == nullptr || length < 0) length = 0;
        uint32_t kind = entryKind;
        uint32_t index = entryIndex;
        if (!translateParameterOut(entryKind, entryIndex, &kind, &index)) index = kPlaceholderIndex;
        appendLittleEndian32(blob, kind);
        appendLittleEndian32(blob, index);
        appendLittleEndian32(blob, static_cast<uint32_t>(length));
        const auto* first = static_cast<const uint8_t*>(bytes);
        if (length > 0) blob.insert(blob.end(), first, first + length);
    }

    // Example: a 6-byte name and one value record give a size word of 6 + 4 + 12 = 22.
    writeLittleEndian32(blob.data() + sizeOffset, static_cast<uint32_t>(blob.size()));
}

int32_t ParameterDistributorSaveContainer::writeState(uint8_t* buffer, int32_t capacity) {
    std::vector<uint8_t> blob;
    writeState(blob);
    // The blob is built even when it will not fit; 0 means nothing was copied.
    if (buffer == nullptr || capacity < 0 || blob.size() > static_cast<size_t>(capacity)) return 0;
    std::memcpy(buffer, blob.data(), blob.size());
    return static_cast<int32_t>(blob.size());
}

bool ParameterDistributorSaveContainer::recordsAreWellFormed(const uint8_t* blob, uint32_t first,
                                                             uint32_t size) const {
    StateRecord record;
    // parseRecord keeps byteCount between 12 and size - pos, so pos moves forward on every step
    // and never passes size.
    for (uint32_t pos = first; pos < size; pos += record.byteCount) {
        if (!parseRecord(blob, pos, size, record)) {
            logMessage("Error while loading data.\n\nCorrupt record at offset %u.", pos);
            return false;
        }
    }
    return true;
}

void ParameterDistributorSaveContainer::applyRecords(const uint8_t* blob, uint32_t first, uint32_t size) {
    StateRecord record;
    for (uint32_t pos = first; pos < size; pos += record.byteCount) {
        // Already walked once; a record that no longer parses (a translator that answers differently now)
        // ends the walk rather than being guessed at.
        if (!parseRecord(blob, pos, size, record)) return;
        // Skipped kinds, placeholders and refused records are stepped over by their parsed byte
        // count.
        if (!record.applicable) continue;
        if (record.isData) {
            // A data record whose translated kind is not a data kind has no data target, so its
            // bytes are dropped.
            if (!isDataKind(record.targetKind)) continue;
            const auto n = static_cast<int32_t>(record.thirdWord);
            // An empty block is not applied; the holder keeps what it had.
            if (n > 0)
                setParameterData(record.targetKind, record.targetIndex, blob + pos + kRecordHeadSize, n,
                                 true);
        } else {
            const float value = std::bit_cast<float>(record.thirdWord);
            if (acceptLoadedValue(record.targetKind, record.targetIndex, value))
                setParameter(record.targetKind, record.targetIndex, true, value);
        }
    }
}

int32_t ParameterDistributorSaveContainer::readState(const uint8_t* blob, int32_t available) {
    if (blob == nullptr || available <= 0) return 0;
    // The name must end inside the data.
    const void* terminator = std::memchr(blob, 0, static_cast<size_t>(available));
    if (terminator == nullptr) return 0;
    // Returning 0 means the blob is not this container's; kStateRefused means it is, but cannot be
    // used.
    if (!matchesName(reinterpret_cast<const char*>(blob))) return 0;
    // nameLength includes the zero byte: the name "Amp" gives 4, and the size word sits at offset
    // 4.
    const auto nameLength = static_cast<uint32_t>(static_cast<const uint8_t*>(terminator) - blob) + 1;
    const auto limit = static_cast<uint32_t>(available);
    // nameLength never exceeds limit, so the difference cannot wrap.
    if (limit - nameLength < 4) {
        logMessage("Error while loading data.\n\nData size (%d) out of bounds.", available);
        return kStateRefused;
    }
    const uint32_t size = readLittleEndian32(blob + nameLength);
    // The stored size must cover the name and the size word, stay within the data given and within
    // kMaxStateSize. Bytes past it are ignored.
    if (size > kMaxStateSize || size > limit || size < nameLength + 4) {
        logMessage("Error while loading data.\n\nData size (%d) out of bounds.", static_cast<int32_t>(size));
        return kStateRefused;
    }
    // Every record is checked before any is applied, so a corrupt blob changes nothing.
    if (!recordsAreWellFormed(blob, nameLength + 4, size)) return kStateRefused;

    // Defaults go in first, so addresses the blob lacks take their registered values and the
    // records then override the rest.
    for (size_t i = 0; i < defaultValues.size(); ++i) {
        const ParameterContainer entry = defaultValues[i];
        setParameter(entry.kind, entry.index, true, entry.value);
    }
    applyRecords(blob, nameLength + 4, size);
    // The blob's own size, which can be less than available.
    return static_cast<int32_t>(size);
}

bool ParameterDistributorSaveContainer::saveStateToFile(const char* path) {
    if (path == nullptr || *path == 0) return false;
    std::vector<uint8_t> blob;
    writeState(blob);
    if (blob.empty()) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(blob.data(), 1, blob.size(), file) == blob.size();
    // fclose runs even after a short write, and its failure also counts as failure.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool ParameterDistributorSaveContainer::loadStateFromFile(const char* path) {
    // Reading goes through the OS layer; without it nothing is loaded.
    if (globalOS == nullptr || path == nullptr || *path == 0) return false;
    const TextHolder filePath(path);
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!globalOS->loadWholeFile(filePath, bytes, length)) return false;
    int32_t answer = 0;
    // An empty file never reaches readState; answer stays 0, which reports failure.
    if (length > 0) answer = readState(bytes, length);
    // Released only after readState, which applies records straight from these bytes.
    globalOS->releaseWholeFile(filePath);
    // A refused blob applied nothing: that is no success.
    return answer > kStateRefused;
}

void ParameterDistributorSaveContainer::visitValues(ParameterDistributor* target) {
    if (target == nullptr) return;
    for (size_t v = 0; v < savedValues.size(); ++v) {
        const uint32_t kind = savedValues[v].kind;
        const uint32_t index = savedValues[v].index;
        float value = 0.0f;
        bool valid = false;
        getParameter(kind, index, value, valid);
        // The value comes through this container's own getter; addresses nobody answers are
        // skipped.
        if (valid) target->setParameter(kind, index, true, value);
    }
}

void ParameterDistributorSaveContainer::visitDataBlocks(ParameterDistributor* target) {
    if (target == nullptr) return;
    for (size_t d = 0; d < savedDataBlocks.size(); ++d) {
        const uint32_t kind = savedDataBlocks[d].kind;
        const uint32_t index = savedDataBlocks[d].index;
        const void* bytes = nullptr;
        int32_t length = 0;
        bool valid = false;
        getParameterData(kind, index, bytes, length, valid);
        // The target receives the holder's own pointer, valid only until the holder changes its
        // block.
        if (valid) target->setParameterData(kind, index, bytes, length, true);
    }
}

} // namespace TESK
