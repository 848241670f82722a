#pragma once

#include <cstdint>
#include <tuple>

namespace TESK {

// The key of a container's routing cache: an address, ordered by kind, then by index.
class BasicParameter {
public:
    BasicParameter(uint32_t kind, int32_t index) : kind(kind), index(index) {}
    virtual ~BasicParameter() = default;
    BasicParameter(const BasicParameter&) = default;
    BasicParameter& operator=(const BasicParameter&) = default;

    bool operator<(const BasicParameter& other) const {
        return std::tie(kind, index) < std::tie(other.kind, other.index);
    }

    uint32_t kind;
    int32_t index;
};

} // namespace TESK
