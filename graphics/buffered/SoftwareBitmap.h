#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

// A bitmap of the software backend: its own RGBA copy, rows from the top.
struct SoftwareBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // width x height x 4
};

} // namespace TESK
