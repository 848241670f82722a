#include "core/widget/DoubleClickHandler.h"

#include "core/widget/OsServices.h"

namespace TESK {

bool DoubleClickHandler::handleClick(int x, int y, int button, int released) {
    if (released != 0) return false;
    const uint64_t now = osTimeMs();
    // Unsigned difference: a clock that went backwards gives a huge value and no double click.
    if (button == lastButton && x == lastX && y == lastY && now - lastTime <= kDoubleClickWindowMs) {
        if (button == 1)
            onDoubleClick(x, y);
        else if (button == 4)
            onSecondaryDoubleClick(x, y);
        return true;
    }
    lastButton = button;
    lastTime = now;
    lastX = x;
    lastY = y;
    return false;
}

void DoubleClickHandler::onDoubleClick(int, int) {}

void DoubleClickHandler::onSecondaryDoubleClick(int, int) {}

} // namespace TESK
