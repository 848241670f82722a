#pragma once

#include <cstdint>

namespace TESK {

// Thrown by RadioButtonContainer and TabContainer: a = new index, b = previous index.
inline constexpr uint32_t actionSelectionChanged = 0x61A4BC4C;
// Thrown by RadioButtonContainer (a = the index that was selected) and TabContainer (a = b = 0).
inline constexpr uint32_t actionSelectionCleared = 0xDEEABD0C;
// Thrown by Browser after a click: a = current page index.
inline constexpr uint32_t actionPageChanged = 0xA2359F2C;

} // namespace TESK
