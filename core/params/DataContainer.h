#pragma once

#include <cstdint>
#include <memory>

namespace TESK {

// The stored form of one data block at a parameter address: kind, index and an owned copy of the bytes
// (none when empty). Copying copies the bytes. Allocates one block per non-empty set; any thread, one at a
// time.
class DataContainer {
public:
    DataContainer() = default;
    DataContainer(uint32_t kind, uint32_t index, const void* bytes = nullptr, int32_t length = 0);
    DataContainer(const DataContainer& other);
    DataContainer& operator=(const DataContainer& other);
    virtual ~DataContainer();

    // Frees the old copy, takes the address, then copies length bytes when bytes is not null and length is
    // above 0; otherwise keeps no bytes (length 0).
    void set(uint32_t newKind, uint32_t newIndex, const void* newBytes, int32_t newLength);

    bool hasAddress(uint32_t otherKind, uint32_t otherIndex) const {
        return kind == otherKind && index == otherIndex;
    }
    // Null when empty; valid until the next set or assignment.
    const uint8_t* getBytes() const { return bytes.get(); }
    int32_t getLength() const { return length; }
    bool holdsBytes() const { return bytes != nullptr && length > 0; }

    uint32_t kind = 0;
    uint32_t index = 0;

private:
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> bytes;
};

} // namespace TESK
