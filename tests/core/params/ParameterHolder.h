/*
 * A test node for the parameter tree. It stores exactly the values and blocks given to it, answers
 * and accepts only those addresses, counts the set and get calls that reach it, and forwards every
 * call to the base container so its children see it too. Tests hold addresses first, attach the
 * node under a root, and afterwards read the maps, counters and lastNotify to see what a load or
 * visit did.
 */
#pragma once

#include "core/params/ParameterDistributorContainer.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace TESK {

// A node of the parameter tree for tests: it holds the values and data blocks it was given (and only those),
// answers them like an editor or effect would, counts the calls that reached it, and passes every call on to
// its own children.
class ParameterHolder : public ParameterDistributorContainer {
public:
    using Address = std::pair<uint32_t, uint32_t>;

    ParameterHolder() : ParameterDistributorContainer(Rect(), nullptr) {}

    void holdValue(uint32_t kind, uint32_t index, float value) { values[{kind, index}] = value; }
    void holdBlock(uint32_t kind, uint32_t index, std::vector<uint8_t> bytes) {
        blocks[{kind, index}] = std::move(bytes);
    }
    // value() and block() use map::at, so asking for an address never held throws
    // std::out_of_range.
    float value(uint32_t kind, uint32_t index) const { return values.at({kind, index}); }
    const std::vector<uint8_t>& block(uint32_t kind, uint32_t index) const {
        return blocks.at({kind, index});
    }

    // Every call is counted, even for an address this node does not hold. Only held addresses
    // change.
    void setParameter(uint32_t kind, uint32_t index, bool notify, float newValue) override {
        ++setCalls;
        lastNotify = notify;
        if (auto found = values.find({kind, index}); found != values.end()) found->second = newValue;
        ParameterDistributorContainer::setParameter(kind, index, notify, newValue);
    }
    // The node answers first, then still forwards, so a child holding the same address can
    // overwrite the answer and valid.
    void getParameter(uint32_t kind, uint32_t index, float& answer, bool& valid) override {
        ++getCalls;
        if (auto found = values.find({kind, index}); found != values.end()) {
            answer = found->second;
            valid = true;
        }
        ParameterDistributorContainer::getParameter(kind, index, answer, valid);
    }
    void setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                          bool notify) override {
        ++setDataCalls;
        if (auto found = blocks.find({kind, index}); found != blocks.end()) {
            const auto* first = static_cast<const uint8_t*>(bytes);
            // A null pointer or non-positive length stores an empty block rather than reading from
            // bytes.
            found->second.assign(first, first + (bytes != nullptr && length > 0 ? length : 0));
        }
        ParameterDistributorContainer::setParameterData(kind, index, bytes, length, notify);
    }
    // A held block answers at once and is not forwarded, unlike getParameter.
    void getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                          bool& valid) override {
        if (auto found = blocks.find({kind, index}); found != blocks.end()) {
            bytes = found->second.data();
            length = static_cast<int32_t>(found->second.size());
            valid = true;
            return;
        }
        ParameterDistributorContainer::getParameterData(kind, index, bytes, length, valid);
    }

    std::map<Address, float> values;
    std::map<Address, std::vector<uint8_t>> blocks;
    // setCalls and setDataCalls count calls for any address; getCalls counts value queries only.
    int setCalls = 0;
    int getCalls = 0;
    int setDataCalls = 0;
    bool lastNotify = false;
};

} // namespace TESK
