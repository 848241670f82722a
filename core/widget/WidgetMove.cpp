/*
 * Offsets a widget's rectangle by whole units and throws actionWidgetMoved with the pre-move
 * rectangle; zero offsets do nothing.
 */
#include "core/widget/WidgetMove.h"

#include "core/events/ActionIds.h"
#include "core/geometry/Rect.h"
#include "core/widget/Widget.h"

namespace TESK {

void moveWidgetBy(Widget& widget, int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    Rect previous(widget.rect);
    widget.rect.offset(static_cast<float>(dx), static_cast<float>(dy));
    widget.throwEvent(actionWidgetMoved, 0, 0, nullptr, &previous);
}

} // namespace TESK
