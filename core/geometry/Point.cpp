/*
 * Point operations that need Rect or the fast math: region membership, approximate distance, and
 * quarter-turn mapping inside a rectangle, which Rect::rotateWithin applies to both corners of a
 * rectangle.
 */
#include "core/geometry/Point.h"
#include "core/geometry/Rect.h"
#include "engine/script/FastMath.h"

namespace TESK {

bool Point::isInside(const Rect& rect) const {
    return rect.containsPoint(*this);
}

float Point::distanceTo(const Point& other) const {
    const float dx = other.x - x;
    const float dy = other.y - y;
    const float squared = dx * dx + dy * dy;
    if (!(squared > 0.0f)) return 0.0f;
    return fastPow2(0.5f * fastLog2(squared));
}

void Point::rotateWithin(const Rect& rect, int code) {
    const float oldX = x;
    const float oldY = y;
    // Example for code 2 in the rectangle (0, 0, 10, 20): (3, 5) maps to (7, 15), reflected
    // through the centre.
    switch (code & 3) {
        case 1:
            // The inverse of code 3, so a point stays inside the rectangle wherever it lies.
            x = rect.top + rect.right - oldY;
            y = rect.top - rect.left + oldX;
            break;
        case 2:
            x = rect.left + rect.right - oldX;
            y = rect.top + rect.bottom - oldY;
            break;
        case 3:
            x = oldY + rect.left - rect.top;
            y = rect.left + rect.bottom - oldX;
            break;
        default:
            break;
    }
}

} // namespace TESK
