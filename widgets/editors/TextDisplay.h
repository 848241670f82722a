#pragma once

#include "core/geometry/Color.h"
#include "core/text/TextHolder.h"
#include "widgets/editors/DisplayInterface.h"
#include "widgets/editors/ValueFormat.h"

#include <cstdint>
#include <functional>

namespace TESK {

// A display that shows text: the text it is given, or, with showValue, the value it is fed printed through
// its formats (a zero text, a negative format and a positive format with their factors, "%2.2f" by
// default; script formats are checked before they reach printf). Optional background fill and a shadow
// drawn after the text; with fitToWidth a text wider than the display is scaled down to fit.
//
// GUI thread only; setting a value with showValue allocates the value text.
class TextDisplay : public DisplayInterface {
public:
    // Fills the value text for a value; replaces the formats.
    using FormatCallback = std::function<void(TextHolder& text, float value)>;

    explicit TextDisplay(const Rect& rect);
    ~TextDisplay() override;

    void draw(Widget* root, const Rect& clip) override;
    // Passed down the chain first; with showValue the value text is refreshed (no redraw: the caller
    // redraws).
    void setValue(bool notify, float value) override;

    // The text drawn: the value text with showValue, else the display text.
    const TextHolder& drawnText() const { return showValue ? valueText : text; }

    TextHolder font{"LargeFont"};
    Color backgroundColour{0.0f, 0.0f, 0.0f, 0.0f};
    Color textColour{150.0f, 150.0f, 150.0f, 255.0f};
    Color shadowColour{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t textPosition[2] = {0, 0}; // added to the text position
    int32_t shadowOffset[2] = {2, 2};
    int32_t alignment = 2; // 0 left, 1 right, 2 centre
    float letterSpacing = 0.0f;
    float textScale = 1.0f;
    float textAngle = 0.0f; // degrees
    bool fitToWidth = false;
    bool showValue = false;
    FormatCallback formatCallback;
    ValueFormat format; // positive format, zero text, negative format and factors
    TextHolder valueText;
};

} // namespace TESK
