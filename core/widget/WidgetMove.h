#pragma once

#include <cstdint>

namespace TESK {

class Widget;

// Moves a widget by whole units, relative to where it is: its rectangle (the first of its chain) is offset
// and the widget throws actionWidgetMoved with a copy of the rectangle from before the move as the data
// (valid during the delivery only), a = b = 0, no text. Nothing at all when both offsets are 0. Tooltips,
// knobs, displays and text boxes place themselves with it. GUI thread.
void moveWidgetBy(Widget& widget, int32_t dx, int32_t dy);

} // namespace TESK
