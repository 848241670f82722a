#pragma once

#include <cstdint>

namespace TESK {

// What the editor shows where no widget draws: every redraw clears the area it redraws to this before
// the widgets draw, so nothing of an earlier frame stays behind, and every window side agrees. White, as
// a fresh pixel buffer starts.
inline constexpr uint8_t kEditorBackgroundLevel = 255;

} // namespace TESK
