/*
 * Lets a floating-point printf format from outside through only when it holds literal text, any
 * number of "%%" and exactly one f, e or g conversion with short width and precision; otherwise
 * the caller's fallback is kept. The constructor checks the format once, and print hands the kept
 * format to snprintf.
 */
#include "core/text/CheckedFormat.h"

#include <cstdio>
#include <cstring>

namespace TESK {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips up to kMaxFieldDigits digits; false when there are more.
bool skipField(const char*& at) {
    int digits = 0;
    while (isDigit(*at)) {
        // A fourth digit refuses the whole format, so "%1000f" fails.
        if (++digits > CheckedFormat::kMaxFieldDigits) return false;
        ++at;
    }
    return true;
}

} // namespace

CheckedFormat::CheckedFormat(const TextHolder& requested, const char* fallback) {
    accepted = accepts(requested.getText());
    format.assign(accepted ? requested.getText() : fallback);
}

bool CheckedFormat::accepts(const char* text) {
    if (text == nullptr) return false;
    int conversions = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at != '%') continue;
        ++at;
        // A doubled percent prints one percent sign and is not counted as a conversion.
        if (*at == '%') continue;
        while (*at != '\0' && std::strchr("-+ #0", *at) != nullptr) ++at;
        if (!skipField(at)) return false;
        if (*at == '.') {
            ++at;
            if (!skipField(at)) return false;
        }
        if (*at == 'l') ++at;
        // strchr would also match the list's own terminator, so a lone trailing percent is refused
        // by the NUL test first.
        if (*at == '\0' || std::strchr("fFeEgG", *at) == nullptr) return false;
        if (++conversions > 1) return false;
    }
    return conversions == 1;
}

int CheckedFormat::print(char* buffer, int size, double value) const {
    if (buffer == nullptr || size <= 0) return 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int wanted = std::snprintf(buffer, static_cast<size_t>(size), format.getText(), value);
#pragma GCC diagnostic pop
    if (wanted < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // snprintf answers the full length it wanted, so a 10-character result in size 8 answers 7.
    return wanted < size ? wanted : size - 1;
}

TextHolder CheckedFormat::print(double value) const {
    char buffer[1024];
    print(buffer, static_cast<int>(sizeof buffer), value);
    return TextHolder(buffer);
}

} // namespace TESK
