#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace TESK {

// How many arguments a script line of a keyword takes for the engine to act on it. Lines with another
// count are silently skipped by the engine; the checker says so.
struct ArgumentCount {
    static constexpr int32_t kAny = std::numeric_limits<int32_t>::max();
    int32_t minimum = 0;
    int32_t maximum = kAny;
};

// False for a text that is not a keyword the engine acts on.
bool argumentCountFor(std::string_view keyword, ArgumentCount& count);

} // namespace TESK
