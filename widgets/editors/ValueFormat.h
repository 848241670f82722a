#pragma once

#include "core/text/TextHolder.h"
#include "widgets/editors/ScriptFormat.h"

namespace TESK {

// How a panel axis or a text display turns a value into text: a format for positive values (which also
// serves negative ones while no negative format is set), a text for exactly zero, a format for negative
// values, and a factor for each sign applied before printing. Empty formats fall back to "%2.2f". Every
// format is a ScriptFormat, so script texts reach printf only when checked.
//
// Plain value; one thread at a time. Setting the texts allocates; printing into a buffer does not.
class ValueFormat {
public:
    static constexpr const char* kDefaultFormat = "%2.2f";

    ValueFormat();

    // At most 49999 characters each are kept.
    void setTexts(const TextHolder& positive, const TextHolder& zero, const TextHolder& negative);
    void setScales(float positive, float negative);

    // Zero with a zero text: the zero text with the positive factor; a negative value with a negative
    // format: that format with the negative factor; otherwise the positive format (or "%2.2f") with the
    // positive factor. Prints value x factor into `size` bytes; answers the characters written.
    int print(char* buffer, int size, float value) const;
    TextHolder print(float value) const;

    const ScriptFormat& positive() const { return positiveFormat; }
    const ScriptFormat& zero() const { return zeroText; }
    const ScriptFormat& negative() const { return negativeFormat; }

    float positiveScale = 1.0f;
    float negativeScale = 1.0f;

private:
    ScriptFormat positiveFormat;
    ScriptFormat zeroText;
    ScriptFormat negativeFormat;
};

} // namespace TESK
