#pragma once

#include "core/geometry/Point.h"

namespace TESK {

// A float rectangle in pixels that can head a chain of further rectangles, so that one Rect stands for a
// region: a point, rectangle or segment belongs to the region when it belongs to any rectangle of the
// chain. Inside means left <= x < right and top <= y < bottom.
//
// The Rect owns its chain (`next`): copies are deep, destroying frees the chain. Operations marked "first"
// touch only the head rectangle. Plain value, one thread at a time; copying a chain allocates.
class Rect {
public:
    Rect() = default;
    Rect(float left, float top, float right, float bottom);
    Rect(const Point& origin, float width, float height);
    // The bounding box of the two points.
    Rect(const Point& corner, const Point& otherCorner);
    Rect(const Rect& other);
    Rect(Rect&& other) noexcept;
    Rect& operator=(const Rect& other);
    Rect& operator=(Rect&& other) noexcept;
    virtual ~Rect();

    // Copies the sides and the whole chain, reusing this chain's rectangles and freeing those in excess.
    void assign(const Rect& other);

    // other's first rectangle overlaps a rectangle of the region with positive area (touching edges do not).
    bool intersects(const Rect& other) const;
    // A rectangle of the region holds other's first rectangle, edges included.
    bool containsRect(const Rect& other) const;
    bool containsPoint(const Point& point) const;
    // The segment's bounding box, widened by 1 on its right and lower side (the pixels a line covers),
    // overlaps a rectangle of the region with positive area.
    bool intersectsSegment(float x0, float y0, float x1, float y1) const;
    // Clips a segment for drawing: unchanged when both ends lie in the region; otherwise the ends are
    // moved along the segment onto the first rectangle's edges (left, right - 1, top, bottom - 1); a
    // segment that misses that rectangle collapses to its first end point.
    void clipSegment(float& x0, float& y0, float& x1, float& y1) const;
    // Every rectangle of the region has no width or no height (a NaN side counts as no extent).
    bool isEmpty() const;

    // First: moves left and right by dx, top and bottom by dy.
    void offset(float dx, float dy);
    float centerX() const { return left + (right - left) * 0.5f; }
    float centerY() const { return top + (bottom - top) * 0.5f; }
    float getWidth() const { return right - left; }
    float getHeight() const { return bottom - top; }
    // First: for an odd code, exchanges width and height keeping the top-left corner.
    void swapForQuarterTurn(int code);
    // First: the rectangle spanned by both corners mapped with Point::rotateWithin(bounds, code).
    void rotateWithin(const Rect& bounds, int code);
    // First: grows to include other's first rectangle, axis by axis. A zero-width or zero-height other adds
    // nothing; an axis of no extent here takes the other's extent on that axis.
    void unite(const Rect& other);
    // Grows rect's first rectangle to contain every rectangle of the region.
    static void boundingBox(const Rect& region, Rect& rect);

    // Number of rectangles in the region (1 for a plain rectangle).
    int countRects() const;

    Rect* next = nullptr; // owned
    float top = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;

private:
    void deleteChain();
};

} // namespace TESK
