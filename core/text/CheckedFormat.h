#pragma once

#include "core/text/TextHolder.h"

#include <cstddef>

namespace TESK {

// A printf format for one floating-point value that came from outside (a script argument), checked once so
// that it can be handed to snprintf safely: "%s", "%n", "%d", "*" widths, length modifiers other than "l"
// or a second conversion would read arguments that are not there or write through them. A format is
// accepted when it holds literal text, any number of "%%" and exactly one conversion of the form
//   "%" [flags "-+ #0"] [width: up to 3 digits] ["." precision: up to 3 digits] ["l"] one of "fFeEgG"
// Anything else is replaced by the trusted fallback the caller gives (a constant of its own).
//
// The limits on width and precision keep a printed value within a few hundred characters; the printing
// operations never write beyond the buffer they are given in any case. Plain value; any thread; the
// constructor allocates the copy of the format, printing into a caller's buffer allocates nothing.
class CheckedFormat {
public:
    static constexpr int kMaxFieldDigits = 3;

    // Keeps format when accepts() passes, else fallback (which must itself pass; it is not checked).
    CheckedFormat(const TextHolder& format, const char* fallback);

    // Whether the text is a format this class lets through.
    static bool accepts(const char* format);

    // True when the caller's format was kept.
    bool isAccepted() const { return accepted; }
    // The format in use.
    const char* get() const { return format.getText(); }

    // snprintf of the value into `size` bytes, always terminated when size > 0; answers the characters
    // written (cut to fit), 0 for a size of 0 or less.
    int print(char* buffer, int size, double value) const;
    // The printed value as a text of at most 1023 characters.
    TextHolder print(double value) const;

private:
    TextHolder format;
    bool accepted = false;
};

} // namespace TESK
