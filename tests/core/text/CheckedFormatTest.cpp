#include "core/text/CheckedFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace TESK {
namespace {

TEST(CheckedFormat, AcceptsOneFloatingConversionWithLiteralTextAndPercentSigns) {
    struct Case {
        const char* format;
        bool accepted;
    };
    const Case cases[] = {
        {"%f", true},          {"%.2f", true},      {"%2.2f", true},   {"%-+ #08.3e", true},
        {"%G", true},          {"%lf", true},       {"%.1f %%", true}, {"%% of %5.1f dB%%", true},
        {"Gain: %g dB", true}, {"%999.999f", true}, {"", false}, // no conversion
        {"plain text", false},                                   // no conversion
        {"100%%", false},                                        // only escapes
        {"%f %f", false},                                        // two conversions
        {"%s", false},                                           // reads a pointer
        {"%n", false},                                           // writes through a pointer
        {"%d", false},                                           // reads an int
        {"%x dB", false},                                        // reads an int
        {"%*f", false},                                          // width from an argument
        {"%.*f", false},                                         // precision from an argument
        {"%Lf", false},                                          // long double
        {"%hf", false},                                          // not a float modifier
        {"%1000f", false},                                       // width beyond three digits
        {"%.1000f", false},                                      // precision beyond three digits
        {"%5", false},                                           // cut off
        {"value %", false},                                      // lone percent at the end
        {"%f%", false},                                          // trailing lone percent
        {"%1$f", false},                                         // positional argument
        {"%.2f%s", false}, // a second, unsafe conversion after a good one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckedFormat::accepts(c.format), c.accepted) << "format \"" << c.format << "\"";
    }
    EXPECT_FALSE(CheckedFormat::accepts(nullptr));
}

TEST(CheckedFormat, RejectedFormatsFallBackAndPrintSafely) {
    const CheckedFormat bad(TextHolder("%s%s%n"), "%.2f");
    EXPECT_FALSE(bad.isAccepted());
    EXPECT_STREQ(bad.get(), "%.2f");
    EXPECT_EQ(std::string(bad.print(1.5).getText()), "1.50");

    const CheckedFormat good(TextHolder("%.1f %%"), "%.2f");
    EXPECT_TRUE(good.isAccepted());
    EXPECT_EQ(std::string(good.print(12.34).getText()), "12.3 %");
}

TEST(CheckedFormat, PrintingStaysInsideTheBuffer) {
    const CheckedFormat wide(TextHolder("%999.3f"), "%f");
    char buffer[9];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(wide.print(buffer, 8, 1.0), 7);
    EXPECT_EQ(buffer[7], '\0');
    EXPECT_EQ(buffer[8], 'x');
    EXPECT_EQ(std::string(buffer), "       ");

    EXPECT_EQ(wide.print(buffer, 0, 1.0), 0);
    EXPECT_EQ(buffer[8], 'x');

    // The text form is cut to its 1023 characters.
    EXPECT_EQ(wide.print(2.0).getCharCount(), 999);
    const CheckedFormat huge(TextHolder("%999.999f"), "%f");
    EXPECT_EQ(huge.print(1e300).getCharCount(), 1023);
}

} // namespace
} // namespace TESK
