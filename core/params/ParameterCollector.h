#pragma once

#include "core/params/ParameterDistributorSaveContainer.h"

#include <vector>

namespace TESK {

// A snapshot of values and data blocks: a save container that holds its registered addresses itself
// instead of finding them in a subtree. It fetches the current values from another distributor, pushes its
// own into one, and saves and loads them as a state blob. The sampled instrument keeps two as clipboards
// for copying settings between zones.
//
// Its setters change only its own entries (nothing reaches children) and are ignored while it pushes or
// fetches, so a target that reports a change back cannot alter the snapshot being sent. One thread at a
// time (the GUI thread); no lock.
class ParameterCollector : public ParameterDistributorSaveContainer {
public:
    ParameterCollector();
    ~ParameterCollector() override;

    // Keeps (kind, index, value) and registers the address for saving.
    void registerValue(uint32_t kind, uint32_t index, float value);
    // Keeps a copy of the bytes and registers the address for saving.
    void registerDataBlock(uint32_t kind, uint32_t index, const void* bytes, int32_t length);
    // Every value, then every data block that holds bytes, into the target. Nothing for a null target.
    void sendTo(ParameterDistributor* target, bool notify);
    // Asks the source for every address kept; entries it does not answer keep their values. Nothing for a
    // null source.
    void fetchFrom(ParameterDistributor* source);
    void clearRegistrations() override;

    // Every entry with the address takes the value (none while busy).
    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override;
    // The first entry with the address answers.
    void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) override;
    // Every entry with the address takes a copy (none while busy).
    void setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                          bool notify) override;
    // The first entry with the address that holds bytes answers; empty entries are passed over.
    void getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                          bool& valid) override;

    const std::vector<ParameterContainer>& getLocalValues() const { return localValues; }
    const std::vector<DataContainer>& getLocalDataBlocks() const { return localDataBlocks; }
    bool isBusy() const { return busy; }

private:
    std::vector<ParameterContainer> localValues;
    std::vector<DataContainer> localDataBlocks;
    bool busy = false;
};

} // namespace TESK
