/*
 * Feeds timed mouse presses to handleClick through a HelpDisplayer subclass that logs each hook a
 * completed pair calls. Before each press the test sets a manual clock, then checks both the
 * returned flag and the final hook log for every table case. A second test runs with no clock
 * layer, and a last one checks intToText's output and how it cuts to the buffer.
 */
#include "core/widget/DoubleClickHandler.h"

#include "core/widget/HelpDisplayer.h"
#include "core/widget/IntToText.h"
#include "tests/support/ManualClockOS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// Turns each hook call into a string, so a case compares the whole hook sequence at once; the
// secondary entry carries the integer position it was given.
class ClickProbe : public HelpDisplayer {
public:
    void onSecondaryDoubleClick(int x, int y) override {
        log.push_back("secondary " + std::to_string(x) + " " + std::to_string(y));
    }
    void displayHelp() override { log.push_back("help"); }
    std::vector<std::string> log;
};

// One mouse event at atMs; released is nonzero for a release, and expectDouble is the flag
// handleClick must return for it.
struct Press {
    uint64_t atMs;
    float x;
    float y;
    int button;
    int released;
    bool expectDouble;
};

struct ClickCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<std::string> expectedHooks;
};

TEST(DoubleClickHandlerTest, PressSequences) {
    // The window stays anchored at the first press even after a pair completes: in the three-press
    // case 1100 and 1399 both pair with 1000, while 1400 is 400 ms on and starts afresh, just as
    // 1400 becomes the new first press that 1799 pairs with in the second case.
    const std::vector<ClickCase> cases = {
        {"399 ms after the first press", {{1000, 5, 5, 1, 0, false}, {1399, 5, 5, 1, 0, true}}, {"help"}},
        {"400 ms is too late and opens a new window",
         {{1000, 5, 5, 1, 0, false}, {1400, 5, 5, 1, 0, false}, {1799, 5, 5, 1, 0, true}},
         {"help"}},
        {"one pixel apart", {{1000, 5, 5, 1, 0, false}, {1100, 6, 5, 1, 0, false}}, {}},
        {"positions cut to the same integer",
         {{1000, 10.2f, 3, 1, 0, false}, {1100, 10.8f, 3.9f, 1, 0, true}},
         {"help"}},
        {"other button at the same place", {{1000, 5, 5, 1, 0, false}, {1100, 5, 5, 4, 0, false}}, {}},
        {"secondary button", {{1000, 7, 8, 4, 0, false}, {1100, 7, 8, 4, 0, true}}, {"secondary 7 8"}},
        {"three presses inside the window of the first",
         {{1000, 5, 5, 1, 0, false},
          {1100, 5, 5, 1, 0, true},
          {1399, 5, 5, 1, 0, true},
          {1400, 5, 5, 1, 0, false}},
         {"help", "help"}},
        {"releases neither count nor disturb the first press",
         {{1000, 5, 5, 1, 0, false},
          {1050, 5, 5, 1, 1, false},
          {1060, 9, 9, 1, 1, false},
          {1100, 5, 5, 1, 0, true}},
         {"help"}},
        {"an unknown button code is reported but calls no hook",
         {{1000, 5, 5, 2, 0, false}, {1100, 5, 5, 2, 0, true}},
         {}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh clock and probe per case, so no remembered first press leaks from one case into
        // the next.
        ScopedManualClockOS os;
        ClickProbe probe;
        for (const Press& press : c.presses) {
            os->now = press.atMs;
            // The caller cuts positions to integers, as widgets do.
            EXPECT_EQ(press.expectDouble,
                      probe.handleClick(static_cast<int>(press.x), static_cast<int>(press.y), press.button,
                                        press.released))
                << "press at " << press.atMs;
        }
        // Button 2 completes a pair and returns true yet adds nothing here, which is why its case
        // expects an empty log.
        EXPECT_EQ(c.expectedHooks, probe.log);
    }
}

TEST(DoubleClickHandlerTest, WorksWithoutOsLayer) {
    // Without a clock every press happens at 0 ms: the second one at the same place completes a pair.
    ClickProbe probe;
    EXPECT_FALSE(probe.handleClick(3, 4, 1, 0));
    EXPECT_TRUE(probe.handleClick(3, 4, 1, 0));
}

// A buffer of 8 fits "-1234" with its terminator; a buffer of 4 keeps only three digits plus the
// terminator, so 123456 becomes "123", and a null buffer of size 0 still returns 0.
TEST(IntToTextTest, PrintsAndCutsToTheBuffer) {
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(0, intToText(buffer, sizeof buffer, -1234));
    EXPECT_STREQ("-1234", buffer);
    char small[4];
    intToText(small, sizeof small, 123456);
    EXPECT_STREQ("123", small);
    EXPECT_EQ(0, intToText(nullptr, 0, 5));
}

} // namespace
} // namespace TESK
