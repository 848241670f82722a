/*
 * Draws one channel of a shared four-channel capture as a polyline. draw picks the channel with
 * selectedChannel and finds the largest amplified magnitude, starting the search at 1.0 so that
 * quiet signals keep their true scale. It then spreads the kLength samples evenly across the width
 * and around the vertical centre. Sizes given by scripts go through wholeUnits before use.
 */
#include "widgets/controls/OscilloscopeView.h"

#include "graphics/GraphicsAPI.h"

#include <cmath>

namespace TESK {

namespace {

// Integer part of a script-given size, kept inside int32 (NaN gives 0).
int32_t wholeUnits(float value) {
    const float whole = std::trunc(value);
    // NaN is the only value unequal to itself, so this test catches it after trunc; values at or
    // beyond the int32 ends clamp to those ends.
    if (!(whole == whole)) return 0;
    if (whole >= 2147483520.0f) return INT32_MAX;
    if (whole <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

} // namespace

OscilloscopeView::OscilloscopeView(Channels buffer, const Rect& rect, const Color& traceColour,
                                   float secondPair, float channelInPair, float lineWidth, float gain)
    : ParameterDistributorContainer(rect, nullptr), buffer(buffer), channelInPair(channelInPair),
      secondPair(secondPair), traceColour(traceColour), lineWidth(lineWidth), gain(gain) {}

OscilloscopeView::~OscilloscopeView() = default;

int32_t OscilloscopeView::selectedChannel() const {
    // For example, secondPair 1 and channelInPair 1 give 3, while channelInPair 0.5 picks the
    // pair's first channel.
    return (secondPair != 0.0f ? 2 : 0) + (channelInPair == 1.0f ? 1 : 0);
}

void OscilloscopeView::draw(Widget* root, const Rect& clip) {
    GraphicsAPI* graphics = globalGraphics;
    if (buffer == nullptr || graphics == nullptr) return;
    const Rect absolute = getAbsoluteRect();
    const float centreY = absolute.centerY();
    // This is half the height in whole units less a margin of 2. For example, a height of 101
    // gives 101 / 2 = 50, minus 2, which is 48.
    const float half = static_cast<float>(wholeUnits(rect.bottom - rect.top) / 2 - 2);
    const float* samples = buffer[selectedChannel()];

    // Four running maxima, so the search needs no dependency from one sample to the next.
    float peaks[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // kLength is a multiple of 4, so i + k stays inside the array.
    for (int32_t i = 0; i < kLength; i += 4) {
        for (int32_t k = 0; k < 4; ++k) {
            const float level = std::fabs(samples[i + k]) * gain;
            if (level > peaks[k]) peaks[k] = level;
        }
    }
    // Every running maximum starts at 1.0, so peak is never below 1 and the division below never
    // divides by zero.
    const float peak = std::fmax(std::fmax(peaks[0], peaks[1]), std::fmax(peaks[2], peaks[3]));

    const int64_t width = wholeUnits(rect.right - rect.left);
    float xs[kLength];
    float ys[kLength];
    for (int32_t i = 0; i < kLength; ++i) {
        // The product is taken in int64 so that i * width cannot overflow. With width 512, sample
        // 512 lands at left + 256.
        xs[i] =
            absolute.left + static_cast<float>(static_cast<int64_t>(i) * width) / static_cast<float>(kLength);
        // With gain 2, a sample of 1.0 gives peak 2, so with half = 48 that sample sits 48 above
        // the centre.
        ys[i] = centreY - samples[i] * half * gain / peak;
    }
    graphics->drawPolyline(xs, ys, kLength, root, clip, traceColour.red, traceColour.green, traceColour.blue,
                           traceColour.alpha, wholeUnits(lineWidth), true);
}

} // namespace TESK
