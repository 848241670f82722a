#include "core/params/PresetPackage.h"

#include "core/hash/NameHash.h"
#include "core/params/ByteOrder.h"
#include "core/params/ParameterAddress.h"
#include "core/params/ParameterDistributorSaveContainer.h"
#include "core/params/ParameterTranslator.h"

#include <cstring>

namespace TESK {

PresetPackage::~PresetPackage() = default;

void PresetPackage::set(uint32_t newTag, const void* bytes, int32_t length) {
    tag = newTag;
    if (bytes != nullptr && length > 0) {
        const auto* first = static_cast<const uint8_t*>(bytes);
        // assign copes with bytes inside this package's own payload.
        payload.assign(first, first + length);
    } else {
        payload.clear();
    }
}

void PresetPackage::fromSaveContainer(uint32_t newTag, ParameterDistributorSaveContainer& container) {
    // One pass: a buffer sized first and filled later could be outgrown by a block changed meanwhile.
    std::vector<uint8_t> blob;
    container.writeState(blob);
    tag = newTag;
    payload = std::move(blob);
}

int32_t PresetPackage::write(uint8_t* out, int32_t capacity) const {
    const int32_t size = getLength() + kPackageHeadSize;
    if (out == nullptr) return size;
    if (capacity < size) return 0;
    uint32_t marker = kPackageMarker;
    uint32_t writtenTag = tag;
    if (!translateParameterOut(kPackageMarker, tag, &marker, &writtenTag)) {
        marker = kPackageMarker;
        writtenTag = tag;
    }
    writeLittleEndian32(out, marker);
    writeLittleEndian32(out + 4, writtenTag);
    writeLittleEndian32(out + 8, static_cast<uint32_t>(getLength()));
    if (!payload.empty()) std::memcpy(out + kPackageHeadSize, payload.data(), payload.size());
    return size;
}

int32_t PresetPackage::read(const uint8_t* in, int32_t available) {
    payload.clear();
    tag = kNoPackageTag;
    if (in == nullptr || available < kPackageHeadSize) return 0;
    const auto n = static_cast<int32_t>(readLittleEndian32(in + 8));
    if (n < 1 || n > kMaxPackagePayload) return 0;
    // The declared payload must lie within the bytes given.
    if (n > available - kPackageHeadSize) return 0;
    uint32_t marker = 0xFFFFFFFFu;
    uint32_t readTag = 0xFFFFFFFFu;
    if (translateParameterIn(readLittleEndian32(in), readLittleEndian32(in + 4), &marker, &readTag) &&
        marker == kPackageMarker)
        set(readTag, in + kPackageHeadSize, n);
    if (readTag == 0xFFFFFFFFu || marker == 0xFFFFFFFFu) return 0;
    // A package of another format (or one the translator refuses) is stepped over whole, so that the
    // packages after it are still found.
    return n + kPackageHeadSize;
}

void PresetPackage::setVersion(uint32_t version) {
    uint32_t kind = kVersionKind;
    uint32_t index = version;
    translateParameterOut(kVersionKind, version, &kind, &index);
    uint8_t bytes[4];
    writeLittleEndian32(bytes, index);
    set(kVersionPackageTag, bytes, 4);
}

void PresetPackage::setNameHashVersion(const TextHolder& text) {
    // Fixed by the first call in the process; every caller is expected to pass the same text.
    static const uint32_t version = nameHash(text.getText());
    uint8_t bytes[4];
    writeLittleEndian32(bytes, version);
    set(kVersionPackageTag, bytes, 4);
}

int32_t PresetPackage::getVersion() const {
    if (tag != kVersionPackageTag || payload.size() < 4) return -2;
    const uint32_t stored = readLittleEndian32(payload.data());
    uint32_t translated = 0xFFFFFFFFu;
    translateParameterIn(kVersionKind, stored, nullptr, &translated);
    return static_cast<int32_t>(translated == 0xFFFFFFFFu ? stored : translated);
}

} // namespace TESK
