#pragma once

#include "core/params/DataContainer.h"
#include "core/params/ParameterContainer.h"
#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

// A named node of the parameter tree that knows which addresses of its subtree make up its saved state.
// Code registers addresses with it; it then writes their current values and data blocks into a state blob
// and applies such a blob back, both through its own ParameterDistributor operations (so through the
// subtree, or through a subclass that holds the values). The plug-in instance, every sample zone and the
// parameter collector are save containers; the instance's blob is the payload of the state package.
//
// The state blob, all numbers little-endian, no gaps:
//   the container name, its characters and one zero byte (L bytes)
//   uint32 total size of the blob, counted from its first byte
//   per registered value, in order: kind, index, float32 value (12 bytes)
//   per registered data block that is answered, in order: kind, index, int32 n, then n bytes
// An index of 0xFFFFFFFF marks a placeholder that readers skip: the value was not answered, or the
// translator does not let its address be saved (without one, only the named kinds keep their index).
//
// Blobs come from hosts and files and are checked before anything is applied: readState is given the bytes
// it may read, and a blob that does not parse to its end applies nothing.
//
// GUI thread and the host's dispatcher thread, one at a time; no lock. Writing allocates the blob.
class ParameterDistributorSaveContainer : public ParameterDistributorContainer {
public:
    // Answer of readState for a refused blob: too large, truncated or corrupt. Nothing is applied.
    static constexpr int32_t kStateRefused = 1;
    // Largest total size readState accepts.
    static constexpr uint32_t kMaxStateSize = 100000000u;

    // The name starts as "Unnamed".
    ParameterDistributorSaveContainer(const Rect& rect, ActionListener* listener);
    ~ParameterDistributorSaveContainer() override;

    // The name written at the start of blobs (at most 49999 characters), and the widget name too. Blobs are
    // accepted under it or under its md5HexDigest. A zone or collector that must read the blobs of others
    // keeps the default name.
    void setName(const char* name) override;
    const TextHolder& getContainerName() const { return containerName; }
    const TextHolder& getHashedName() const { return hashedName; }
    bool matchesName(const char* text) const;

    // Each call appends an entry, also for an address already registered. Register values only under value
    // kinds: a value under a data kind would be read back as a data block.
    void registerValue(uint32_t kind, uint32_t index);
    void registerDataBlock(uint32_t kind, uint32_t index);
    // Applied in order before every accepted blob.
    void registerDefaultValue(uint32_t kind, uint32_t index, float value);
    // Kept, never applied.
    void registerDefaultDataBlock(uint32_t kind, uint32_t index, const void* bytes, int32_t length);
    // Empties the registered values, data blocks and both default lists (before a rebuild).
    virtual void clearRegistrations();
    // Asked before readState sets a loaded value; true here.
    virtual bool acceptLoadedValue(uint32_t kind, uint32_t index, float value);

    // The size a blob written now would have. The subtree may answer differently by the time the blob is
    // written: prefer the one-pass writeState(std::vector) to sizing a buffer with this.
    virtual int32_t getStateSize();
    // Writes the blob in one pass; its size field is the size of what was written.
    virtual void writeState(std::vector<uint8_t>& blob);
    // Writes the blob into buffer when it fits in capacity bytes and answers its size; writes nothing and
    // answers 0 when it does not fit (for example when a data block grew since getStateSize).
    int32_t writeState(uint8_t* buffer, int32_t capacity);
    // Applies a blob of which `available` bytes may be read. Answers its total size; 0 when it belongs to
    // another container (or holds no name within the bytes); kStateRefused when its size is above
    // kMaxStateSize or beyond the bytes available, or when a record is cut off or has a negative length. Only
    // an accepted blob applies anything: first the default values, then every record in order, values
    // through setParameter and blocks with n > 0 through setParameterData, all with notify set.
    virtual int32_t readState(const uint8_t* blob, int32_t available);

    // False for an empty state or a file that cannot be written.
    virtual bool saveStateToFile(const char* path);
    // Reads the file through the OS layer; true when readState accepted it with a size above 0.
    virtual bool loadStateFromFile(const char* path);

    // For every registered value (data block) that this container answers: the target's setParameter
    // (setParameterData) with notify set.
    virtual void visitValues(ParameterDistributor* target);
    virtual void visitDataBlocks(ParameterDistributor* target);

    const std::vector<ParameterContainer>& getSavedValues() const { return savedValues; }
    const std::vector<DataContainer>& getSavedDataBlocks() const { return savedDataBlocks; }

protected:
    TextHolder containerName;
    TextHolder hashedName;
    std::vector<ParameterContainer> savedValues;
    std::vector<DataContainer> savedDataBlocks; // addresses only
    std::vector<ParameterContainer> defaultValues;
    std::vector<DataContainer> defaultDataBlocks;

private:
    // Walks the records between `first` and `size` without applying anything; false when one is cut off or
    // has a negative length.
    bool recordsAreWellFormed(const uint8_t* blob, uint32_t first, uint32_t size) const;
    void applyRecords(const uint8_t* blob, uint32_t first, uint32_t size);
};

} // namespace TESK
