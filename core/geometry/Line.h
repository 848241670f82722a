#pragma once

#include "core/geometry/Point.h"
#include "core/geometry/Rect.h"

#include <cstdint>
#include <vector>

namespace TESK {

// The integer pixels between two end points, computed once at construction (float slope, rounded to the
// nearest pixel). Plain value, one thread at a time; constructing and copying allocate the raster.
class Line {
public:
    Line() = default;
    Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    Line(const Line&) = default;
    Line& operator=(const Line&) = default;
    virtual ~Line() = default;

    // Recomputes the raster points from the end points: max(|dx|, |dy|) + 1 points from (x0, y0) to
    // (x1, y1), none when the end points coincide.
    void rasterise();
    // Approximate (fastPow2/fastLog2) length; 0 for coinciding end points.
    float length() const;
    // Rect(min x, min y, max x, max y) of the end points.
    Rect boundingRect() const;
    // Where the infinite lines through both cross, as the distance from this line's first end point along
    // its major axis; -1 when either line is a point, they are parallel, or the crossing lies outside
    // either bounding rectangle (right and bottom edges excluded, so a horizontal or vertical line, whose
    // box has no area, never reports a crossing).
    int intersectionOffset(const Line& other) const;
    // The point projected onto the line, as a distance from the first end point along the major axis,
    // clamped to the line's extent; 0 for coinciding end points.
    int projectionOffset(const Point& point) const;

    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t pointCount = 0;
    std::vector<int32_t> xs; // x of each raster point
    std::vector<int32_t> ys; // y of each raster point
};

} // namespace TESK
