/*
 * Chooses one of three ScriptFormats by the sign of a value, multiplies the value by that sign's
 * factor and prints the product. All three formats start as the default, and setTexts passes each
 * text through ScriptFormat with the default as its fallback.
 */
#include "widgets/editors/ValueFormat.h"

namespace TESK {

ValueFormat::ValueFormat()
    : positiveFormat(kDefaultFormat), zeroText(kDefaultFormat), negativeFormat(kDefaultFormat) {}

void ValueFormat::setTexts(const TextHolder& positive, const TextHolder& zero, const TextHolder& negative) {
    positiveFormat = ScriptFormat(positive, kDefaultFormat);
    zeroText = ScriptFormat(zero, kDefaultFormat);
    negativeFormat = ScriptFormat(negative, kDefaultFormat);
}

void ValueFormat::setScales(float positive, float negative) {
    positiveScale = positive;
    negativeScale = negative;
}

int ValueFormat::print(char* buffer, int size, float value) const {
    const ScriptFormat* format = &positiveFormat;
    float factor = positiveScale;
    // Zero is tested first, so -0.0 also takes the zero text. For example, -2 with a negative
    // format and negativeScale 100 prints -200 through that format.
    if (value == 0.0f && !zeroText.isEmpty()) {
        format = &zeroText;
    } else if (value < 0.0f && !negativeFormat.isEmpty()) {
        format = &negativeFormat;
        factor = negativeScale;
    }
    return format->print(buffer, size, static_cast<double>(value * factor));
}

TextHolder ValueFormat::print(float value) const {
    // The text is built in a 1024-byte stack buffer whose size is handed to print.
    char buffer[1024];
    print(buffer, static_cast<int>(sizeof buffer), value);
    return TextHolder(buffer);
}

} // namespace TESK
