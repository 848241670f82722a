/*
 * Implements the region as a head rectangle owning a singly linked chain through next. Copies go
 * through assign, which reuses existing chain nodes and frees the surplus; moves hand the chain
 * over. Destruction and move assignment free the chain iteratively with deleteChain. Membership
 * and overlap queries walk the whole chain, while the transforms and unite change only the head.
 */
#include "core/geometry/Rect.h"

#include <algorithm>

namespace TESK {

Rect::Rect(float left, float top, float right, float bottom)
    : top(top), left(left), bottom(bottom), right(right) {}

Rect::Rect(const Point& origin, float width, float height)
    : top(origin.y), left(origin.x), bottom(origin.y + height), right(origin.x + width) {}

Rect::Rect(const Point& corner, const Point& otherCorner)
    : top(std::min(corner.y, otherCorner.y)), left(std::min(corner.x, otherCorner.x)),
      bottom(std::max(corner.y, otherCorner.y)), right(std::max(corner.x, otherCorner.x)) {}

// next starts null from its member initialiser, so assign allocates a fresh node for each further
// rectangle of other.
Rect::Rect(const Rect& other) {
    assign(other);
}

Rect::Rect(Rect&& other) noexcept
    : next(other.next), top(other.top), left(other.left), bottom(other.bottom), right(other.right) {
    // other keeps its sides but no longer owns the chain, so its destructor frees nothing.
    other.next = nullptr;
}

Rect& Rect::operator=(const Rect& other) {
    assign(other);
    return *this;
}

Rect& Rect::operator=(Rect&& other) noexcept {
    if (this != &other) {
        // This region's own chain is freed before taking other's.
        deleteChain();
        next = other.next;
        other.next = nullptr;
        top = other.top;
        left = other.left;
        bottom = other.bottom;
        right = other.right;
    }
    return *this;
}

Rect::~Rect() {
    deleteChain();
}

void Rect::deleteChain() {
    // Unlinked one by one so a long region does not recurse through every destructor.
    Rect* rest = next;
    next = nullptr;
    while (rest != nullptr) {
        Rect* const following = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
}

void Rect::assign(const Rect& other) {
    if (this == &other) return;
    Rect* target = this;
    const Rect* source = &other;
    while (true) {
        target->top = source->top;
        target->left = source->left;
        target->bottom = source->bottom;
        target->right = source->right;
        source = source->next;
        if (source == nullptr) break;
        // Example: copying a 1-rectangle region over a 3-rectangle one writes the head and breaks
        // out of the loop, and the deleteChain below frees the other two. Copying 3 over 1
        // allocates two nodes.
        if (target->next == nullptr) target->next = new Rect();
        target = target->next;
    }
    target->deleteChain();
}

bool Rect::intersects(const Rect& other) const {
    for (const Rect* r = this; r != nullptr; r = r->next) {
        if (other.top < r->bottom && other.bottom > r->top && other.right > r->left && other.left < r->right)
            return true;
    }
    return false;
}

bool Rect::containsRect(const Rect& other) const {
    for (const Rect* r = this; r != nullptr; r = r->next) {
        if (r->left <= other.left && other.right <= r->right && r->top <= other.top &&
            other.bottom <= r->bottom)
            return true;
    }
    return false;
}

bool Rect::containsPoint(const Point& point) const {
    for (const Rect* r = this; r != nullptr; r = r->next) {
        if (r->left <= point.x && point.x < r->right && r->top <= point.y && point.y < r->bottom) return true;
    }
    return false;
}

bool Rect::intersectsSegment(float x0, float y0, float x1, float y1) const {
    // Example: the segment (2, 3) to (5, 1) tests the box (2, 1, 6, 4).
    const Rect box(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1.0f, std::max(y0, y1) + 1.0f);
    return intersects(box);
}

void Rect::clipSegment(float& x0, float& y0, float& x1, float& y1) const {
    // The early return checks the whole region, but the clipping below uses only the head
    // rectangle.
    if (containsPoint(Point(x0, y0)) && containsPoint(Point(x1, y1))) return;

    // The pixels of the first rectangle: columns left .. right - 1, rows top .. bottom - 1.
    const double minX = left, maxX = right - 1.0f, minY = top, maxY = bottom - 1.0f;
    const double dx = double(x1) - x0, dy = double(y1) - y0;

    // Does any part of the segment lie in that box? (Liang-Barsky.) A segment that crosses the box with
    // both ends outside keeps its visible middle; only one that misses it collapses.
    double enter = 0.0, leave = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
    bool visible = true;
    for (int i = 0; i < 4 && visible; ++i) {
        // A segment parallel to an edge is outside when its start lies beyond that edge; NaN also
        // fails the test.
        if (p[i] == 0.0) {
            if (!(q[i] >= 0.0)) visible = false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0.0) {
                enter = std::max(enter, t);
            } else {
                leave = std::min(leave, t);
            }
            // enter and leave are the fractions along the segment where it enters and leaves the
            // box; once enter passes leave, no part is inside.
            if (enter > leave) visible = false;
        }
    }
    if (!visible) {
        x1 = x0;
        y1 = y0;
        return;
    }

    // Move each end beyond an edge onto it along the segment, edge by edge: left, right, top, bottom.
    auto pullIn = [&](float& x, float& y, float otherX, float otherY) {
        // Example in a head of (0, 0, 10, 10): the end (-5, 0) of the segment to (5, 10) moves to
        // (0, 5), as the segment crosses x = 0 halfway.
        if (x < left) {
            y = y + (otherY - y) * ((left - x) / (otherX - x));
            x = left;
        }
        if (x > right - 1.0f) {
            y = y + (otherY - y) * ((right - 1.0f - x) / (otherX - x));
            x = right - 1.0f;
        }
        if (y < top) {
            x = x + (otherX - x) * ((top - y) / (otherY - y));
            y = top;
        }
        if (y > bottom - 1.0f) {
            x = x + (otherX - x) * ((bottom - 1.0f - y) / (otherY - y));
            y = bottom - 1.0f;
        }
    };
    pullIn(x0, y0, x1, y1);
    // The second end is pulled against the already moved first end, which lies on the same line.
    pullIn(x1, y1, x0, y0);
}

bool Rect::isEmpty() const {
    for (const Rect* r = this; r != nullptr; r = r->next) {
        const bool hasWidth = r->left < r->right || r->left > r->right;
        const bool hasHeight = r->top < r->bottom || r->top > r->bottom;
        if (hasWidth && hasHeight) return false;
    }
    return true;
}

void Rect::offset(float dx, float dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void Rect::swapForQuarterTurn(int code) {
    if ((code & 1) == 0) return;
    // Example: (0, 0, 30, 10) with an odd code becomes (0, 0, 10, 30).
    const float width = right - left;
    const float height = bottom - top;
    right = left + height;
    bottom = top + width;
}

void Rect::rotateWithin(const Rect& bounds, int code) {
    Point topLeft(left, top);
    Point bottomRight(right, bottom);
    topLeft.rotateWithin(bounds, code);
    bottomRight.rotateWithin(bounds, code);
    // Rotation can change which corner is top-left, so the sides are rebuilt from the min and max
    // of both mapped corners.
    left = std::min(topLeft.x, bottomRight.x);
    right = std::max(topLeft.x, bottomRight.x);
    top = std::min(topLeft.y, bottomRight.y);
    bottom = std::max(topLeft.y, bottomRight.y);
}

void Rect::unite(const Rect& other) {
    // Example: uniting (0, 0, 0, 10), which has height but no width, with (5, 5, 8, 20) sets left
    // 5 and right 8 and extends the vertical span to 0..20.
    if (other.right - other.left == 0.0f || other.bottom - other.top == 0.0f) return;
    if (right - left == 0.0f) {
        left = other.left;
        right = other.right;
    } else {
        if (other.left < left) left = other.left;
        if (other.right > right) right = other.right;
    }
    if (bottom - top == 0.0f) {
        top = other.top;
        bottom = other.bottom;
    } else {
        if (other.top < top) top = other.top;
        if (other.bottom > bottom) bottom = other.bottom;
    }
}

void Rect::boundingBox(const Rect& region, Rect& rect) {
    for (const Rect* r = &region; r != nullptr; r = r->next) {
        // Starts from rect's current sides, so rect must be seeded, for example with the region's
        // head; a default Rect of zeros keeps the origin in the box.
        rect.left = std::min(rect.left, r->left);
        rect.top = std::min(rect.top, r->top);
        rect.right = std::max(rect.right, r->right);
        rect.bottom = std::max(rect.bottom, r->bottom);
    }
}

int Rect::countRects() const {
    int count = 0;
    for (const Rect* r = this; r != nullptr; r = r->next) ++count;
    return count;
}

} // namespace TESK
