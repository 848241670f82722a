/*
 * Builds the 1024-entry single-period sine table on the first call, as a function-local static,
 * and returns a pointer to its data on every call.
 */
#include "dsp/effects/modulation/TableSine.h"

#include <array>

namespace TESK {

namespace {

std::array<float, 1024> buildTable() {
    std::array<float, 1024> table{};
    const float step = static_cast<float>(kTwoPi / 1024.0);
    for (int i = 0; i < 1024; ++i) table[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) * step);
    return table;
}

} // namespace

const float* tableSine1024() {
    static const std::array<float, 1024> table = buildTable();
    return table.data();
}

} // namespace TESK
