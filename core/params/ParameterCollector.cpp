/*
 * Keeps its own copies of the registered values and data blocks beside the save container's
 * address registrations, so a saved blob holds exactly those addresses, answered from these
 * copies. fetchFrom refreshes the copies from a source distributor, and sendTo pushes them into a
 * target. Both raise busy while they run, and this object's setters ignore any call that comes
 * back during the walk. Getters answer only from the copies, where the first match wins, and never
 * reach any widget or distributor child.
 */
#include "core/params/ParameterCollector.h"

namespace TESK {

ParameterCollector::ParameterCollector() : ParameterDistributorSaveContainer(Rect(0, 0, 0, 0), nullptr) {}

ParameterCollector::~ParameterCollector() = default;

void ParameterCollector::registerValue(uint32_t kind, uint32_t index, float value) {
    localValues.emplace_back(kind, index, value, false);
    // The base keeps only the address; writeState later calls getParameter, which this class
    // answers from localValues.
    ParameterDistributorSaveContainer::registerValue(kind, index);
}

void ParameterCollector::registerDataBlock(uint32_t kind, uint32_t index, const void* bytes, int32_t length) {
    localDataBlocks.emplace_back(kind, index, bytes, length);
    ParameterDistributorSaveContainer::registerDataBlock(kind, index);
}

void ParameterCollector::sendTo(ParameterDistributor* target, bool notify) {
    if (target == nullptr) return;
    busy = true;
    // By position: the target may call back into this collector (ignored while busy, but it must not
    // invalidate the walk either).
    for (size_t v = 0; v < localValues.size(); ++v) {
        // Copied before the call, so the target receives a fixed value even if the vector changes
        // during the call.
        const ParameterContainer entry = localValues[v];
        target->setParameter(entry.kind, entry.index, notify, entry.value);
    }
    for (size_t d = 0; d < localDataBlocks.size(); ++d) {
        const DataContainer& entry = localDataBlocks[d];
        // Empty blocks are not sent, so the target keeps its own block wherever the snapshot holds
        // none.
        if (entry.holdsBytes())
            target->setParameterData(entry.kind, entry.index, entry.getBytes(), entry.getLength(), notify);
    }
    busy = false;
}

void ParameterCollector::fetchFrom(ParameterDistributor* source) {
    if (source == nullptr) return;
    busy = true;
    for (size_t v = 0; v < localValues.size(); ++v) {
        const uint32_t kind = localValues[v].kind;
        const uint32_t index = localValues[v].index;
        // value starts as the kept value and valid as false, so a source that does not hold the
        // address leaves the entry unchanged.
        float value = localValues[v].value;
        bool valid = false;
        source->getParameter(kind, index, value, valid);
        if (valid) localValues[v].value = value;
    }
    for (size_t d = 0; d < localDataBlocks.size(); ++d) {
        const uint32_t kind = localDataBlocks[d].kind;
        const uint32_t index = localDataBlocks[d].index;
        const void* bytes = nullptr;
        int32_t length = 0;
        bool valid = false;
        source->getParameterData(kind, index, bytes, length, valid);
        // set copies the bytes, because the answered pointer belongs to the source and is valid
        // only until the source changes them.
        if (valid) localDataBlocks[d].set(kind, index, bytes, length);
    }
    busy = false;
}

void ParameterCollector::clearRegistrations() {
    localValues.clear();
    localDataBlocks.clear();
    // Both local lists go along with the base registrations, so the kept entries and the saved
    // addresses stay the same set.
    ParameterDistributorSaveContainer::clearRegistrations();
}

void ParameterCollector::setParameter(uint32_t kind, uint32_t index, bool, float value) {
    if (busy) return;
    // Duplicate registrations of one address all take the value, while getParameter stops at the
    // first.
    for (ParameterContainer& entry : localValues)
        if (entry.hasAddress(kind, index)) entry.value = value;
}

void ParameterCollector::getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) {
    for (const ParameterContainer& entry : localValues) {
        if (entry.hasAddress(kind, index)) {
            value = entry.value;
            valid = true;
            return;
        }
    }
}

void ParameterCollector::setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                                          bool) {
    if (busy) return;
    // One copy first: the bytes may be one of these entries' own, which the first assignment would free.
    const DataContainer incoming(kind, index, bytes, length);
    for (DataContainer& entry : localDataBlocks)
        if (entry.hasAddress(kind, index)) entry = incoming;
}

void ParameterCollector::getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                                          bool& valid) {
    for (const DataContainer& entry : localDataBlocks) {
        // An entry registered with an empty block does not answer, so a later duplicate that holds
        // bytes can; with none, valid stays false.
        if (entry.hasAddress(kind, index) && entry.holdsBytes()) {
            bytes = entry.getBytes();
            length = entry.getLength();
            valid = true;
            return;
        }
    }
}

} // namespace TESK
