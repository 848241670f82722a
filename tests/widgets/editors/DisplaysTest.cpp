/*
 * Tests the editor displays with a manual clock and recording graphics. DisplayInterface is
 * checked for text entry and display chaining, RotatingBitmapDisplay for smoothing, wrap-around
 * and draw output, SliderBitmapDisplay for thumb placement and animation, and TextDisplay for
 * value formatting and drawing. Drawn output is read back from the recorded call list, with
 * lastBitmapNumbers turning the newest drawBitmap call into numbers. RecordingDisplay and the
 * clock helpers come from EditorTestSupport.h.
 */
#include "widgets/editors/DisplayInterface.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/RotatingBitmapDisplay.h"
#include "widgets/editors/SliderBitmapDisplay.h"
#include "widgets/editors/TextDisplay.h"

#include "tests/widgets/editors/EditorTestSupport.h"
#include "widgets/shapes/BitmapWidget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace TESK;

namespace {

// Registers an opaque white RGBA bitmap of the given size, so displays that size themselves from a
// bitmap can find it.
void registerBitmap(RecordingGraphics& graphics, const char* name, int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 255);
    graphics.registerBitmap(name, pixels.data(), static_cast<int32_t>(pixels.size()), width, height, 4, 0);
}

// The numbers of the last drawBitmap call: alignments, x, y, scale, r, g, b, alpha, angle.
std::vector<float> lastBitmapNumbers(const RecordingGraphics& graphics) {
    // Searching from the back returns the newest drawBitmap. Its first token is the bitmap name
    // and is skipped, and an empty list comes back when no drawBitmap was recorded.
    for (auto it = graphics.calls.rbegin(); it != graphics.calls.rend(); ++it) {
        if (it->name != "drawBitmap") continue;
        std::istringstream in(it->args);
        std::string name;
        in >> name;
        std::vector<float> numbers;
        float number;
        while (in >> number) numbers.push_back(number);
        return numbers;
    }
    return {};
}

} // namespace

TEST(DisplayInterface, TextEntryShowsADashUntilItEnds) {
    RecordingDisplay display;
    EventRecorder heard;
    display.addListener(&heard);
    display.setText("3.00", 100, false, false, "SmallFont");
    display.beginTextEntry();
    // A second begin while already in entry sends no second event.
    display.beginTextEntry();
    EXPECT_EQ(heard.count(actionTextEntryBegan), 1);
    // During entry the stored text is a dash, while getShownText keeps the newest value set.
    EXPECT_STREQ(display.text.getText(), "-");
    display.setText("4.00", 100, false, false, "SmallFont");
    EXPECT_STREQ(display.text.getText(), "-");
    EXPECT_STREQ(display.getShownText().getText(), "4.00");
    display.endTextEntry();
    display.endTextEntry();
    EXPECT_EQ(heard.count(actionTextEntryEnded), 1);
    EXPECT_STREQ(display.text.getText(), "4.00");

    display.beginTextEntry();
    display.setText("5.00", 100, true, false, "SmallFont"); // notify ends the entry at once
    EXPECT_FALSE(display.isInTextEntry());
    EXPECT_STREQ(display.text.getText(), "5.00");
    // The second argument caps the length, so 3 keeps "123".
    display.setText("123456", 3, false, false, "SmallFont");
    EXPECT_STREQ(display.text.getText(), "123");
}

TEST(DisplayInterface, ChainsMirrorEveryCallAndRefuseLoops) {
    RecordingDisplay first, second, third;
    DisplayInterface::linkDisplay(&first, &second);
    DisplayInterface::linkDisplay(&first, &third); // lands at the end of the chain
    EXPECT_EQ(first.getLinkedDisplay(), &second);
    EXPECT_EQ(second.getLinkedDisplay(), &third);
    first.setText("7.5 dB", 100, false, false, "SmallFont");
    for (RecordingDisplay* display : {&first, &second, &third})
        EXPECT_STREQ(display->text.getText(), "7.5 dB");
    first.setNormalizedValue(false, 0.75f);
    EXPECT_EQ(third.normalizedValues.back(), 0.75f);

    // Every link that would close a loop is refused, so a call still ends.
    DisplayInterface::linkDisplay(&third, &first);
    DisplayInterface::linkDisplay(&second, &second);
    DisplayInterface::linkDisplay(&first, &second);
    // third stays the end of the chain, so a call on first still stops after three displays.
    EXPECT_EQ(third.getLinkedDisplay(), nullptr);
    first.setText("ok", 100, false, false, "SmallFont");
    EXPECT_STREQ(third.text.getText(), "ok");
}

TEST(RotatingBitmapDisplay, SmoothingFollowsTheClockAndNotifyJumps) {
    ScopedManualClockOS os(1000);
    struct Case {
        float smoothing;
        bool notify;
        float after60th;
    };
    // These are the positions after one 17 ms frame toward target 1.0 from 0. Smoothing 0.5 gets
    // halfway, 0 jumps, a notify call jumps whatever the smoothing, and a negative smoothing gives
    // about 0.65.
    const Case cases[] = {
        {0.5f, false, 0.5f}, {0.0f, false, 1.0f}, {0.5f, true, 1.0f}, {-0.5f, false, 0.65f}};
    for (const Case& c : cases) {
        // The trace value adds 10 for notify, so the two 0.5 cases read 0.5 and 10.5.
        SCOPED_TRACE(c.smoothing + (c.notify ? 10 : 0));
        RotatingBitmapDisplay display(Rect(0, 0, 40, 40), TextHolder("knob"), Point(), false, 0.0f, -129.0f,
                                      129.0f, c.smoothing, 1.0f, 0.0f);
        display.animate(false); // start the clock
        display.setNormalizedValue(c.notify, 1.0f);
        os->advance(17); // about 1/60 s
        display.animate(false);
        EXPECT_NEAR(display.shownPosition, c.after60th, 0.03f);
    }
}

TEST(RotatingBitmapDisplay, AnEndlessDisplayCrossesTheWrapTheShortWay) {
    ScopedManualClockOS os(1000);
    RotatingBitmapDisplay display(Rect(0, 0, 40, 40), TextHolder("knob"), Point(), true, 0.0f, -180.0f,
                                  180.0f, 0.5f, 1.0f, 0.0f);
    // The range -180 to 180 makes a whole turn, and the notify call puts the shown position at
    // 0.95 at once.
    display.setNormalizedValue(true, 0.95f);
    display.animate(false);
    display.setNormalizedValue(false, 0.05f);
    // Setting 0.05 without notify shifts the shown position by a whole turn to 0.95 - 1 = -0.05,
    // so it climbs 0.1 instead of falling 0.9.
    EXPECT_NEAR(display.shownPosition, -0.05f, 1e-6f);
    float last = display.shownPosition;
    for (int frame = 0; frame < 30; ++frame) {
        os->advance(17);
        display.animate(false);
        EXPECT_GE(display.shownPosition, last); // only upwards, never back through 0.5
        last = display.shownPosition;
    }
    // Thirty frames of 17 ms bring it within 0.001 of the target.
    EXPECT_NEAR(display.shownPosition, 0.05f, 1e-3f);
}

TEST(RotatingBitmapDisplay, DrawsTheBitmapTurnedByTheValueAndFadedWhileMoving) {
    ScopedManualClockOS os(1000);
    ScopedRecordingGraphics graphics;
    RotatingBitmapDisplay display(Rect(10, 20, 50, 60), TextHolder("knob"), Point(3, 4), false, 0.0f, -129.0f,
                                  129.0f, 0.0f, 2.0f, 0.0f);
    // The angle is -129 + normalized * 258, the span between the start and end angles, so 0.5
    // gives 0.
    const struct Case { float normalized, angle; } cases[] = {{0.0f, -129.0f}, {0.5f, 0.0f}, {1.0f, 129.0f}};
    for (const Case& c : cases) {
        display.setNormalizedValue(true, c.normalized);
        display.draw(nullptr, Rect(0, 0, 400, 400));
        const std::vector<float> n = lastBitmapNumbers(*graphics);
        ASSERT_EQ(n.size(), 10u);
        EXPECT_EQ(n[0], 0.0f);  // left aligned
        EXPECT_EQ(n[1], 3.0f);  // top aligned
        EXPECT_EQ(n[2], 13.0f); // x + offset
        EXPECT_EQ(n[3], 24.0f); // y + offset
        EXPECT_EQ(n[4], 2.0f);  // scale
        EXPECT_EQ(n[8], 255.0f);
        EXPECT_FLOAT_EQ(n[9], c.angle);
    }

    display.extraTurn = 0.25f; // the knob's offset turns it further
    display.draw(nullptr, Rect(0, 0, 400, 400));
    // 129 + 0.25 * 258 = 193.5.
    EXPECT_FLOAT_EQ(lastBitmapNumbers(*graphics)[9], 129.0f + 0.25f * 258.0f);

    display.motionFade = 1.0f;
    // Smoothing 0.9 keeps the shown position near 1.0 while the target drops to 0.5, leaving a
    // distance of about 0.5.
    display.smoothing = 0.9f;
    display.setNormalizedValue(false, 0.5f); // half a turn away: alpha about half
    display.draw(nullptr, Rect(0, 0, 400, 400));
    EXPECT_NEAR(lastBitmapNumbers(*graphics)[8], 127.5f, 1.0f);

    graphics->clear();
    display.draw(nullptr, Rect(100, 100, 200, 200)); // the clip misses it
    EXPECT_TRUE(graphics->calls.empty());
}

TEST(SliderBitmapDisplay, TheThumbFollowsTheValueAlongItsTrack) {
    ScopedManualClockOS os(1000);
    ScopedRecordingGraphics graphics;
    registerBitmap(*graphics, "thumb", 10, 6);
    struct Case {
        bool horizontal, reversed;
        float curve, normalized;
        float left, top;
    };
    // A vertical track of 100 with a thumb 6 high leaves 94 of travel, with top 0 at the maximum.
    // A horizontal track of 40 with a thumb 10 wide leaves 30, with left 30 at the maximum.
    // Reversed swaps the ends, and curve 2 maps 0.5 to 0.25, which is 7.5 of 30, placed at 8.
    const Case cases[] = {
        {false, false, 1.0f, 1.0f, 0, 0},  {false, false, 1.0f, 0.0f, 0, 94},
        {false, false, 1.0f, 0.5f, 0, 47}, {false, true, 1.0f, 1.0f, 0, 94},
        {true, false, 1.0f, 1.0f, 30, 0},  {true, true, 1.0f, 1.0f, 0, 0},
        {true, false, 2.0f, 0.5f, 8, 0},   {true, false, 1.0f, 7.0f, 30, 0}, // clamped to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.horizontal << c.reversed << " " << c.curve << " " << c.normalized);
        SliderBitmapDisplay slider(c.horizontal ? Rect(0, 0, 40, 6) : Rect(0, 0, 10, 100),
                                   TextHolder("thumb"), c.horizontal);
        slider.reversed = c.reversed;
        slider.curve = c.curve;
        slider.setNormalizedValue(true, c.normalized);
        EXPECT_EQ(slider.getThumb()->rect.left, c.left);
        EXPECT_EQ(slider.getThumb()->rect.top, c.top);
    }

    // With a grid of 2, each thumb top across the whole range lands on an even pixel.
    SliderBitmapDisplay gridded(Rect(0, 0, 10, 100), TextHolder("thumb"), false);
    gridded.grid = 2.0f;
    for (float n = 0.0f; n <= 1.0f; n += 0.01f) {
        gridded.setNormalizedValue(true, n);
        EXPECT_EQ(static_cast<int>(gridded.getThumb()->rect.top) % 2, 0) << n;
    }
}

TEST(SliderBitmapDisplay, SmoothingAnimatesOnlyWhileTheWindowIsOpen) {
    ScopedManualClockOS os(1000);
    ScopedRecordingGraphics graphics;
    registerBitmap(*graphics, "thumb", 10, 10);
    // A track of 110 with a thumb 10 high leaves 100 of travel.
    SliderBitmapDisplay slider(Rect(0, 0, 10, 110), TextHolder("thumb"), false);
    slider.smoothing = 0.5f;
    slider.setNormalizedValue(true, 0.0f);
    slider.place(false, false);
    slider.setNormalizedValue(false, 1.0f); // no parent: the window counts as open
    // Without notify the thumb does not move at once; the shown position only advances when place
    // animates it.
    EXPECT_EQ(slider.shownPosition, 0.0f);
    os->advance(17);
    slider.place(false, true);
    // After 17 ms with smoothing 0.5 it is about halfway, while convertValue already reports the
    // target 1.0.
    EXPECT_NEAR(slider.shownPosition, 0.5f, 0.03f);
    EXPECT_EQ(slider.convertValue(), 1.0f);
}

TEST(TextDisplay, PrintsTheValueThroughCheckedFormats) {
    struct Case {
        const char *positive, *zero, *negative;
        float positiveScale, negativeScale, value;
        const char* expected;
    };
    // Empty formats print two decimals. -0.25 times the negative scale -1 is 0.25, printed by its
    // format as "minus 0", and 0.25 times the positive scale 100 prints "25%".
    const Case cases[] = {
        {"", "", "", 1, 1, 1.5f, "1.50"},
        {"%.1f dB", "", "", 1, 1, -3.0f, "-3.0 dB"}, // the positive format serves negatives too
        {"%.1f dB", "Off", "", 1, 1, 0.0f, "Off"},   // a literal zero text is shown as written
        {"%.0f%%", "", "minus %.0f", 100, -1, -0.25f, "minus 0"},
        {"%.0f%%", "", "", 100, 1, 0.25f, "25%"},
        {"%s", "", "", 1, 1, 2.0f, "2.00"},            // unsafe: the default format
        {"%f %f", "", "", 1, 1, 2.0f, "2.00"},         // two conversions: the default format
        {"%n", "%n", "%n", 1, 1, 0.0f, "0.00"},        // unsafe zero text too
        {"100%% wet", "", "", 1, 1, 2.0f, "100% wet"}, // literal text with a percent sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positive);
        TextDisplay display(Rect(0, 0, 60, 20));
        display.showValue = true;
        display.format.setTexts(TextHolder(c.positive), TextHolder(c.zero), TextHolder(c.negative));
        display.format.setScales(c.positiveScale, c.negativeScale);
        display.setValue(false, c.value);
        EXPECT_STREQ(display.valueText.getText(), c.expected);
    }
}

TEST(TextDisplay, DrawsAlignedTextWithItsShadowAfterIt) {
    ScopedRecordingGraphics graphics;
    TextDisplay display(Rect(10, 20, 70, 40));
    display.text.assign("abc");
    display.shadowColour = Color(1, 2, 3, 200);
    display.backgroundColour = Color(9, 9, 9, 50);
    const struct Case {
        int32_t alignment;
        const char* x;
    } cases[] = {{0, "10"}, {1, "70"}, {2, "40"}};
    for (const Case& c : cases) {
        graphics->clear();
        display.alignment = c.alignment;
        display.draw(nullptr, Rect(0, 0, 400, 30));
        // The background fill comes first, then the text, then its shadow.
        ASSERT_EQ(graphics->names(), (std::vector<std::string>{"fillRect", "drawText", "drawText"}));
        const std::vector<std::string> lines = graphics->lines();
        // LargeFont and (150, 150, 150, 255) were not set by the test, so they come from
        // TextDisplay's own defaults.
        EXPECT_EQ(lines[1].rfind(std::string("drawText LargeFont abc ") + c.x + " 20 150 150 150 255", 0), 0u)
            << lines[1];
        // The shadow sits 2 below the text's top of 20 and uses shadowColour.
        EXPECT_NE(lines[2].find(" 22 1 2 3 200"), std::string::npos) << lines[2];
        // The text area is cut to the clip.
        EXPECT_EQ(graphics->calls[1].clip.bottom, 30.0f);
    }
}
