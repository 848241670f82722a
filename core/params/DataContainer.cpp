#include "core/params/DataContainer.h"

#include <cstring>

namespace TESK {

DataContainer::DataContainer(uint32_t kind, uint32_t index, const void* bytes, int32_t length) {
    set(kind, index, bytes, length);
}

DataContainer::DataContainer(const DataContainer& other) {
    set(other.kind, other.index, other.bytes.get(), other.length);
}

DataContainer& DataContainer::operator=(const DataContainer& other) {
    if (this != &other) set(other.kind, other.index, other.bytes.get(), other.length);
    return *this;
}

DataContainer::~DataContainer() = default;

void DataContainer::set(uint32_t newKind, uint32_t newIndex, const void* newBytes, int32_t newLength) {
    // The source may be this container's own bytes (a holder answering its own block back to itself), so
    // copy before freeing.
    std::unique_ptr<uint8_t[]> copy;
    int32_t copied = 0;
    if (newBytes != nullptr && newLength > 0) {
        copy = std::make_unique<uint8_t[]>(static_cast<size_t>(newLength));
        std::memcpy(copy.get(), newBytes, static_cast<size_t>(newLength));
        copied = newLength;
    }
    kind = newKind;
    index = newIndex;
    bytes = std::move(copy);
    length = copied;
}

} // namespace TESK
