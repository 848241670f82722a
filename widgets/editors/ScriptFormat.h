#pragma once

#include "core/text/CheckedFormat.h"
#include "core/text/TextHolder.h"

namespace TESK {

// One printf format that a script gave for showing a value, made safe to use: a format with one floating
// conversion goes through CheckedFormat (anything it refuses is replaced by the caller's fallback), and a
// text without any conversion, such as the text a panel shows at zero ("Off"), is shown as written with
// "%%" read as "%" (what printf would print for it). So no script text ever reaches printf unchecked.
//
// Plain value; any thread. Construction allocates the copies; printing into a buffer allocates nothing.
class ScriptFormat {
public:
    // An empty format; printing it prints with the fallback.
    explicit ScriptFormat(const char* fallback);
    ScriptFormat(const TextHolder& format, const char* fallback);

    // Whether the text is literal: every "%" is part of a "%%".
    static bool isLiteral(const char* format);

    // The format as the script gave it (empty when none was given).
    const TextHolder& getRequested() const { return requested; }
    bool isEmpty() const { return requested.isEmpty(); }
    // Whether the script's text is used as given (literal or accepted), not the fallback.
    bool isAccepted() const { return literal || checked.isAccepted(); }

    // The value printed into `size` bytes, always terminated when size > 0; answers the characters
    // written (cut to fit).
    int print(char* buffer, int size, double value) const;
    // The same as a text of at most 1023 characters.
    TextHolder print(double value) const;

private:
    TextHolder requested;
    bool literal = false;
    TextHolder literalText; // the literal with "%%" collapsed
    CheckedFormat checked;
};

} // namespace TESK
