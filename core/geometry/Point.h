#pragma once

namespace TESK {

class Rect;

// A position in pixels of the plug-in view, y growing downwards. Plain value, any thread.
class Point {
public:
    constexpr Point() = default;
    constexpr Point(float x, float y) : x(x), y(y) {}
    constexpr virtual ~Point() {}
    constexpr Point(const Point&) = default;
    constexpr Point& operator=(const Point&) = default;

    // Inside some rectangle of the region: left and top included, right and bottom excluded.
    bool isInside(const Rect& rect) const;
    // Approximate (fastPow2/fastLog2) Euclidean distance; 0 for the same point.
    float distanceTo(const Point& other) const;
    // Maps the point by quarter turns inside the rectangle: code AND 3 = 1 a quarter turn (inverse of 3),
    // 2 a half turn, 3 a quarter turn the other way, 0 nothing. Only the rectangle's first entry counts.
    void rotateWithin(const Rect& rect, int code);

    float x = 0.0f;
    float y = 0.0f;
};

} // namespace TESK
