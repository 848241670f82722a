/*
 * Tests ParameterEditorInterface, the panel that routes an axis to a value editor and re-throws
 * its edits as parameter events addressed by a kind and a name hash. The Panel fixture wires the X
 * axis to a ValueWidget that covers the panel, attaches the panel to a PointerRoot and records
 * what it throws. Most tests drive the value editor by pointer, keys, step buttons or
 * setParameter, then compare the parameter events, the values and the description text. Tests that
 * hook a local display, button or tooltip into the axis unhook it before returning, because those
 * locals die before the fixture's panel is torn down.
 */
#include "widgets/editors/ParameterEditorInterface.h"

#include "core/hash/NameHash.h"
#include "core/params/ParameterAddress.h"
#include "tests/widgets/editors/EditorTestSupport.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ValueWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TESK;

namespace {

// A widget standing in for a button: it throws what the test tells it to and records its highlight.
class FakeButton : public Widget {
public:
    // Empty rect and no parent; tests throw its button events directly with throwEvent.
    FakeButton() : Widget(Rect(), nullptr) {}
    void activate() override { highlighted = true; }
    void deactivate() override { highlighted = false; }
    bool highlighted = false;
};

// A panel built as the script command builds one: 100 x 50 at (20, 30), its value editor over the whole
// panel, parameter "Gain" from -10 to 10, step 1, fine step 0.5, default 0, 10 pixels per step.
class Panel : public testing::Test {
protected:
    void SetUp() override {
        panel.setRect(Rect(20, 30, 120, 80));
        // In root coordinates the panel spans (20, 30) to (120, 80), so presses at (60, 60) land
        // on this value editor.
        valueWidget = new ValueWidget(Rect(0, 0, 100, 50), 10, false, -10.0f, 10.0f, 1.0f, 0.0f, 0.5f);
        ParameterEditorInterface::Axis& x = panel.axis(ParameterEditorInterface::kAxisX);
        x.valueWidget = valueWidget;
        x.index = nameHash("Gain");
        x.kind = kNamedParameterKind;
        valueWidget->retain(true);
        panel.addReleasedObject(valueWidget);
        panel.addParameterChild(valueWidget, true);
        // Empty unit texts give the default two-decimal description, such as "3.00".
        panel.setUnitTexts(TextHolder(""), TextHolder(""), TextHolder(""));
        input.root.addParameterChild(&panel, true);
        panel.addListener(&heard);
    }
    // Detaches the member panel from the root before the fixture destroys it.
    void TearDown() override { input.root.removeChild(&panel); }

    std::vector<uint32_t> parameterEvents() const {
        std::vector<uint32_t> ids;
        // Keeps only the four parameter event kinds, dropping the value editor's own events.
        for (uint32_t id : heard.types())
            if (id == actionParameterEditBegin || id == actionParameterChanged ||
                id == actionParameterEditEnd || id == actionParameterReset)
                ids.push_back(id);
        return ids;
    }

    PointerRoot input;
    ParameterEditorInterface panel;
    ValueWidget* valueWidget = nullptr;
    EventRecorder heard;
};

} // namespace

TEST_F(Panel, ADragBecomesEditBeginChangesAndEditEndWithTheParameterAddress) {
    input.press(60, 60);
    input.move(60, 40, 1);
    // Measured from the press at y 60: 20 pixels is two steps, then 30 pixels is three, ending on
    // 3.
    input.move(60, 30, 1);
    input.release(60, 30);
    EXPECT_EQ(parameterEvents(), (std::vector<uint32_t>{actionParameterEditBegin, actionParameterChanged,
                                                        actionParameterChanged, actionParameterEditEnd}));
    for (const EventRecorder::Heard& h : heard.events) {
        if (h.event.type != actionParameterChanged) continue;
        EXPECT_EQ(static_cast<uint32_t>(h.event.a), nameHash("Gain"));
        EXPECT_EQ(static_cast<uint32_t>(h.event.b), kNamedParameterKind);
        // The panel, not the value editor, is the sender of the re-thrown events.
        EXPECT_EQ(h.event.sender, static_cast<ActionThrower*>(&panel));
    }
    EXPECT_EQ(heard.last(actionParameterEditEnd).event.x, 3.0f);
    EXPECT_EQ(panel.getValueX(), 3.0f);
    EXPECT_EQ(heard.count(actionValueChanged), 1); // the value editor's own events still travel upwards
    EXPECT_STREQ(panel.getDescriptionX().getText(), "3.00");
}

TEST_F(Panel, ResetsReportTheKindFirstAndOnlyKeysAnnounceTheDefault) {
    // Double clicks are switched on, together with resetting on them.
    valueWidget->doubleClickEnabled = true;
    valueWidget->resetOnDoubleClick = true;
    panel.setValueX(false, 4.0f);
    input.press(60, 60);
    input.release(60, 60);
    // 100 ms after the first click, so the next press pairs as a double click.
    input.os->advance(100);
    heard.clear();
    input.press(60, 60);
    // A double-click reset throws only the reset, with the kind in a and the name hash in b, the
    // reverse of change events.
    EXPECT_EQ(parameterEvents(), (std::vector<uint32_t>{actionParameterReset}));
    EXPECT_EQ(static_cast<uint32_t>(heard.last(actionParameterReset).event.a), kNamedParameterKind);
    EXPECT_EQ(static_cast<uint32_t>(heard.last(actionParameterReset).event.b), nameHash("Gain"));
    EXPECT_EQ(panel.getValueX(), 0.0f);

    panel.setValueX(false, 4.0f);
    heard.clear();
    Point over(60, 60);
    // The reset key instead throws a change to the default 0 first, then the reset.
    valueWidget->keyPressed(over, 'R', &input.root);
    EXPECT_EQ(parameterEvents(), (std::vector<uint32_t>{actionParameterChanged, actionParameterReset}));
    EXPECT_EQ(heard.last(actionParameterChanged).event.x, 0.0f);
}

TEST_F(Panel, FormatsPickTheTextBySignAndFallBackWhenUnsafe) {
    struct Case {
        const char *positive, *zero, *negative;
        float value;
        const char* expected;
    };
    // An empty zero or negative text falls back to the positive one. "%s%s%s" and a zero text of
    // "%n" are refused, and the default two-decimal text is printed instead.
    const Case cases[] = {
        {"", "", "", 3.0f, "3.00"},          {"%.1f dB", "", "", -3.0f, "-3.0 dB"},
        {"%.1f dB", "Off", "", 0.0f, "Off"}, {"%.1f dB", "", "%.2f below", -2.0f, "-2.00 below"},
        {"%s%s%s", "", "", 1.0f, "1.00"},    {"%d", "%n", "%x", 0.0f, "0.00"},
        {"%999.3f", "", "", 1.0f, ""}, // wide but bounded: the text is cut at 100 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positive);
        panel.setUnitTexts(TextHolder(c.positive), TextHolder(c.zero), TextHolder(c.negative));
        panel.setValueX(true, c.value);
        panel.resendValue(ParameterEditorInterface::kAxisX);
        // A very wide field is cut, so the description holds exactly kMaxValueText characters.
        if (std::string(c.expected).empty())
            EXPECT_EQ(panel.getDescriptionX().getCharCount(), ParameterEditorInterface::kMaxValueText);
        else
            EXPECT_STREQ(panel.getDescriptionX().getText(), c.expected);
    }
}

TEST_F(Panel, ParameterCallsMoveTheEditorWithOrWithoutEvents) {
    const uint32_t gain = nameHash("Gain");
    // With notify false the value moves silently, with true one change is thrown, and an address
    // with another name hash is ignored.
    panel.setParameter(kNamedParameterKind, gain, false, 5.0f);
    EXPECT_EQ(panel.getValueX(), 5.0f);
    EXPECT_TRUE(parameterEvents().empty());
    panel.setParameter(kNamedParameterKind, gain, true, 6.0f);
    EXPECT_EQ(parameterEvents(), (std::vector<uint32_t>{actionParameterChanged}));
    panel.setParameter(kNamedParameterKind, gain + 1, true, 1.0f); // another address
    EXPECT_EQ(panel.getValueX(), 6.0f);

    float value = 0.0f;
    bool found = false;
    panel.getParameter(kNamedParameterKind, gain, value, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(value, 6.0f);

    // With normalizedParameter, parameter values are positions in 0..1: 0.25 is -10 + 0.25 × 20 =
    // -5, and getParameter answers 0.25 back.
    panel.normalizedParameter = true;
    panel.setParameter(kNamedParameterKind, gain, false, 0.25f);
    EXPECT_EQ(panel.getValueX(), -5.0f);
    panel.getParameter(kNamedParameterKind, gain, value, found);
    EXPECT_EQ(value, 0.25f);

    EXPECT_EQ(panel.getNormalizedValueX(), 0.25f);
    // The same mapping holds for these helpers: 1 is 10 and 0.5 is 0.
    EXPECT_EQ(panel.denormalizeX(1.0f), 10.0f);
    panel.setNormalizedValueX(false, 0.5f);
    EXPECT_EQ(panel.getValueX(), 0.0f);
}

TEST_F(Panel, TextEntryIsSwitchedThroughTheControlAddress) {
    RecordingDisplay display;
    panel.axis(ParameterEditorInterface::kAxisX).display = &display;
    // At editorControlParameter, index 1 with -1 switches the display into text entry and index 2
    // switches it out; index 1 with this other value leaves it off.
    panel.setParameter(editorControlParameter, 1, false, static_cast<float>(nameHash("Gain") & 0xFFFF));
    EXPECT_FALSE(display.isInTextEntry()); // another index
    panel.setParameter(editorControlParameter, 1, false, -1.0f);
    EXPECT_TRUE(display.isInTextEntry());
    panel.setParameter(editorControlParameter, 2, false, -1.0f);
    EXPECT_FALSE(display.isInTextEntry());
    panel.axis(ParameterEditorInterface::kAxisX).display = nullptr;
}

TEST(ParameterEditorInterface, AnAxisWithoutAValueEditorAnswersItsMarkers) {
    ParameterEditorInterface panel;
    // Without a value editor, value getters answer the marker -8388609, the kind answers
    // 0xFFFFFFFF and denormalizing passes the value through.
    EXPECT_EQ(panel.getValueX(), -8388609.0f);
    EXPECT_EQ(panel.getNormalizedValueX(), -8388609.0f);
    EXPECT_EQ(panel.denormalizeX(0.3f), 0.3f);
    EXPECT_EQ(panel.getKindX(), 0xFFFFFFFFu);
    // Stepping and an unknown axis index only have to return here; index -1 also answers the
    // marker.
    panel.stepUpX(true);
    panel.setValue(7, true, 1.0f); // no such axis
    EXPECT_EQ(panel.getValue(-1), -8388609.0f);

    // An empty range has one position: 0, never NaN.
    ValueWidget flat(Rect(0, 0, 10, 10), 5, false, 2.0f, 2.0f, 1.0f, 2.0f, 0.0f);
    panel.axis(ParameterEditorInterface::kAxisX).valueWidget = &flat;
    // A 2..2 range has no width, so both the current value and 5 normalize to 0.
    EXPECT_EQ(panel.getNormalizedValueX(), 0.0f);
    EXPECT_EQ(panel.normalizeX(5.0f), 0.0f);
    panel.axis(ParameterEditorInterface::kAxisX).valueWidget = nullptr;
}

TEST_F(Panel, StepButtonsStepAndShowTheEnds) {
    RecordingDisplay display;
    FakeButton down, up;
    ParameterEditorInterface::Axis& x = panel.axis(ParameterEditorInterface::kAxisX);
    x.display = &display;
    x.stepDownButton = &down;
    x.stepUpButton = &up;
    // The panel listens to both buttons, which is how their events reach it.
    down.addListener(&panel);
    up.addListener(&panel);

    up.throwEvent(actionButtonClicked);
    // A primary click steps up by 1, and a secondary click by the fine step 0.5.
    EXPECT_EQ(panel.getValueX(), 1.0f);
    up.throwEvent(actionButtonSecondaryClicked);
    EXPECT_EQ(panel.getValueX(), 1.5f);
    down.throwEvent(actionButtonPressed); // acts only in press mode
    EXPECT_EQ(panel.getValueX(), 1.5f);
    panel.stepOnPress = true;
    // With stepOnPress the press steps down by 1 and the click that follows does not step again:
    // 1.5 goes to 0.5.
    down.throwEvent(actionButtonPressed);
    down.throwEvent(actionButtonClicked);
    EXPECT_EQ(panel.getValueX(), 0.5f);

    panel.setValueX(true, -10.0f);
    // The button at the end just reached is highlighted: down at -10, up at 10.
    EXPECT_TRUE(down.highlighted);
    EXPECT_FALSE(up.highlighted);
    panel.setValueX(true, 10.0f);
    EXPECT_FALSE(down.highlighted);
    EXPECT_TRUE(up.highlighted);
    // Activating the panel activates its display and also highlights the down button, even at the
    // maximum.
    panel.activate();
    EXPECT_TRUE(display.isActive());
    EXPECT_TRUE(down.highlighted);
    x.display = nullptr;
    x.stepDownButton = x.stepUpButton = nullptr;
}

TEST_F(Panel, TheTooltipShowsHoldsAndReleasesAroundAnEdit) {
    RecordingTooltip tooltip;
    panel.axis(ParameterEditorInterface::kAxisX).tooltip = &tooltip;
    input.press(60, 60);
    input.move(60, 50, 1);
    input.release(60, 50);
    // Ten pixels up is one step, 0 to 1. The tooltip is set and held on press, changed during the
    // move, and set and released on release.
    EXPECT_EQ(tooltip.calls, (std::vector<std::string>{"setText 0.00", "hold", "changeText 1.00",
                                                       "setText 1.00", "release"}));

    tooltip.calls.clear();
    panel.tooltipOnMouseover = true;
    // Moving away first clears the hover left over from the release, so the next entry is seen.
    input.move(300, 300); // the pointer was still over the editor after the release
    tooltip.calls.clear();
    input.move(60, 60);
    input.move(300, 300);
    // With tooltipOnMouseover, entering sets and holds the tooltip, and leaving sets and releases
    // it.
    EXPECT_EQ(tooltip.calls, (std::vector<std::string>{"setText 1.00", "hold", "setText 1.00", "release"}));

    tooltip.calls.clear();
    panel.tooltipOnMouseover = false;
    panel.tooltipOnValueChanged = true;
    panel.setValueX(true, 2.0f);
    // With tooltipOnValueChanged, a notified set changes, sets and releases the text in one go.
    EXPECT_EQ(tooltip.calls, (std::vector<std::string>{"changeText 2.00", "setText 2.00", "release"}));
    panel.axis(ParameterEditorInterface::kAxisX).tooltip = nullptr;
}

TEST_F(Panel, TheInverseSearchFindsTheClosestGridInput) {
    ParameterEditorInterface::Axis& x = panel.axis(ParameterEditorInterface::kAxisX);
    // With curveMode 1 and a cube mapping, unmapValue searches the fine-step grid of 0.5 for the
    // closest cube. 27.5 lies between 27 (at 3) and 42.875 (at 3.5), so the answer is 3, and -1000
    // is the cube of the minimum -10.
    x.mapCallback = [](ParameterEditorInterface&, float v) { return v * v * v; };
    x.curveMode = 1;
    EXPECT_EQ(panel.unmapValue(ParameterEditorInterface::kAxisX, 27.5f), 3.0f);
    EXPECT_EQ(panel.unmapValue(ParameterEditorInterface::kAxisX, -1000.0f), -10.0f);
    // Through the parameter tree the mapped value is searched back.
    panel.setParameter(kNamedParameterKind, nameHash("Gain"), false, 8.0f);
    EXPECT_EQ(panel.getValueX(), 2.0f);
    valueWidget->fineStep = 0.0f; // no grid to search: the target stands
    EXPECT_EQ(panel.findClosestInput(ParameterEditorInterface::kAxisX, 4.25f), 4.25f);
    x.mapCallback = nullptr;
}
