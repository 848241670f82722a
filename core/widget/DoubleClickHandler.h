#pragma once

#include <cstdint>

namespace TESK {

// Turns presses into double clicks for the primary (1) and the secondary (4) button: a press is a double
// click when it has the same button code and the same integer position as the first press of the pair and
// comes at most 399 ms after it. The first press is not replaced by the second, so a third press within the
// window of the first is a double click too. Releases never count and never disturb the stored press.
//
// GUI thread only. Reads the OS layer's millisecond clock (0 without an OS layer); allocates nothing.
class DoubleClickHandler {
public:
    static constexpr uint64_t kDoubleClickWindowMs = 399;

    virtual ~DoubleClickHandler() = default;

    // x and y are the pointer position cut to integers by the caller; released is non-zero for a release.
    // Answers true when the press completed a double click (after calling the matching hook).
    virtual bool handleClick(int x, int y, int button, int released);
    // Primary-button double click; nothing here.
    virtual void onDoubleClick(int x, int y);
    // Secondary-button double click; nothing here.
    virtual void onSecondaryDoubleClick(int x, int y);

    // The press that opened the current window: button code (0 before any press), time in ms, position.
    int32_t lastButton = 0;
    uint64_t lastTime = 0;
    int64_t lastX = 0;
    int64_t lastY = 0;
};

} // namespace TESK
