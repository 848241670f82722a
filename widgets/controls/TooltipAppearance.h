#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/text/TextHolder.h"

namespace TESK {

// The process-wide defaults that every tooltip applies after its constructor has stored its own arguments:
// one record for all plug-in instances of the process, changed only by the script command
// "SetTooltipAppearance" and affecting only tooltips constructed afterwards.
//
// How a tooltip applies it: show and fade time replace its own when 0 or more; the font replaces its own
// when not empty; growth, when x or y is not 0, widens its box by x on the left and right and by y at top
// and bottom; the text offset is added to its own; each colour replaces its own unless all four components
// are 0; last, the box is moved by the integer parts of the placement.
//
// GUI thread only, no lock: it is written while a script runs and read while a tooltip is built, both on
// the GUI thread.
struct TooltipAppearance {
    TextHolder font;
    Point growth;
    Point textOffset;
    Point placement;
    Color textColor{0, 0, 0, 0};
    Color textShadowColor{0, 0, 0, 0};
    Color fillColor{0, 0, 0, 0};
    Color frameColor{0, 0, 0, 0};
    Color shadowLineColor{0, 0, 0, 0};
    float showTime = -1.0f; // seconds; below 0: keep the tooltip's own
    float fadeTime = -1.0f; // seconds; below 0: keep the tooltip's own
};

inline TooltipAppearance tooltipAppearance;

} // namespace TESK
