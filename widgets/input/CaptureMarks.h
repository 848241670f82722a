#pragma once

#include "core/widget/Widget.h"

namespace TESK {

// Sets the capture marks on the widget and every ancestor, so the containers keep handing it the next
// button call (button) or pointer moves (move) even outside its rectangle.
inline void markCaptureUpwards(Widget* widget, bool button, bool move) {
    for (; widget != nullptr; widget = widget->parent) {
        if (button) widget->captureButton = true;
        if (move) widget->captureMove = true;
    }
}

} // namespace TESK
