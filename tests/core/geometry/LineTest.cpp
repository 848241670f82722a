/*
 * Checks Line, which rasterizes its endpoints into the xs and ys point lists when it is
 * constructed; pointCount is the longer axis span plus one, and a line whose ends coincide holds
 * no points. Table cases pin down the exact pixels chosen, while 500 seeded random lines check
 * that each is connected from end to end. The remaining tests cover copies, length, boundingRect
 * and the two offset queries, which return indices into the point list.
 */
#include "core/geometry/Line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

using namespace TESK;

// Each case gives the endpoints and the exact pixels; (0,0) to (3,1) steps along x and moves y up
// at its halfway point, giving ys 0,0,1,1.
TEST(Line, RasterPoints) {
    const struct {
        int x0, y0, x1, y1;
        std::vector<int32_t> xs, ys;
    } cases[] = {
        {0, 0, 0, 0, {}, {}},
        {0, 0, 3, 1, {0, 1, 2, 3}, {0, 0, 1, 1}},
        {0, 3, 0, 0, {0, 0, 0, 0}, {3, 2, 1, 0}},
        {2, 5, -1, 5, {2, 1, 0, -1}, {5, 5, 5, 5}},
        {0, 0, 1, 3, {0, 0, 1, 1}, {0, 1, 2, 3}},
        {3, 1, 0, 0, {3, 2, 1, 0}, {1, 1, 0, 0}},
        {0, 0, -2, -2, {0, -1, -2}, {0, -1, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        const Line line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(line.pointCount, static_cast<int32_t>(c.xs.size()));
        EXPECT_EQ(line.xs, c.xs);
        EXPECT_EQ(line.ys, c.ys);
    }
}

TEST(Line, RandomLinesAreConnectedFromEndToEnd) {
    const unsigned seed = 777;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-200, 200);
    for (int i = 0; i < 500; ++i) {
        const Line line(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", line " << i);
        // Coinciding ends produce no points, so front() and back() would have nothing to read.
        if (line.x0 == line.x1 && line.y0 == line.y1) continue;
        // (0,0) to (3,1) gives max(3,1) + 1 = 4 points: one per step along the major axis.
        ASSERT_EQ(line.pointCount, std::max(std::abs(line.x1 - line.x0), std::abs(line.y1 - line.y0)) + 1);
        EXPECT_EQ(line.xs.front(), line.x0);
        EXPECT_EQ(line.ys.front(), line.y0);
        EXPECT_EQ(line.xs.back(), line.x1);
        EXPECT_EQ(line.ys.back(), line.y1);
        // Neighbouring points differ by at most 1 on each axis, so the line has no gaps.
        for (int k = 1; k < line.pointCount; ++k) {
            EXPECT_LE(std::abs(line.xs[k] - line.xs[k - 1]), 1);
            EXPECT_LE(std::abs(line.ys[k] - line.ys[k - 1]), 1);
        }
    }
}

TEST(Line, CopiesAreIndependent) {
    Line a(0, 0, 5, 2);
    Line b(a);
    // Reassigning a to a one-point line empties it, while b keeps its own 6 points.
    a = Line(1, 1, 1, 1);
    EXPECT_EQ(a.pointCount, 0);
    EXPECT_EQ(b.pointCount, 6);
    EXPECT_EQ(b.xs.back(), 5);
}

TEST(Line, LengthAndBoundingRect) {
    EXPECT_EQ(Line(2, 2, 2, 2).length(), 0.0f);
    // length is approximate; the tolerance is 0.2 percent of the 3-4-5 distance.
    EXPECT_NEAR(Line(0, 0, 30, 40).length(), 50.0f, 50.0f * 2e-3f);
    const Rect box = Line(5, -1, 2, 7).boundingRect();
    EXPECT_EQ(box.left, 2.0f);
    EXPECT_EQ(box.top, -1.0f);
    EXPECT_EQ(box.right, 5.0f);
    EXPECT_EQ(box.bottom, 7.0f);
}

TEST(Line, IntersectionOffset) {
    const Line diagonal(0, 0, 10, 10);
    // The result is an index into this line's points: the diagonals cross at (5,5), which is point
    // 5.
    EXPECT_EQ(diagonal.intersectionOffset(Line(0, 10, 10, 0)), 5);
    EXPECT_EQ(Line(0, 0, 20, 4).intersectionOffset(Line(10, -5, 12, 10)),
              11);                                                          // x = 80 / 7.3, on the major axis
    // -1 stands for no usable crossing: parallel lines, a zero-length line, or a crossing past the
    // line's end.
    EXPECT_EQ(diagonal.intersectionOffset(Line(1, 0, 11, 10)), -1);         // parallel
    EXPECT_EQ(diagonal.intersectionOffset(Line(3, 3, 3, 3)), -1);           // a point
    EXPECT_EQ(Line(0, 0, 2, 2).intersectionOffset(Line(0, 10, 10, 0)), -1); // crossing beyond the end
}

TEST(Line, ProjectionOffset) {
    // The point's foot on the line is given as a point index, clamped to 0..pointCount-1.
    EXPECT_EQ(Line(0, 0, 10, 0).projectionOffset(Point(4, 3)), 4);
    EXPECT_EQ(Line(0, 0, 10, 0).projectionOffset(Point(15, 2)), 10); // clamped to the end
    EXPECT_EQ(Line(0, 0, 10, 0).projectionOffset(Point(-3, 2)), 0);
    EXPECT_EQ(Line(0, 0, 0, 10).projectionOffset(Point(3, 7)), 7);
    // Counting starts at the line's own first end: from (10,0) going left, x = 4 is 6 steps along.
    EXPECT_EQ(Line(10, 0, 0, 0).projectionOffset(Point(4, 3)), 6);
    // A zero-length line yields 0 for any point.
    EXPECT_EQ(Line(4, 4, 4, 4).projectionOffset(Point(9, 9)), 0);
}
