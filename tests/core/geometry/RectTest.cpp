/*
 * Checks Rect both as a single rectangle and as a region, a chain of rectangles linked through
 * next that copies, assignment and moves carry along as a whole. threeRects builds a
 * three-rectangle region with gaps between its members, so containment and intersection tests can
 * tell the region from its bounding box. Points are inside on the left and top edges but not on
 * the right and bottom ones, and clipSegment clips to the pixel box 0..right-1. The Point tests
 * cover quarter-turn rotation inside a rectangle and approximate distance.
 */
#include "core/geometry/Point.h"
#include "core/geometry/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace TESK;

namespace {

// A region of three rectangles: (0,0,10,10), (20,0,30,10), (0,20,10,30).
Rect threeRects() {
    // The two extra rectangles are made with new and hang off the returned value, so copying and
    // freeing this region exercises the chain.
    Rect region(0, 0, 10, 10);
    region.next = new Rect(20, 0, 30, 10);
    region.next->next = new Rect(0, 20, 10, 30);
    return region;
}

void expectSides(const Rect& r, float left, float top, float right, float bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

} // namespace

TEST(Rect, ConstructorsTakeLeftTopRightBottom) {
    expectSides(Rect(1, 2, 3, 4), 1, 2, 3, 4);
    // A point with width and height: 1 + 10 = 11, 2 + 20 = 22.
    expectSides(Rect(Point(1, 2), 10, 20), 1, 2, 11, 22);
    // Two corners in any order give the smaller coordinates as left and top.
    expectSides(Rect(Point(5, 1), Point(2, 8)), 2, 1, 5, 8);
    EXPECT_EQ(Rect(1, 2, 3, 4).countRects(), 1);
    EXPECT_EQ(Rect(0, 0, 10, 20).centerX(), 5.0f);
    EXPECT_EQ(Rect(0, 0, 10, 20).centerY(), 10.0f);
}

// Left and top edges count as inside, right and bottom as outside: (0,0) is in, (10,5) is out;
// (25,25) lies in the gap between the three rectangles.
TEST(Rect, InsideRuleOverTheRegion) {
    const Rect region = threeRects();
    const struct {
        float x, y;
        bool inside;
    } cases[] = {{0, 0, true},   {9.99f, 9.99f, true}, {10, 5, false},  {5, 10, false},    {25, 5, true},
                 {30, 5, false}, {5, 25, true},        {25, 25, false}, {-0.01f, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(region.containsPoint(Point(c.x, c.y)), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(Point(c.x, c.y).isInside(region), c.inside);
    }
}

TEST(Rect, IntersectionAndContainment) {
    const Rect a(0, 0, 10, 10);
    // Rectangles that only share an edge do not intersect, by the same half-open rule.
    EXPECT_FALSE(a.intersects(Rect(10, 0, 20, 10))); // touching along an edge
    EXPECT_FALSE(a.intersects(Rect(0, 10, 10, 20)));
    EXPECT_TRUE(a.intersects(Rect(9, 9, 20, 20)));
    EXPECT_TRUE(a.containsRect(a));
    EXPECT_FALSE(a.containsRect(Rect(1, 1, 11, 5)));

    const Rect region = threeRects();
    // (25,25)-(26,26) sits in the gap, so the region misses it although its bounding box would
    // not.
    EXPECT_TRUE(region.intersects(Rect(25, 25, 26, 26)) == false);
    EXPECT_TRUE(region.intersects(Rect(5, 25, 6, 26)));
    EXPECT_TRUE(region.containsRect(Rect(21, 1, 29, 9)));
    EXPECT_FALSE(region.containsRect(Rect(5, 5, 25, 6))); // spans two rectangles, held by neither

    // Segments: the widened box reaches into a rectangle from its top edge, not from outside.
    EXPECT_TRUE(a.intersectsSegment(2, 0, 8, 0));
    // A segment that stays on row -1 never touches the rectangle, but one that ends on row 0 does.
    EXPECT_FALSE(a.intersectsSegment(-5, -1, 5, -1)); // covers row -1 only
    EXPECT_TRUE(a.intersectsSegment(-5, -1, 5, 0));
    // Starting on the right edge, which is outside, and moving away misses.
    EXPECT_FALSE(a.intersectsSegment(10, 0, 15, 5));
    // The vertical segment at x = 25 reaches the second rectangle of the chain.
    EXPECT_TRUE(region.intersectsSegment(25, -5, 25, 5));
}

TEST(Rect, CopiesAndAssignmentsOwnTheirChain) {
    Rect region = threeRects();
    // The copy owns new rectangles: changing copy.next leaves region.next at 20.
    Rect copy(region);
    EXPECT_EQ(copy.countRects(), 3);
    copy.next->left = 99;
    EXPECT_EQ(region.next->left, 20);

    // A one-rectangle value assigned to a chain of three leaves one (the sanitizer build checks the other
    // two are freed).
    region = Rect(1, 2, 3, 4);
    EXPECT_EQ(region.countRects(), 1);
    expectSides(region, 1, 2, 3, 4);

    region.assign(copy);
    EXPECT_EQ(region.countRects(), 3);
    EXPECT_EQ(region.next->left, 99);
    expectSides(*region.next->next, 0, 20, 10, 30);
    // Assigning a region to itself keeps all three rectangles.
    region.assign(region);
    EXPECT_EQ(region.countRects(), 3);

    // The moved-to value holds the whole chain.
    Rect moved(std::move(region));
    EXPECT_EQ(moved.countRects(), 3);
}

TEST(Rect, EmptinessCountsEveryRectangle) {
    // Zero width or zero height is empty; a NaN side is empty too, since every comparison with NaN
    // is false.
    EXPECT_TRUE(Rect(5, 5, 5, 10).isEmpty());
    EXPECT_TRUE(Rect(5, 5, 10, 5).isEmpty());
    EXPECT_FALSE(Rect(5, 5, 10, 10).isEmpty());
    EXPECT_TRUE(Rect(NAN, 0, 10, 10).isEmpty());
    // The first rectangle is empty but the second is not, so the region as a whole is not empty.
    Rect region(0, 0, 0, 0);
    region.next = new Rect(0, 0, 1, 1);
    EXPECT_FALSE(region.isEmpty());
}

TEST(Rect, MovingTurningAndGrowing) {
    Rect region = threeRects();
    region.offset(5, -2);
    expectSides(region, 5, -2, 15, 8);
    expectSides(*region.next, 20, 0, 30, 10); // only the first moves

    Rect r(10, 20, 14, 30);
    // Code 2 keeps width and height; code 3 swaps them around the same left and top, so 4 by 10
    // becomes 10 by 4.
    r.swapForQuarterTurn(2);
    expectSides(r, 10, 20, 14, 30);
    r.swapForQuarterTurn(3);
    expectSides(r, 10, 20, 20, 24);

    // Half a turn of (1,1)-(3,2) inside (0,0,10,10).
    Rect turned(1, 1, 3, 2);
    // A half turn mirrors both axes: x 1..3 becomes 10 - 3 .. 10 - 1 = 7..9, and y 1..2 becomes
    // 8..9.
    turned.rotateWithin(Rect(0, 0, 10, 10), 2);
    expectSides(turned, 7, 8, 9, 9);

    Rect box(5, 5, 6, 6);
    // box starts at (5,5,6,6) but ends as the region's extent alone, so the old contents are
    // overwritten, not merged.
    Rect::boundingBox(threeRects(), box);
    expectSides(box, 0, 0, 30, 30);
}

TEST(Rect, UniteGrowsAxisByAxis) {
    const struct {
        Rect start, other, expected;
    } cases[] = {
        {Rect(10, 10, 20, 20), Rect(30, 5, 40, 15), Rect(10, 5, 40, 20)},
        {Rect(10, 10, 20, 20), Rect(0, 0, 0, 50), Rect(10, 10, 20, 20)}, // no width: nothing
        {Rect(0, 0, 0, 0), Rect(3, 4, 5, 6), Rect(3, 4, 5, 6)},          // empty axes take the other's
        {Rect(7, 10, 7, 20), Rect(1, 12, 2, 30), Rect(1, 10, 2, 30)},    // only the horizontal axis is empty
        {Rect(10, 10, 20, 20), Rect(12, 12, 18, 18), Rect(10, 10, 20, 20)}, // already inside
    };
    for (const auto& c : cases) {
        Rect united = c.start;
        united.unite(c.other);
        expectSides(united, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST(Point, RotateWithinIsAQuarterTurnInsideTheRectangle) {
    Point p(1, 2);
    // Code 2 mirrors within the rectangle: (1,2) becomes (10 - 1, 10 - 2) = (9,8).
    p.rotateWithin(Rect(0, 0, 10, 10), 2);
    EXPECT_EQ(p.x, 9.0f);
    EXPECT_EQ(p.y, 8.0f);

    // Code 1 keeps a point inside a rectangle that does not start at x = 0.
    const Rect offsetSquare(5, 0, 15, 10);
    Point q(6, 2);
    // Code 1 maps (6,2) to x = 5 + (10 - 2) = 13 and y = 0 + (6 - 5) = 1, staying inside the
    // rectangle that starts at x = 5.
    q.rotateWithin(offsetSquare, 1);
    EXPECT_EQ(q.x, 13.0f);
    EXPECT_EQ(q.y, 1.0f);

    // On a square: 1 then 3 is the identity, 1 twice is 2, 4 leaves the point alone.
    const Rect square(5, 20, 15, 30);
    for (const Point& start : {Point(6, 21), Point(14.5f, 29), Point(10, 25)}) {
        Point there = start;
        there.rotateWithin(square, 1);
        // A quarter-turned point lands inside the square grown by half a unit on the right and
        // bottom.
        EXPECT_TRUE(there.isInside(Rect(5, 20, 15.5f, 30.5f)));
        there.rotateWithin(square, 3);
        EXPECT_EQ(there.x, start.x);
        EXPECT_EQ(there.y, start.y);

        Point twice = start, half = start;
        twice.rotateWithin(square, 1);
        twice.rotateWithin(square, 1);
        half.rotateWithin(square, 2);
        EXPECT_EQ(twice.x, half.x);
        EXPECT_EQ(twice.y, half.y);

        Point none = start;
        none.rotateWithin(square, 4);
        EXPECT_EQ(none.x, start.x);
    }
}

TEST(Point, DistanceIsTheApproximateSquareRoot) {
    EXPECT_EQ(Point(1, 1).distanceTo(Point(1, 1)), 0.0f);
    // distanceTo is approximate; the tolerance is 0.2 percent.
    EXPECT_NEAR(Point(0, 0).distanceTo(Point(3, 4)), 5.0f, 5.0f * 2e-3f);
    EXPECT_NEAR(Point(-100, 20).distanceTo(Point(200, 420)), 500.0f, 500.0f * 2e-3f);
}

TEST(Rect, ClipSegmentKeepsTheVisiblePart) {
    const Rect r(0, 0, 10, 10);
    const struct {
        float x0, y0, x1, y1;
        float ex0, ey0, ex1, ey1;
    } cases[] = {
        {2, 2, 8, 7, 2, 2, 8, 7},         // inside: unchanged
        {5, 5, 15, 5, 5, 5, 9, 5},        // onto right - 1
        {5, 5, -5, -15, 5, 5, 2.5f, 0},   // beyond left and top: along the segment
        {-5, 5, 20, 5, 0, 5, 9, 5},       // both ends outside, crossing: the middle stays
        {-5, -5, -1, 20, -5, -5, -5, -5}, // misses: collapses to the first end
    };
    for (const auto& c : cases) {
        float x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        r.clipSegment(x0, y0, x1, y1);
        EXPECT_FLOAT_EQ(x0, c.ex0);
        EXPECT_FLOAT_EQ(y0, c.ey0);
        EXPECT_FLOAT_EQ(x1, c.ex1);
        EXPECT_FLOAT_EQ(y1, c.ey1);
    }

    // Random segments: a clipped segment lies on the original line, inside the pixel box.
    const unsigned seed = 12345;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-30.0f, 40.0f);
    // 2000 seeded random segments in -30..40 around the 0..10 rectangle.
    for (int i = 0; i < 2000; ++i) {
        const float ax = coordinate(random), ay = coordinate(random), bx = coordinate(random),
                    by = coordinate(random);
        float x0 = ax, y0 = ay, x1 = bx, y1 = by;
        r.clipSegment(x0, y0, x1, y1);
        if (r.containsPoint(Point(ax, ay)) && r.containsPoint(Point(bx, by))) {
            EXPECT_TRUE(x0 == ax && y0 == ay && x1 == bx && y1 == by);
            continue;
        }
        // A segment that misses collapses onto its first end, so it has nothing further to check.
        if (x0 == ax && y0 == ay && x1 == ax && y1 == ay) continue; // missed
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", segment " << i);
        for (const float v : {x0, y0, x1, y1}) {
            EXPECT_GE(v, -1e-3f);
            EXPECT_LE(v, 9.0f + 1e-3f);
        }
        // Cross products near 0 mean each clipped end lies on the original line through a and b.
        const float cross0 = (bx - ax) * (y0 - ay) - (by - ay) * (x0 - ax);
        const float cross1 = (bx - ax) * (y1 - ay) - (by - ay) * (x1 - ax);
        EXPECT_NEAR(cross0, 0.0f, 0.05f);
        EXPECT_NEAR(cross1, 0.0f, 0.05f);
    }
}
