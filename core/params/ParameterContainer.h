#pragma once

#include <cstdint>

namespace TESK {

// The stored form of one value at a parameter address: what a save container registers for saving and what
// a collector keeps. keepValue: the stored value stands in when nobody answers the address at save time.
// A plain record; copy it freely.
class ParameterContainer {
public:
    ParameterContainer(uint32_t kind, uint32_t index, float value, bool keepValue)
        : kind(kind), index(index), value(value), keepValue(keepValue) {}
    virtual ~ParameterContainer() = default;
    ParameterContainer(const ParameterContainer&) = default;
    ParameterContainer& operator=(const ParameterContainer&) = default;

    bool hasAddress(uint32_t otherKind, uint32_t otherIndex) const {
        return kind == otherKind && index == otherIndex;
    }

    uint32_t kind;
    uint32_t index;
    float value;
    bool keepValue;
};

} // namespace TESK
