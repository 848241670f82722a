#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/text/TextHolder.h"

#include <cstdint>
#include <vector>

namespace TESK {

class Widget;

// One item of an AnimationWidget's timeline: a bitmap and/or a widget shown from startTime for duration ms,
// with position, colour and scale keyframes. A curvature of 1 or 0 gives a linear track, any other value c
// an ease-in-out of exponent c; 0 also makes the track stepped (each key holds for an equal share).
struct AnimationItem {
    TextHolder bitmapName;           // a registered bitmap; empty = none
    Widget* itemWidget = nullptr;    // placed at the item's position and drawn; not owned
    std::vector<Point> positionKeys; // relative to the animation widget's top-left corner
    std::vector<Color> colorKeys;
    std::vector<float> scaleKeys;
    int32_t startTime = 0; // ms on the timeline
    int32_t duration = 0;  // ms
    float positionCurve = 1.0f;
    float scaleCurve = 1.0f;
    float colorCurve = 1.0f;
};

} // namespace TESK
