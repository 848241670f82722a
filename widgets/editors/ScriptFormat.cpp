/*
 * Classifies a script's format text once at construction and then prints with it. A literal text
 * is copied out with "%%" collapsed to "%". Every other text goes through CheckedFormat, which
 * uses the fallback for anything it refuses.
 */
#include "widgets/editors/ScriptFormat.h"

#include <string>

namespace TESK {

namespace {

TextHolder collapsePercentSigns(const char* text) {
    std::string collapsed;
    for (const char* at = text; *at != '\0'; ++at) {
        collapsed += *at;
        // Skipping the second '%' of a pair turns "100%%" into "100%".
        if (at[0] == '%' && at[1] == '%') ++at;
    }
    return TextHolder(collapsed.c_str());
}

} // namespace

ScriptFormat::ScriptFormat(const char* fallback) : checked(TextHolder(), fallback) {}

ScriptFormat::ScriptFormat(const TextHolder& format, const char* fallback)
    : requested(format), checked(format, fallback) {
    // An empty text is not literal: it asks for the fallback.
    literal = !format.isEmpty() && !checked.isAccepted() && isLiteral(format.getText());
    if (literal) literalText = collapsePercentSigns(format.getText());
}

bool ScriptFormat::isLiteral(const char* format) {
    if (format == nullptr) return false;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') continue;
        // A '%' not followed by another '%', including one at the very end, starts a conversion,
        // so the text is not literal.
        if (at[1] != '%') return false;
        ++at;
    }
    return true;
}

int ScriptFormat::print(char* buffer, int size, double value) const {
    if (!literal) return checked.print(buffer, size, value);
    if (buffer == nullptr || size <= 0) return 0;
    literalText.copyTo(buffer, size);
    const int length = literalText.getCharCount();
    // When the copy had to be cut, the count is cut to size − 1, matching the bytes written before
    // the terminator.
    return length < size ? length : size - 1;
}

TextHolder ScriptFormat::print(double value) const {
    char buffer[1024];
    print(buffer, static_cast<int>(sizeof buffer), value);
    return TextHolder(buffer);
}

} // namespace TESK
