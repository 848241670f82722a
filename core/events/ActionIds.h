#pragma once

#include <cstdint>

namespace TESK {

// Action ids of the framework core. Ids are fixed 32-bit patterns written into both the thrower and its
// listeners, never computed from names at run time; other subsystems define theirs beside the classes that
// throw them. Changing a value breaks every listener that tests it.

// The empty event: what an empty queue answers and what every queue slot starts as.
inline constexpr uint32_t actionNone = 0x6AA9347E;
// a = redraw index, data = the Rect to redraw (absolute coordinates, valid during delivery only).
inline constexpr uint32_t actionRedrawRect = 0x8DC743A5;
// The root turns it into a redraw of the whole view.
inline constexpr uint32_t actionRefresh = 0x3CC69EB2;
inline constexpr uint32_t actionWidgetShown = 0x31BAD67F;
inline constexpr uint32_t actionWidgetHidden = 0xFA2327E8;
// data = the previous Rect.
inline constexpr uint32_t actionWidgetMoved = 0xA5ADB2B7;
// text = the help text.
inline constexpr uint32_t actionHelpText = 0xB732F29A;
// a = x, b = y of the double click (integers).
inline constexpr uint32_t actionHelpShow = 0x9261D7F1;
inline constexpr uint32_t actionHelpHide = 0x371B2FB1;
// a = timer id, b = repeats remaining, x = interval in seconds, data = the timer container, no sender.
inline constexpr uint32_t actionTimerFired = 0x3A20F0AA;
// a = the watch id. Also the script rebuild's announcement on the GUI-to-audio queue.
inline constexpr uint32_t actionValueWatched = 0x68A18A8C;
// a = current time in milliseconds, x = frames per second.
inline constexpr uint32_t actionTick = 0xC45F45F8;
// data = the widget, a = frames per second, b non-zero = update only while visible.
inline constexpr uint32_t actionAddAnimation = 0x58067869;
// data = the widget.
inline constexpr uint32_t actionRemoveAnimation = 0x2EC1B384;

} // namespace TESK
