/*
 * Tests ValueWidget, the editor that keeps a float on a grid inside a range and turns drags,
 * clicks, the wheel, keys and touches into value changes and action events. Standalone tests build
 * an editor directly and call setValue. The ValueWidgetInput fixture puts one editor under a
 * PointerRoot, records every event it throws and sends input through the root. Tests advance the
 * clock between clicks so they do not pair into double clicks. Constructor arguments run rect,
 * pixels per step, a flag, minimum, maximum, step, default and fine step, as the fixture's values
 * show.
 */
#include "widgets/editors/ValueWidget.h"

#include "tests/widgets/editors/EditorTestSupport.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/input/MultitouchCollector.h"
#include "widgets/input/TouchPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace TESK;

namespace {

// A value editor at (10, 10)-(60, 60) under the pointer root, 10 pixels per step, range 0..10, step 1,
// fine step 0.5, default 5.
class ValueWidgetInput : public testing::Test {
protected:
    void SetUp() override {
        input.root.addParameterChild(&editor, true);
        editor.addListener(&heard);
    }
    void TearDown() override { input.root.removeChild(&editor); }

    // The ids heard, without the pointer entering and leaving.
    std::vector<uint32_t> gestureEvents() const {
        std::vector<uint32_t> ids;
        for (uint32_t id : heard.types())
            if (id != actionPointerEntered && id != actionPointerLeft) ids.push_back(id);
        return ids;
    }

    PointerRoot input;
    ValueWidget editor{Rect(10, 10, 60, 60), 10, false, 0.0f, 10.0f, 1.0f, 5.0f, 0.5f};
    EventRecorder heard;
};

} // namespace

TEST(ValueWidget, SettingSnapsClampsAndWraps) {
    struct Case {
        const char* what;
        float minimum, maximum, step, fine;
        bool stepWrap, wrapAround;
        float set, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Values snap to the nearest grid point: 0.26 becomes 0.3, and 4.9 becomes 4 when there is no
    // fine step. With stepWrap on 0..12, hitting the top lands on 1 and the bottom on 11. With
    // wrapAround, values are brought into [-180, 180) by the span of 360, so 190 gives -170 and
    // 180 itself gives -180.
    const Case cases[] = {
        {"fine step is the grid", 0, 10, 1, 0.1f, false, false, 0.26f, 0.3f},
        {"step is the grid without a fine step", 0, 10, 2, 0, false, false, 4.9f, 4.0f},
        {"clamped above", 0, 10, 1, 0.5f, false, false, 12.0f, 10.0f},
        {"clamped below", 0, 10, 1, 0.5f, false, false, -3.0f, 0.0f},
        {"step wrap at the top", 0, 12, 1, 0, true, false, 12.0f, 1.0f},
        {"step wrap at the bottom", 0, 12, 1, 0, true, false, 0.0f, 11.0f},
        {"wrap around above", -180, 180, 1, 0, false, true, 190.0f, -170.0f},
        {"wrap around below", -180, 180, 1, 0, false, true, -190.0f, 170.0f},
        {"wrap around by many spans", -180, 180, 1, 0, false, true, 190.0f + 360.0f * 1000.0f, -170.0f},
        {"the top end wraps to the bottom", -180, 180, 1, 0, false, true, 180.0f, -180.0f},
        {"an infinite value is clamped", 0, 10, 1, 0, false, false, inf, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The default of 1 lies inside every case's range.
        ValueWidget editor(Rect(0, 0, 10, 10), 5, false, c.minimum, c.maximum, c.step, 1.0f, c.fine);
        editor.stepWrap = c.stepWrap;
        editor.wrapAround = c.wrapAround;
        editor.setValue(false, c.set);
        EXPECT_FLOAT_EQ(editor.getValue(), c.expected);
    }
}

TEST(ValueWidget, ValuesThatCannotBePlacedLeaveTheValueAlone) {
    // Endless knobs wrap: infinities and NaN have no place in the range and must not hang the wrap.
    ValueWidget endless(Rect(0, 0, 10, 10), 5, false, 0.0f, 1.0f, 0.01f, 0.25f, 0.0f);
    endless.wrapAround = true;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // setValue reports false and the value stays 0.25 for NaN and both infinities.
        EXPECT_FALSE(endless.setValue(true, bad));
        EXPECT_FLOAT_EQ(endless.getValue(), 0.25f);
    }
    ValueWidget plain(Rect(0, 0, 10, 10), 5, false, 0.0f, 1.0f, 0.01f, 0.25f, 0.0f);
    // A plain editor refuses NaN too, although it clamps infinity.
    EXPECT_FALSE(plain.setValue(true, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FLOAT_EQ(plain.getValue(), 0.25f);
}

TEST(ValueWidget, SettingTheSameValueWritesTheBoundFloatButThrowsNothing) {
    ValueWidget editor(Rect(0, 0, 10, 10), 5, false, 0.0f, 10.0f, 1.0f, 5.0f, 0.0f);
    RecordingDisplay display;
    editor.attachDisplay(&display, false);
    EventRecorder heard;
    editor.addListener(&heard);
    float bound = -1.0f;
    // The editor writes its value into this float.
    editor.boundValue = &bound;

    // An unchanged value returns false and throws nothing, yet the bound float still gets 5 and
    // the display is still sent 5.
    EXPECT_FALSE(editor.setValue(true, 5.0f));
    EXPECT_EQ(bound, 5.0f);
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(display.values, (std::vector<float>{5.0f}));

    EXPECT_TRUE(editor.setValue(true, 10.0f));
    // A change throws a set with the new value in x and the old one in y, and reaching the maximum
    // adds its own event. The display's normalized value is 10 of 0..10, which is 1.
    EXPECT_EQ(heard.types(), (std::vector<uint32_t>{actionValueSet, actionValueAtMaximum}));
    EXPECT_EQ(heard.events[0].event.x, 10.0f);
    EXPECT_EQ(heard.events[0].event.y, 5.0f);
    EXPECT_FLOAT_EQ(display.normalizedValues.back(), 1.0f);

    heard.clear();
    // With both arguments noValue, the announcement carries the current 10 in x and 0 in y.
    editor.announceValue(ValueWidget::noValue, ValueWidget::noValue);
    ASSERT_EQ(heard.types(), (std::vector<uint32_t>{actionValueSet}));
    EXPECT_EQ(heard.events[0].event.x, 10.0f);
    EXPECT_EQ(heard.events[0].event.y, 0.0f);
}

TEST_F(ValueWidgetInput, AStillClickAnnouncesTheValueAndReportsTheClick) {
    EXPECT_TRUE(input.press(30, 40));
    EXPECT_TRUE(input.release(30, 40));
    // A click without movement still runs as a gesture of begin, set and end. It then reports the
    // click with the press point in a and b, and no changed event, since the value stayed 5.
    EXPECT_EQ(gestureEvents(), (std::vector<uint32_t>{actionValueDragBegin, actionValueSet,
                                                      actionValueDragEnd, actionValueClicked}));
    const ActionEvent set = heard.last(actionValueSet).event;
    EXPECT_EQ(set.x, 5.0f);
    EXPECT_EQ(set.y, 5.0f);
    EXPECT_EQ(heard.last(actionValueClicked).event.a, 30);
    EXPECT_EQ(heard.last(actionValueClicked).event.b, 40);
    EXPECT_EQ(heard.types().front(), actionPointerEntered);
    EXPECT_EQ(input.graphics->getCursorRequest(), 5);
}

TEST_F(ValueWidgetInput, AStillClickStepsWhenStepOnClickIsSet) {
    editor.stepOnClick = true;
    const struct Case {
        int button;
        float expected;
        uint32_t stepEvent, clickEvent;
    } cases[] = {{1, 6.0f, actionValueStepUp, actionValueClicked},
                 {4, 5.0f, actionValueStepDown, actionValueSecondaryClicked}};
    // Button 1 steps up from 5 to 6, then button 4 steps down from 6 to 5. Each step event comes
    // inside the gesture, and the changed event and the click kind come after the drag ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        heard.clear();
        input.os->advance(1000); // no double click
        input.press(30, 40, c.button);
        input.release(30, 40, c.button);
        EXPECT_EQ(editor.getValue(), c.expected);
        EXPECT_EQ(gestureEvents(),
                  (std::vector<uint32_t>{actionValueDragBegin, actionValueSet, c.stepEvent,
                                         actionValueDragEnd, actionValueChanged, c.clickEvent}));
    }
}

TEST_F(ValueWidgetInput, DraggingMovesByWholeUnitsAndKeepsTheCapture) {
    input.press(30, 40);
    input.move(30, 35, 1); // half a unit: dead zone
    EXPECT_EQ(editor.getValue(), 5.0f);
    input.move(30, 15, 1); // 2.5 units up: floor(2.5 + 0.5) = 3 steps
    EXPECT_EQ(editor.getValue(), 8.0f);
    input.move(30, 300, 1); // far outside, still captured: down to the minimum
    EXPECT_EQ(editor.getValue(), 0.0f);
    input.move(30, 290, 4); // fine steps with the secondary button
    EXPECT_EQ(editor.getValue(), 0.5f);
    input.release(30, 290);
    // Each move that lands on a new value throws a set, hitting 0 adds the minimum event, and one
    // changed event closes the gesture with the final 0.5.
    EXPECT_EQ(gestureEvents(), (std::vector<uint32_t>{actionValueDragBegin, actionValueSet, actionValueSet,
                                                      actionValueAtMinimum, actionValueSet,
                                                      actionValueDragEnd, actionValueChanged}));
    EXPECT_EQ(heard.last(actionValueChanged).event.x, 0.5f);
    EXPECT_EQ(heard.count(actionValueClicked), 0); // the value moved in the gesture
    EXPECT_FALSE(editor.isDragging());
}

TEST_F(ValueWidgetInput, AMoveWithoutButtonsEndsADragWhoseReleaseWasLost) {
    input.press(30, 40);
    input.move(30, 20, 1);
    heard.clear();
    // A move with no buttons ends the drag as a release would, but the changed event comes before
    // the drag end here.
    input.move(30, 20, 0);
    EXPECT_EQ(gestureEvents(), (std::vector<uint32_t>{actionValueChanged, actionValueDragEnd}));
    EXPECT_FALSE(editor.isDragging());
}

TEST_F(ValueWidgetInput, ADragUnitBelowOnePixelCountsAsOnePixel) {
    // Every pair ends on the same result: a two-pixel move gives two steps, 5 to 7, so the drag
    // unit counts as one pixel.
    const struct Case { int32_t pixelsPerStep, dragScale; } cases[] = {{0, 1}, {10, 0}, {-5, 3}, {10, -2}};
    for (const Case& c : cases) {
        // Packs both values into one trace number; for example, 10 and -2 give 998.
        SCOPED_TRACE(c.pixelsPerStep * 100 + c.dragScale);
        editor.pixelsPerStep = c.pixelsPerStep;
        // Control parameter index 0 sets the drag scale, and getParameter below reads back the
        // last one, -2.
        editor.setParameter(editorControlParameter, 0, false, static_cast<float>(c.dragScale));
        editor.setValue(false, 5.0f);
        // Each case restarts from 5, a second after the last one, so no press pairs with the one
        // before.
        input.os->advance(1000);
        input.press(30, 40);
        input.move(30, 38, 1); // two pixels up: two steps
        input.release(30, 38);
        EXPECT_EQ(editor.getValue(), 7.0f);
    }
    float scale = 0.0f;
    bool found = false;
    editor.getParameter(editorControlParameter, 0, scale, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(scale, -2.0f);
}

TEST_F(ValueWidgetInput, TheWheelStepsOncePerStartedUnitAndEndsTheGesture) {
    EXPECT_FALSE(input.wheel(30, 40, 1.0f)); // no modifier and the wheel not enabled
    editor.wheelEnabled = true;
    // 0.3 of a notch still steps once, 5 to 6. A wheel gesture ends with a drag end carrying the
    // new 6 in x and the old 5 in y.
    EXPECT_TRUE(input.wheel(30, 40, 0.3f));
    EXPECT_EQ(editor.getValue(), 6.0f);
    EXPECT_EQ(gestureEvents(), (std::vector<uint32_t>{actionValueSet, actionValueStepUp, actionValueChanged,
                                                      actionValueDragEnd}));
    EXPECT_EQ(heard.last(actionValueDragEnd).event.x, 6.0f);
    EXPECT_EQ(heard.last(actionValueDragEnd).event.y, 5.0f);
    // -2.5 starts three units, so 6 minus 3 gives 3.
    input.wheel(30, 40, -2.5f);
    EXPECT_EQ(editor.getValue(), 3.0f);
    // With modifierSelectsFineStep, a modified notch moves by the fine step 0.5.
    editor.modifierSelectsFineStep = true;
    input.wheel(30, 40, 1.0f, 1);
    EXPECT_EQ(editor.getValue(), 3.5f);
    EXPECT_FALSE(input.wheel(300, 300, 1.0f)); // outside
    // An absurd delta runs out of range quickly and never hangs.
    input.wheel(30, 40, std::numeric_limits<float>::infinity());
    EXPECT_EQ(editor.getValue(), 10.0f);
    input.wheel(30, 40, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(editor.getValue(), 10.0f);
}

TEST_F(ValueWidgetInput, AnEndlessWheelIsBoundedPerEvent) {
    editor.wrapAround = true;
    editor.wheelEnabled = true;
    // On a wrapping editor a huge delta would never reach an end, so exactly kMaxWheelSteps steps
    // are taken and the value stays in [0, 10).
    EXPECT_TRUE(input.wheel(30, 40, 1e30f));
    EXPECT_EQ(heard.count(actionValueStepUp), ValueWidget::kMaxWheelSteps);
    EXPECT_GE(editor.getValue(), 0.0f);
    EXPECT_LT(editor.getValue(), 10.0f);
}

TEST_F(ValueWidgetInput, KeysOverTheEditorStepAndReset) {
    const struct Case {
        char key;
        float expected;
        uint32_t event;
    } cases[] = {{'1', 4.5f, actionValueFineStepDown}, {'3', 4.0f, actionValueFineStepDown},
                 {'2', 3.0f, actionValueStepDown},     {'4', 2.0f, actionValueStepDown},
                 {'6', 3.0f, actionValueStepUp},       {'8', 4.0f, actionValueStepUp},
                 {'7', 4.5f, actionValueFineStepUp},   {'9', 5.0f, actionValueFineStepUp},
                 {'8', 6.0f, actionValueStepUp},       {'r', 5.0f, actionValueReset},
                 {'9', 5.5f, actionValueFineStepUp},   {'R', 5.0f, actionValueReset}};
    // 1 and 3 fine-step down, 2 and 4 step down, 6 and 8 step up, 7 and 9 fine-step up, and r and
    // R reset to 5. Cases run in order, each from the previous value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        heard.clear();
        Point inside(30, 40);
        EXPECT_TRUE(editor.keyPressed(inside, static_cast<int8_t>(c.key), &input.root));
        EXPECT_EQ(editor.getValue(), c.expected);
        EXPECT_EQ(heard.types().back(), c.event);
    }
    Point outside(300, 300);
    // Keys count only when the point is inside, and an unknown key is not taken.
    EXPECT_FALSE(editor.keyPressed(outside, '8', &input.root));
    Point inside(30, 40);
    EXPECT_FALSE(editor.keyPressed(inside, 'x', &input.root));
    EXPECT_EQ(editor.getValue(), 5.0f);
}

TEST_F(ValueWidgetInput, ADoubleClickResetsOnlyWhenAsked) {
    editor.setValue(false, 8.0f);
    input.press(30, 40);
    input.release(30, 40);
    // 100 ms later, this press pairs with the previous click as a double click.
    input.os->advance(100);
    heard.clear();
    EXPECT_TRUE(input.press(30, 40));
    EXPECT_EQ(editor.getValue(), 8.0f);
    // Without resetOnDoubleClick, the double click only shows help and the value stays 8.
    EXPECT_EQ(heard.count(actionHelpShow), 1); // the double click itself
    EXPECT_EQ(heard.count(actionValueReset), 0);

    editor.resetOnDoubleClick = true;
    // Releases the pending press and waits a second before a fresh pair of clicks.
    input.release(30, 40);
    input.os->advance(1000);
    input.press(30, 40);
    input.release(30, 40);
    input.os->advance(100);
    heard.clear();
    input.press(30, 40);
    EXPECT_EQ(editor.getValue(), 5.0f);
    // With resetOnDoubleClick, the double click throws help then reset and returns to the default
    // 5 with no set event.
    EXPECT_EQ(gestureEvents(), (std::vector<uint32_t>{actionHelpShow, actionValueReset}));
    EXPECT_EQ(heard.count(actionValueSet), 0); // reset without notification
}

TEST(ValueWidget, ASecondDisplayJoinsTheChainWithTheFirstOnesState) {
    ValueWidget editor(Rect(0, 0, 10, 10), 5, false, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f);
    RecordingDisplay first;
    RecordingDisplay second;
    editor.attachDisplay(&first, true);
    // This text is set on the first display before the second one joins. The second must copy it
    // along with the normalized value of 1 in 0..4, which is 0.25.
    first.setText("1.00", 100, false, false, "SmallFont");
    editor.attachDisplay(&second, false);
    // getDisplay still answers the first display.
    EXPECT_EQ(editor.getDisplay(), &first);
    EXPECT_STREQ(second.text.getText(), "1.00");
    ASSERT_FALSE(second.normalizedValues.empty());
    EXPECT_FLOAT_EQ(second.normalizedValues.back(), 0.25f);

    editor.setValue(false, 2.0f); // the chain mirrors every later call
    // 2 in 0..4 normalizes to 0.5.
    EXPECT_FLOAT_EQ(second.normalizedValues.back(), 0.5f);
    EXPECT_EQ(second.values.back(), 2.0f);
}

TEST_F(ValueWidgetInput, TouchInputReplacesTheMouse) {
    editor.enableTouch();
    // The second call adds no second collector, so the editor keeps one child.
    editor.enableTouch(); // one collector only
    EXPECT_EQ(editor.getChildCount(), 1);
    // With touch enabled, mouse presses and modified wheel turns are no longer taken.
    EXPECT_FALSE(input.press(30, 40));
    EXPECT_FALSE(input.wheel(30, 40, 1.0f, 1));

    std::vector<TouchPoint> touches(1);
    touches[0].x = 30;
    touches[0].y = 40;
    touches[0].id = 7;
    touches[0].flags = TouchPoint::kBegan;
    // Touch id 7 begins at the point the mouse tests press.
    input.root.handleEvent(ActionEvent(actionTouches, 0, 0, nullptr, &touches));
    touches[0].y = 20; // two units up
    touches[0].flags = TouchPoint::kMoved;
    input.root.handleEvent(ActionEvent(actionTouches, 0, 0, nullptr, &touches));
    // Twenty pixels up is two steps, 5 to 7.
    EXPECT_EQ(editor.getValue(), 7.0f);
    touches.clear();
    // An empty touch list ends the gesture with a single changed event carrying 7.
    input.root.handleEvent(ActionEvent(actionTouches, 0, 0, nullptr, &touches));
    EXPECT_EQ(heard.count(actionValueChanged), 1);
    EXPECT_EQ(heard.last(actionValueChanged).event.x, 7.0f);
}
