/*
 * Plays a keyframed timeline. play sets the range and resets position and clock; tick advances
 * playPosition in milliseconds and wraps or stops at the end; draw renders each item whose window
 * holds playPosition. drawItem eases the item's progress through its window, finds neighbouring
 * keys with lookUp and blends colour, position and scale before placing the item's widget and
 * drawing its bitmap. handleEvent feeds tick from a frame tick record.
 */
#include "widgets/input/AnimationWidget.h"

#include "core/events/ActionIds.h"
#include "core/os/OSApi.h"
#include "core/widget/WidgetMove.h"
#include "engine/script/FastMath.h"
#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorMath.h"

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// Raises p to the power c through base-2 log and exponent: p 0.5 and c 2 give 2^(2 * -1) = 0.25. A
// p of 0 or less returns 0, so the logarithm never sees it.
float power(float p, float c) {
    return p > 0.0f ? fastPow2(c * fastLog2(p)) : 0.0f;
}

// Indices of the two keys around eased progress w in a list of n keys, and the share f between them.
struct KeyPair {
    size_t lo, hi;
    float f;
};

// Needs n of at least 1, so callers skip empty lists. A nonzero curve takes the keys on either
// side of (n - 1) * w, with f the fraction: n 4 and w 0.5 give keys 1 and 2 with f 0.5. Curve 0
// picks the single key floor(n * w), so each key holds for 1/n of the window. When both indices
// are equal, f weighs a key against itself and does not matter.
KeyPair lookUp(size_t n, float w, float curve) {
    const float pos = static_cast<float>(n - 1) * w;
    float lo, hi;
    if (curve != 0.0f) {
        lo = std::floor(pos);
        hi = std::ceil(pos);
    } else {
        lo = hi = std::floor(static_cast<float>(n) * w);
    }
    const float last = static_cast<float>(n - 1);
    const float loClamped = std::clamp(std::isnan(lo) ? 0.0f : lo, 0.0f, last);
    const float hiClamped = std::clamp(std::isnan(hi) ? 0.0f : hi, 0.0f, last);
    return {static_cast<size_t>(loClamped), static_cast<size_t>(hiClamped), pos - loClamped};
}

} // namespace

AnimationWidget::AnimationWidget(const Rect& rect, bool loop)
    : ParameterDistributorContainer(rect, nullptr), loop(loop) {}

AnimationWidget::~AnimationWidget() = default;

void AnimationWidget::addItem(std::unique_ptr<AnimationItem> item) {
    if (item == nullptr) return;
    items.push_back(std::move(item));
    updateLength();
}

void AnimationWidget::updateLength() {
    length = 0;
    for (const auto& item : items) length = std::max(length, item->startTime + item->duration);
}

// lastTickTime -1 makes the first clock tick add nothing, so tick(0) only checks the range and
// asks for a redraw.
void AnimationWidget::play(int32_t start, int32_t end) {
    playing = true;
    endTime = end;
    startTime = start;
    playPosition = start;
    lastTickTime = -1;
    updateLength();
    tick(0.0f);
}

void AnimationWidget::tick(float step) {
    if (!playing || !std::isfinite(step)) return;
    int64_t tickTime = -1;
    if (step != 0.0f) {
        playPosition += static_cast<double>(step) * 1000.0;
    } else {
        const int64_t now = globalOS != nullptr ? static_cast<int64_t>(globalOS->getTimeMs()) : 0;
        if (lastTickTime == -1) lastTickTime = now;
        playPosition += static_cast<double>(now - lastTickTime);
        tickTime = now;
    }
    // An end of 0 uses the timeline's length. Looping subtracts one span: start 500, end 1500 and
    // position 1600 become 600. Without a loop, or with an empty span, playing stops and draw
    // shows nothing.
    const bool pastEnd = endTime != 0 && playPosition >= endTime;
    const int32_t end = pastEnd ? endTime : length;
    if (pastEnd || playPosition >= end) {
        if (loop && end - startTime > 0)
            playPosition -= end - startTime;
        else
            playing = false;
    }
    lastTickTime = tickTime;
    invalidate(-1);
}

// Bends each half of the range symmetrically: c 2 maps 0.25 to 0.125 and 0.75 to 0.875. A u of
// 0.5, or of 1 or more, passes through, and a negative u gives 0.
float AnimationWidget::ease(float u, float c) {
    if (c == 1.0f || c == 0.0f) return u;
    if (u < 0.5f) return 0.5f * power(2.0f * u, c);
    if (u > 0.5f && u < 1.0f) return 1.0f - 0.5f * power(2.0f - 2.0f * u, c);
    return u;
}

bool AnimationWidget::handleEvent(const ActionEvent& event) {
    if (event.type == actionTick) tick(event.x);
    return false;
}

void AnimationWidget::draw(Widget* root, const Rect& clip) {
    if (!playing) return;
    const Rect area = getAbsoluteRect();
    const Rect cut = clipToSelf(clip);
    for (auto& item : items) {
        // Windows are half-open and zero-length items are skipped, so drawItem never divides by
        // zero and its u stays below 1.
        if (item->duration > 0 && item->startTime <= playPosition &&
            playPosition < static_cast<double>(item->startTime) + item->duration)
            drawItem(*item, root, area, cut);
    }
}

void AnimationWidget::drawItem(AnimationItem& item, Widget* root, const Rect& area, const Rect& clip) {
    const float u = static_cast<float>((playPosition - item.startTime) / item.duration);

    // Without colour keys the item is drawn opaque white.
    Color color(255.0f, 255.0f, 255.0f, 255.0f);
    if (!item.colorKeys.empty()) {
        const KeyPair k = lookUp(item.colorKeys.size(), ease(u, item.colorCurve), item.colorCurve);
        color = item.colorKeys[k.lo];
        // Between a key and itself there is nothing to blend; the HSV round trip would only add rounding.
        if (k.hi != k.lo) color.interpolate(item.colorKeys[k.hi], true, k.f);
    }
    float x = 0.0f, y = 0.0f;
    if (!item.positionKeys.empty()) {
        const KeyPair k = lookUp(item.positionKeys.size(), ease(u, item.positionCurve), item.positionCurve);
        const Point& lo = item.positionKeys[k.lo];
        const Point& hi = item.positionKeys[k.hi];
        // Adding 0.5 before floor rounds to the nearest pixel.
        x = std::floor(hi.x * k.f + 0.5f + lo.x * (1.0f - k.f));
        y = std::floor(hi.y * k.f + 0.5f + lo.y * (1.0f - k.f));
    }
    float scale = 1.0f;
    if (!item.scaleKeys.empty()) {
        const KeyPair k = lookUp(item.scaleKeys.size(), ease(u, item.scaleCurve), item.scaleCurve);
        scale = item.scaleKeys[k.hi] * k.f + item.scaleKeys[k.lo] * (1.0f - k.f);
    }
    if (item.itemWidget != nullptr) {
        Widget& widget = *item.itemWidget;
        // Moving by minus the current corner and then by the target puts the widget's corner at
        // the item's position inside this widget.
        moveWidgetBy(widget, -truncateToInt(widget.rect.left), -truncateToInt(widget.rect.top));
        moveWidgetBy(widget, truncateToInt(x + area.left), truncateToInt(y + area.top));
        widget.draw(root, clip);
    }
    if (!item.bitmapName.isEmpty()) {
        if (GraphicsAPI* graphics = globalGraphics)
            graphics->drawBitmap(item.bitmapName.getText(), root, clip, 0, 3, x + area.left, y + area.top,
                                 scale, color.red, color.green, color.blue, color.alpha, 0.0f);
    }
}

} // namespace TESK
