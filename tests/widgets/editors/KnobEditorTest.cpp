/*
 * Drives KnobEditor through a PointerRoot harness and checks what it does with that input. Each
 * test builds a knob over a registered 40 by 40 "knob" bitmap, then feeds it pointer, wheel and
 * key input or direct value calls. The checks read the listener's recorded events, the tooltip's
 * call log and the rotation angle of the last knob bitmap drawn. makeKnob adds the knob to the
 * root and attaches the recorder, and drop must be called to detach and delete it. Tooltips exist
 * only while a ScopedTooltipFactory is alive, and its factory leaves the newest tooltip in
 * lastTooltip for the test to inspect.
 */
#include "widgets/editors/KnobEditor.h"

#include "core/hash/NameHash.h"
#include "core/params/ParameterAddress.h"
#include "tests/widgets/editors/EditorTestSupport.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/RotatingBitmapDisplay.h"
#include "widgets/editors/ValueWidget.h"
#include "widgets/shapes/BitmapWidget.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace TESK;

namespace {

// Set by the factory on each tooltip it creates and cleared when the scoped factory ends, so it
// holds the tooltip of the knob built last.
RecordingTooltip* lastTooltip = nullptr;

// Copies the style's rect and letter spacing onto the recording tooltip so tests can check where
// the knob placed it.
EditorTooltip* makeRecordingTooltip(const EditorTooltipStyle& style) {
    lastTooltip = new RecordingTooltip();
    lastTooltip->setRect(style.rect);
    lastTooltip->spacing = style.letterSpacing;
    return lastTooltip;
}

// Installs the recording tooltip factory for its scope.
class ScopedTooltipFactory {
public:
    ScopedTooltipFactory() { setEditorTooltipFactory(&makeRecordingTooltip); }
    // Uninstalls the factory and forgets the tooltip, so later knobs get no tooltip and no test
    // sees a stale pointer.
    ~ScopedTooltipFactory() {
        setEditorTooltipFactory(nullptr);
        lastTooltip = nullptr;
    }
};

// The angle of the last "knob" bitmap drawn.
float lastKnobAngle(const RecordingGraphics& graphics) {
    // Walks the log newest first and takes the first drawBitmap whose arguments start with "knob
    // "; the angle is the last number after that five-character prefix.
    for (auto it = graphics.calls.rbegin(); it != graphics.calls.rend(); ++it) {
        if (it->name != "drawBitmap" || it->args.rfind("knob ", 0) != 0) continue;
        std::istringstream in(it->args.substr(5));
        std::vector<float> numbers;
        float number;
        while (in >> number) numbers.push_back(number);
        return numbers.back();
    }
    // -1000 marks that no knob bitmap was drawn, an angle no case here expects.
    return -1000.0f;
}

class Knob : public testing::Test {
protected:
    void SetUp() override {
        // Four bytes per pixel, every byte 255, so 6400 bytes in all.
        std::vector<uint8_t> pixels(40 * 40 * 4, 255);
        input.graphics->registerBitmap("knob", pixels.data(), static_cast<int32_t>(pixels.size()), 40, 40, 4,
                                       0);
    }

    // A knob at (100, 100) from 0 to 1, step 0.1, fine step 0.01, default 0.5, 10 pixels per step.
    KnobEditor* makeKnob(bool endless = false, int32_t tooltipOffset = 45) {
        auto* knob =
            new KnobEditor(TextHolder("knob"), Point(100, 100), kNamedParameterKind, nameHash("Drive"), 10,
                           0.0f, 1.0f, 0.1f, 0.5f, 0.01f, 0.0f, 1.0f, tooltipOffset, endless);
        input.root.addParameterChild(knob, true);
        knob->addListener(&heard);
        return knob;
    }
    void drop(KnobEditor* knob) {
        // Detaching before deleting keeps the root from holding a freed child.
        input.root.removeChild(knob);
        delete knob;
    }
    float drawnAngle(KnobEditor* knob) {
        // Clearing first makes the angle come from this draw alone.
        input.graphics->clear();
        knob->draw(&input.root, input.clip());
        return lastKnobAngle(*input.graphics);
    }

    PointerRoot input;
    EventRecorder heard;
};

} // namespace

TEST_F(Knob, IsSizedFromItsBitmapAndCentresItsTooltipBelow) {
    {
        // Built before any tooltip factory is installed.
        KnobEditor* plain = makeKnob(); // no tooltip widgets installed: the knob has none
        EXPECT_EQ(plain->axis(ParameterEditorInterface::kAxisX).tooltip, nullptr);
        // The 40-pixel bitmap gives a 42 by 42 knob here.
        EXPECT_EQ(plain->rect.right - plain->rect.left, 42.0f);
        EXPECT_EQ(plain->rect.bottom - plain->rect.top, 42.0f);
        EXPECT_EQ(plain->getChildCount(), 3); // value editor, display, overlay
        drop(plain);
    }
    ScopedTooltipFactory factory;
    KnobEditor* knob = makeKnob();
    ASSERT_NE(lastTooltip, nullptr);
    EXPECT_EQ(knob->axis(ParameterEditorInterface::kAxisX).tooltip, lastTooltip);
    EXPECT_EQ(knob->rect.left, 100.0f);
    EXPECT_EQ(knob->rect.top, 100.0f);
    EXPECT_EQ(knob->rect.right, 142.0f);
    // Without a tooltip the bottom would be 142; with one the rect reaches 165 so it covers the
    // tooltip.
    EXPECT_EQ(knob->rect.bottom, 165.0f); // grown over the tooltip
    EXPECT_EQ(lastTooltip->rect.left, 1.0f);
    // The tooltip's rect is relative to the knob, and its top is the tooltip offset of 45.
    EXPECT_EQ(lastTooltip->rect.top, 45.0f);
    EXPECT_TRUE(lastTooltip->isVisible());
    const std::vector<Widget*>& children = knob->getChildren();
    // With a tooltip there are four children in this order; without one, three.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], knob->getValueWidget(ParameterEditorInterface::kAxisX));
    EXPECT_EQ(children[1], knob->getKnobDisplay());
    EXPECT_EQ(children[2], lastTooltip);
    EXPECT_EQ(children[3], static_cast<Widget*>(knob->getOverlay()));
    drop(knob);

    // A tooltip offset of 0 leaves the tooltip hidden.
    KnobEditor* hidden = makeKnob(false, 0);
    EXPECT_FALSE(lastTooltip->isVisible());
    drop(hidden);
}

TEST_F(Knob, TheBitmapTurnsFromTheMinimumToTheMaximumAngle) {
    KnobEditor* knob = makeKnob();
    const struct Case {
        float value, angle;
    } cases[] = {{0.0f, -129.0f}, {0.5f, 0.0f}, {1.0f, 129.0f}, {0.25f, -64.5f}};
    // The sweep is 258 degrees centred on 0, so 0.25 lies a quarter of the way past -129: -129 +
    // 64.5 = -64.5.
    for (const Case& c : cases) {
        knob->setValueX(true, c.value);
        EXPECT_FLOAT_EQ(drawnAngle(knob), c.angle) << c.value;
    }
    // 0.5 of the 258-degree sweep adds 129, so the value 0.25 now draws at 64.5 while getValueX
    // still answers 0.25.
    knob->knobOffset = 0.5f; // the script-bound offset turns the bitmap, not the value
    knob->updateKnobDisplay(false);
    EXPECT_FLOAT_EQ(drawnAngle(knob), -64.5f + 129.0f);
    EXPECT_EQ(knob->getValueX(), 0.25f);
    drop(knob);
}

TEST_F(Knob, DraggingReportsTheEditAndTurnsTheBitmap) {
    KnobEditor* knob = makeKnob();
    input.press(120, 120);
    // Twenty pixels at 10 pixels per step is two steps of 0.1, taking 0.5 to 0.7.
    input.move(120, 100, 1); // two units up
    input.release(120, 100);
    EXPECT_FLOAT_EQ(knob->getValueX(), 0.7f);
    std::vector<uint32_t> ids;
    for (uint32_t id : heard.types())
        if (id == actionParameterEditBegin || id == actionParameterChanged || id == actionParameterEditEnd)
            ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{actionParameterEditBegin, actionParameterChanged,
                                          actionParameterEditEnd}));
    // Change events carry the parameter's name hash in a and its kind in b.
    EXPECT_EQ(static_cast<uint32_t>(heard.last(actionParameterChanged).event.a), nameHash("Drive"));
    EXPECT_EQ(static_cast<uint32_t>(heard.last(actionParameterChanged).event.b), kNamedParameterKind);
    // -129 + 0.7 × 258 = 51.6.
    EXPECT_NEAR(drawnAngle(knob), -129.0f + 0.7f * 258.0f, 1e-3f);
    drop(knob);
}

TEST_F(Knob, TheWheelStepsAndEndsTheEdit) {
    KnobEditor* knob = makeKnob();
    EXPECT_TRUE(input.wheel(120, 120, 1.0f)); // knobs take the wheel without a modifier
    EXPECT_FLOAT_EQ(knob->getValueX(), 0.6f);
    EXPECT_TRUE(input.wheel(120, 120, -1.0f, 1)); // a modifier moves by the fine step
    EXPECT_FLOAT_EQ(knob->getValueX(), 0.59f);
    std::vector<uint32_t> ids;
    for (uint32_t id : heard.types())
        if (id == actionParameterEditBegin || id == actionParameterChanged || id == actionParameterEditEnd)
            ids.push_back(id);
    // Each wheel notch is a whole edit on its own: a change and an end, with no begin.
    EXPECT_EQ(ids, (std::vector<uint32_t>{actionParameterChanged, actionParameterEditEnd,
                                          actionParameterChanged, actionParameterEditEnd}));
    drop(knob);
}

TEST_F(Knob, AnEndlessKnobWrapsPastItsEnds) {
    KnobEditor* knob = makeKnob(true);
    knob->setValueX(false, 0.9f);
    input.press(120, 120);
    // Thirty pixels is three steps, 0.9 + 0.3 = 1.2, which wraps past the top of the span of 1 to
    // 0.2.
    input.move(120, 90, 1); // three steps up from 0.9
    input.release(120, 90);
    EXPECT_NEAR(knob->getValueX(), 0.2f, 1e-6f);
    knob->setValueX(true, 0.0f);
    // An endless knob turns through 360 degrees: 0 draws at -180 and 0.5 at 0.
    EXPECT_FLOAT_EQ(drawnAngle(knob), -180.0f);
    knob->setValueX(true, 0.5f);
    EXPECT_FLOAT_EQ(drawnAngle(knob), 0.0f);
    drop(knob);
}

TEST_F(Knob, StillClicksStepAndADoubleClickResetsWhenAsked) {
    KnobEditor* knob = makeKnob();
    input.press(120, 120);
    // A press and release at one point with button 1 steps up once, from 0.5 to 0.6.
    input.release(120, 120);
    EXPECT_FLOAT_EQ(knob->getValueX(), 0.6f);
    // A second apart, so the next press is not paired into a double click.
    input.os->advance(1000);
    // Button 4 steps down, back to 0.5.
    input.press(120, 120, 4);
    input.release(120, 120, 4);
    EXPECT_FLOAT_EQ(knob->getValueX(), 0.5f);

    knob->resetOnDoubleClick = true;
    knob->setValueX(false, 0.9f);
    input.os->advance(1000);
    input.press(120, 120);
    input.release(120, 120); // a still click: steps to 1.0
    input.os->advance(100);
    heard.clear();
    input.press(120, 120);
    // The press 100 ms after the click resets to the default 0.5 on the press itself, announcing
    // exactly one change that carries 0.5.
    EXPECT_FLOAT_EQ(knob->getValueX(), 0.5f);
    ASSERT_EQ(heard.count(actionParameterChanged), 1);
    EXPECT_EQ(heard.last(actionParameterChanged).event.x, 0.5f);
    EXPECT_FLOAT_EQ(drawnAngle(knob), 0.0f);
    drop(knob);
}

TEST_F(Knob, WhileActiveItTakesNoDrag) {
    KnobEditor* knob = makeKnob();
    knob->activate();
    // An active knob refuses the press, so the move and release that follow change nothing.
    EXPECT_FALSE(input.press(120, 120));
    input.move(120, 60, 1);
    input.release(120, 60);
    EXPECT_EQ(knob->getValueX(), 0.5f);
    knob->deactivate();
    input.os->advance(1000);
    // After deactivation and a pause long enough to rule out a double click, the same press is
    // taken again.
    EXPECT_TRUE(input.press(120, 120));
    input.release(120, 120);
    drop(knob);
}

TEST_F(Knob, TheDescriptionIsPrintedWithACheckedFormat) {
    KnobEditor* knob = makeKnob();
    const struct Case {
        const char* format;
        const char* expected;
    } cases[] = {{"%.1f %%", "0.5 %"}, {"%.2f dB", "0.50 dB"}, {"%s", "0.5 %"}, {"%n%n", "0.5 %"},
                 {"%.1f %d", "0.5 %"}, {"Drive", "Drive"},     {"", ""}};
    EXPECT_STREQ(knob->getDescription().getText(), "0.5 %"); // the built-in format
    // "%s", "%n%n" and "%.1f %d" are refused and the built-in "0.5 %" is printed. Text with no
    // conversion prints as it stands, and an empty format gives empty text.
    for (const Case& c : cases) {
        knob->setDescriptionFormat(TextHolder(c.format));
        EXPECT_STREQ(knob->getDescription().getText(), c.expected) << c.format;
    }
    drop(knob);
}

TEST_F(Knob, TheTooltipShowsTheDescriptionDuringAnEdit) {
    ScopedTooltipFactory factory;
    KnobEditor* knob = makeKnob();
    RecordingTooltip* tooltip = lastTooltip;
    // Cleared so only the edit's calls are compared.
    tooltip->calls.clear();
    input.press(120, 120);
    input.move(120, 110, 1);
    input.release(120, 110);
    // The press sets and holds the start text, the one-step move changes it, and the release sets
    // the final text and lets go.
    EXPECT_EQ(tooltip->calls, (std::vector<std::string>{"setText 0.5 %", "hold", "changeText 0.6 %",
                                                        "setText 0.6 %", "release"}));
    drop(knob);
}
