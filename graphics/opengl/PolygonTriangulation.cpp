/*
 * Turns a point list into a flat triangle list. The loop walks the live corners in order from a
 * cursor and clips convex ones by marking their middle point dead. It emits one triangle per clip
 * until only two points remain, so n points give n - 2 triangles.
 */
#include "graphics/opengl/PolygonTriangulation.h"

#include <cmath>

namespace TESK {

std::vector<float> triangulateByCorners(const float* xs, const float* ys, int32_t count) {
    std::vector<float> triangles;
    if (count < 3) return triangles;
    const size_t n = size_t(count);
    std::vector<float> px(n), py(n);
    for (size_t i = 0; i < n; ++i) {
        px[i] = xs[i] + 0.5f;
        py[i] = ys[i] + 0.5f;
    }
    float orientation = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const size_t next = (i + 1) % n;
        // A trapezoid sum whose sign gives the winding. For the square (0,0),(1,0),(1,1),(0,1),
        // only the edge back from (1,1) contributes, giving -1, so clockwise is false.
        orientation += (px[next] - px[i]) * 0.5f * (py[next] + py[i]);
    }
    const bool clockwise = orientation >= 0.0f;

    std::vector<bool> live(n, true);
    auto nextLive = [&](size_t from) { // first live index at or after from
        size_t at = from % n;
        while (!live[at]) at = (at + 1) % n;
        return at;
    };
    size_t liveCount = n, cursor = 0;
    // 720 is above any whole-degree angle, so it marks that no skipped corner has been recorded
    // yet.
    double best = 720.0;
    size_t remembered = n; // none
    triangles.reserve((n - 2) * 6);
    while (liveCount > 2) {
        const size_t a = nextLive(cursor), b = nextLive(a + 1), c = nextLive(b + 1);
        const double theta1 = std::atan2(double(px[a] - px[b]), double(py[a] - py[b]));
        const double theta2 = std::atan2(double(px[c] - px[b]), double(py[c] - py[b]));
        const double pi = 3.141592653589793;
        // The angle is converted to whole degrees, then wrapped into 0..359.
        double angle =
            std::floor((clockwise ? pi - theta1 + theta2 : theta2 - theta1) * 57.2957763671875 + 0.5);
        while (angle < 0.0) angle += 360.0;
        while (angle >= 360.0) angle -= 360.0;
        cursor = a + 1;
        // Three live points are always clipped. After a full round, the remembered corner returns
        // with the same angle and is clipped.
        if (liveCount > 3 && angle >= 180.0 && !(b == remembered && angle == best)) {
            if (angle < best) {
                remembered = b;
                best = angle;
            }
            continue;
        }
        triangles.insert(triangles.end(), {px[a], py[a], px[b], py[b], px[c], py[c]});
        live[b] = false;
        --liveCount;
        // After a clip, the search for the sharpest skipped corner starts afresh.
        best = 720.0;
        remembered = n;
    }
    return triangles;
}

} // namespace TESK
