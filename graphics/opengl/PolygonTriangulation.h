#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

// Triangulates a polygon of count points by clipping corners the way the OpenGL backend fills polygons:
// points move to pixel centres (+0.5), corners are measured in whole degrees, reflex corners are skipped
// while more than three points are left (the sharpest skipped one is clipped after a full round), and no
// clipped triangle is tested for holding another point, so a concave outline the walk cannot get round
// fills outside itself. Answers x, y pairs, three per triangle; empty for fewer than 3 points.
//
// Any thread; allocates the answer and a mark per point.
std::vector<float> triangulateByCorners(const float* xs, const float* ys, int32_t count);

} // namespace TESK
