#pragma once

#include "core/geometry/Color.h"
#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

#include <array>
#include <cstdint>

namespace TESK {

// A developer aid: the newest of a ring of 100 text lines, newest at the bottom, each older one a line
// height plus one higher, on a filled background; lines above the top edge are clipped away. Its children
// are not drawn. GUI thread only; adding a line copies it into its slot (one allocation when it is longer
// than the line it replaces).
class DebugConsole : public ParameterDistributorContainer {
public:
    static constexpr int32_t kLineCount = 100;

    DebugConsole(const Rect& rect, const char* fontName, const Color& backgroundColor,
                 const Color& textColor);
    ~DebugConsole() override;

    // Stores the line (within the text limit) as the newest; the oldest of 100 is overwritten. Asks for a
    // redraw.
    void addLine(const char* text);

    void draw(Widget* root, const Rect& clip) override;

    int32_t linesAdded = 0; // linesAdded mod 100 is the slot of the newest line
    std::array<TextHolder, kLineCount> consoleLines;
    TextHolder fontName;
    Color backgroundColor;
    Color textColor;
};

} // namespace TESK
