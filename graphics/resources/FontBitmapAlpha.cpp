/*
 * Sums the alpha bytes of an RGBA image over a rectangle clipped to the image, so glyph edges can
 * be found by where alpha is present.
 */
#include "graphics/resources/FontBitmapAlpha.h"

#include <algorithm>

namespace TESK {

// Only y0 and y1 are put in order; with x0 above x1, or a range wholly outside the image, the
// loops never run and the sum is 0.
int64_t FontBitmapAlpha::sumAlpha(int64_t x0, int64_t y0, int64_t x1, int64_t y1) const {
    if (pixels == nullptr) return 0;
    const int64_t left = std::max<int64_t>(x0, 0);
    const int64_t right = std::min<int64_t>(x1, int64_t(width) - 1);
    const int64_t top = std::max<int64_t>(std::min(y0, y1), 0);
    const int64_t bottom = std::min<int64_t>(std::max(y0, y1), int64_t(height) - 1);
    int64_t sum = 0;
    for (int64_t y = top; y <= bottom; ++y) {
        const uint8_t* row = pixels + y * width * 4;
        for (int64_t x = left; x <= right; ++x) sum += row[x * 4 + 3];
    }
    return sum;
}

} // namespace TESK
