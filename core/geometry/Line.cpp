/*
 * Turns a segment between integer end points into the pixels it covers, kept as parallel x and y
 * arrays. It also measures against the segment: an approximate length, the crossing with another
 * line and the projection of a point, the last two as an offset from the first end point along the
 * major axis. Only the constructor rasterises by itself; changed end points need a rasterise call.
 */
#include "core/geometry/Line.h"
#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TESK {

namespace {

// Rounds halves upwards: 2.5 gives 3, -2.5 gives -2.
int32_t roundToPixel(float value) {
    return static_cast<int32_t>(std::floor(value + 0.5f));
}

} // namespace

Line::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : x0(x0), y0(y0), x1(x1), y1(y1) {
    rasterise();
}

void Line::rasterise() {
    xs.clear();
    ys.clear();
    pointCount = 0;
    // 64-bit differences cannot overflow even for end points at opposite ends of the int32 range.
    const int64_t dx = int64_t(x1) - x0;
    const int64_t dy = int64_t(y1) - y0;
    if (dx == 0 && dy == 0) return;

    const int32_t stepX = dx > 0 ? 1 : -1;
    const int32_t stepY = dy > 0 ? 1 : -1;
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    xs.reserve(static_cast<size_t>(steps + 1));
    ys.reserve(static_cast<size_t>(steps + 1));

    if (dx == 0 || dy == 0) {
        for (int64_t i = 0; i <= steps; ++i) {
            xs.push_back(dx == 0 ? x0 : static_cast<int32_t>(x0 + stepX * i));
            ys.push_back(dy == 0 ? y0 : static_cast<int32_t>(y0 + stepY * i));
        }
    } else {
        const float slope = static_cast<float>(dy) / static_cast<float>(dx);
        const float steepness = std::fabs(slope);
        // Example (0, 0) to (2, 4): steepness is 2, y runs 0..4 and x = round(i / 2) gives 0, 1,
        // 1, 2, 2.
        if (steepness > 1.0f) {
            for (int64_t i = 0; i <= steps; ++i) {
                ys.push_back(static_cast<int32_t>(y0 + stepY * i));
                xs.push_back(
                    roundToPixel(static_cast<float>(x0) + stepX * (static_cast<float>(i) / steepness)));
            }
        } else {
            for (int64_t i = 0; i <= steps; ++i) {
                xs.push_back(static_cast<int32_t>(x0 + stepX * i));
                ys.push_back(
                    roundToPixel(static_cast<float>(y0) + stepY * (static_cast<float>(i) * steepness)));
            }
        }
    }
    pointCount = static_cast<int32_t>(xs.size());
}

float Line::length() const {
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    const float squared = dx * dx + dy * dy;
    if (!(squared > 0.0f)) return 0.0f;
    // Square root as 2 to the power of half the base-2 logarithm; (0, 0) to (3, 4) gives about 5.
    return fastPow2(0.5f * fastLog2(squared));
}

Rect Line::boundingRect() const {
    return Rect(static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
                static_cast<float>(std::max(x0, x1)), static_cast<float>(std::max(y0, y1)));
}

int Line::intersectionOffset(const Line& other) const {
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const int64_t odx = int64_t(other.x1) - other.x0, ody = int64_t(other.y1) - other.y0;
    if ((dx == 0 && dy == 0) || (odx == 0 && ody == 0)) return -1;
    // Equal cross products mean parallel or collinear lines.
    if (dx * ody == dy * odx) return -1;

    // Each line as a x + b y = c.
    const int64_t a1 = dy, b1 = -dx, c1 = a1 * x0 + b1 * y0;
    const int64_t a2 = ody, b2 = -odx, c2 = a2 * other.x0 + b2 * other.y0;
    // Cramer's rule. Example: (0, 0)-(10, 10) against (0, 10)-(10, 0) gives a determinant of -200
    // and the crossing (5, 5). This line is not flatter than 45 degrees, so the offset is taken
    // along y: 5.
    const float inverse = 1.0f / static_cast<float>(a1 * b2 - a2 * b1);
    const float crossX = std::floor(static_cast<float>(b2 * c1 - b1 * c2) * inverse + 0.5f);
    const float crossY = std::floor(static_cast<float>(a1 * c2 - a2 * c1) * inverse + 0.5f);

    const Point crossing(crossX, crossY);
    if (!boundingRect().containsPoint(crossing) || !other.boundingRect().containsPoint(crossing)) return -1;
    const float offset = std::llabs(dy) < std::llabs(dx) ? crossX - x0 : crossY - y0;
    return static_cast<int>(std::fabs(offset));
}

int Line::projectionOffset(const Point& point) const {
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    if (dx == 0.0f && dy == 0.0f) return 0;
    // Dot product over the length gives the distance along the line, approximate because length
    // is.
    const float along = (dy * (point.y - y0) + dx * (point.x - x0)) / length();
    const float angle = std::atan2(dy, dx);
    // Example: line (0, 0)-(10, 0) and point (4, 7): along is about 4 and the angle 0, so x rounds
    // to 4, which lies inside 0..10, and the offset is 4.
    if (std::fabs(dx) < std::fabs(dy)) {
        const float projected = std::floor(std::sin(angle) * along + 0.5f) + y0;
        const float clamped = std::clamp(projected, float(std::min(y0, y1)), float(std::max(y0, y1)));
        return static_cast<int>(std::fabs(clamped - y0));
    }
    const float projected = std::floor(std::cos(angle) * along + 0.5f) + x0;
    const float clamped = std::clamp(projected, float(std::min(x0, x1)), float(std::max(x0, x1)));
    return static_cast<int>(std::fabs(clamped - x0));
}

} // namespace TESK
