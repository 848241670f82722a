/*
 * Checks the debug parameter row, a container holding a background rectangle, a name box, a value
 * editor and a value text box. The row formats its value by style and answers parameter calls for
 * one kind and index. Every row comes from makeRow, and each test drives it either directly or
 * from a root Container, so that mouse and key input is routed through the widget tree. Recording
 * graphics capture draw calls, and EventRecorder or a local listener captures thrown action events
 * in order. Where a float is bound, the tests check that it is written before each value change is
 * announced and left alone by silent updates.
 */
#include "widgets/controls/DebugParameterEditor.h"

#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ValueWidget.h"
#include "widgets/shapes/RectangleWidget.h"
#include "widgets/shapes/TextBox.h"
#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TESK {
namespace {

// The address every row is built with: thrown editor events must carry kKind in a and kIndex in b,
// and setParameter and getParameter only act when both match.
constexpr uint32_t kKind = 0xEF9D8E66;
constexpr uint32_t kIndex = 0x1234;

// Each row covers Rect(20, 30, 120, 50), which the draw test records as 100 wide and 20 high at
// (20, 30), with the same name and fixed numeric arguments; only style, fine step, default value
// and bound float vary.
std::unique_ptr<DebugParameterEditor> makeRow(int32_t style, float fineStep, float* bound = nullptr,
                                              float defaultValue = 0.0f) {
    return std::make_unique<DebugParameterEditor>(Rect(20, 30, 120, 50), kIndex, style, "Cutoff", kKind,
                                                  -100.0f, 100.0f, 1.0f, fineStep, defaultValue, bound);
}

TEST(DebugParameterEditor, ValueTextsFollowTheStyle) {
    struct Case {
        int32_t style;
        float fineStep;
        float value;
        const char* text;
    };
    // Style 0 rounds to a whole number with halves going up, so -2.5 shows "-2" but -2.6 shows
    // "-3", and 5e9 is clamped to 2147483647. Style 1 takes its decimals from the fine step: 0.05
    // gives two, so 0.126 shows "0.13", 0.0002 gives four, steps of 1 or more give none, and a
    // zero or negative step falls back to six. Style 2 shows "True" from 0.5 up and "False" below.
    const Case cases[] = {
        {0, 0.1f, 2.6f, "3"},           {0, 0.1f, -2.5f, "-2"},      {0, 0.1f, -2.6f, "-3"},
        {1, 0.05f, 0.126f, "0.13"},     {1, 1.0f, 3.0f, "3"},        {1, 2.0f, 3.4f, "3"},
        {1, 0.5f, 0.25f, "0.2"},        {1, 0.001f, 1.0f, "1.000"},  {1, 0.0002f, 0.5f, "0.5000"},
        {1, 0.00001f, 0.5f, "0.50000"}, {1, 0.0f, 0.5f, "0.500000"}, {1, -1.0f, 0.5f, "0.500000"},
        {2, 0.1f, 0.5f, "True"},        {2, 0.1f, 0.49f, "False"},   {2, 0.1f, -7.0f, "False"},
        {0, 0.1f, 5e9f, "2147483647"},
    };
    for (const Case& c : cases) {
        auto row = makeRow(c.style, c.fineStep);
        row->refreshText(c.value);
        // The streamed message names the failing case, since one loop covers the whole table.
        EXPECT_EQ(row->valueBox->text, c.text)
            << "style " << c.style << " fine " << c.fineStep << " value " << c.value;
    }
}

TEST(DebugParameterEditor, TextCallbackReplacesTheFormatsWithinTheLengthLimit) {
    auto row = makeRow(0, 1.0f);
    // A callback takes over formatting: the row hands it the text holder and the value instead of
    // applying its style.
    row->textCallback = [](TextHolder& text, float value) {
        text.format("%g Hz", static_cast<double>(value));
    };
    row->refreshText(440.0f);
    EXPECT_EQ(row->valueBox->text, "440 Hz");
    // Sixty characters are more than the value box keeps, so the text is cut to exactly
    // kMaxValueCharacters.
    row->textCallback = [](TextHolder& text, float) { text.assign(std::string(60, 'x').c_str()); };
    row->refreshText(1.0f);
    EXPECT_EQ(row->valueBox->text.getCharCount(), DebugParameterEditor::kMaxValueCharacters);
}

TEST(DebugParameterEditor, BuildsBackgroundNameValueEditorAndValueBox) {
    auto row = makeRow(2, 0.1f, nullptr, 1.0f);
    // The children keep a fixed order: background, name box, value editor, value box.
    ASSERT_EQ(row->getChildCount(), 4);
    EXPECT_EQ(row->getChild(0), row->background);
    EXPECT_EQ(row->getChild(1), row->nameBox);
    EXPECT_EQ(row->getChild(2), row->valueWidget);
    EXPECT_EQ(row->getChild(3), row->valueBox);
    // Only one of the four children is reported by getDistributorChildren.
    EXPECT_EQ(row->getDistributorChildren().size(), 1u);

    // Child rects are in row-local units: the background fills the 100-wide row, the name starts
    // one unit in, and the value box starts halfway down the 20-high row and ends one unit before
    // its right edge.
    EXPECT_EQ(row->background->rect.right, 100.0f);
    EXPECT_EQ(row->background->fillColour.toRGBA32(), Color(255, 255, 255, 140).toRGBA32());
    EXPECT_EQ(row->background->frameColour.alpha, 0.0f);
    EXPECT_EQ(row->nameBox->text, "Cutoff");
    EXPECT_EQ(row->nameBox->rect.left, 1.0f);
    EXPECT_EQ(row->nameBox->font, "SmallFont");
    EXPECT_EQ(row->nameBox->textColour.toRGBA32(), Color(49, 68, 152, 210).toRGBA32());
    EXPECT_FALSE(row->nameBox->shadow);
    EXPECT_EQ(row->valueBox->rect.top, 10.0f);
    EXPECT_EQ(row->valueBox->rect.right, 99.0f);
    // Style 2 with a default of 1.0 shows "True", since 1.0 is above the 0.5 threshold.
    EXPECT_EQ(row->valueBox->text, "True");

    // The editor steps on a click, ignores double clicks, takes its fine step with a modifier,
    // does not snap, and moves one step per 2 pixels of drag, which turns each 2-unit move in the
    // drag test into a single step.
    ValueWidget& editor = *row->valueWidget;
    EXPECT_EQ(editor.getValue(), 1.0f);
    EXPECT_TRUE(editor.stepOnClick);
    EXPECT_FALSE(editor.doubleClickEnabled);
    EXPECT_TRUE(editor.modifierSelectsFineStep);
    EXPECT_FALSE(editor.snapToStep);
    EXPECT_EQ(editor.pixelsPerStep, 2);

    EXPECT_EQ(row->getKindX(), kKind);
    EXPECT_EQ(row->getIndexX(), kIndex);
    EXPECT_EQ(row->getValueX(), 1.0f);

    // Style picks the palette: style 2 gets the light fill checked above, style 0 a grey fill with
    // dark value text, and style 1 and any other value such as 7 a dark fill with white text.
    const struct {
        int32_t style;
        Color fill, text;
    } colours[] = {{0, Color(150, 150, 150, 140), Color(30, 30, 30, 210)},
                   {1, Color(60, 60, 60, 140), Color(255, 255, 255, 210)},
                   {7, Color(60, 60, 60, 140), Color(255, 255, 255, 210)}};
    for (const auto& c : colours) {
        auto other = makeRow(c.style, 0.1f);
        EXPECT_EQ(other->background->fillColour.toRGBA32(), c.fill.toRGBA32()) << c.style;
        EXPECT_EQ(other->valueBox->textColour.toRGBA32(), c.text.toRGBA32()) << c.style;
    }
}

TEST(DebugParameterEditor, StartsAtTheBoundFloat) {
    float bound = 42.4f;
    // At construction the bound float wins over the default of 3.0, and it is read without being
    // written.
    auto row = makeRow(1, 0.1f, &bound, 3.0f);
    EXPECT_EQ(row->getValueX(), 42.4f);
    EXPECT_EQ(row->valueBox->text, "42.4");
    EXPECT_EQ(bound, 42.4f);
}

// A drag over the row: every value lands in the bound float before the change is announced.
TEST(DebugParameterEditor, DragWritesTheBoundFloatBeforeAnnouncingEachValue) {
    ScopedRecordingGraphics g;
    float bound = 10.0f;
    Container root(Rect(0, 0, 500, 500), nullptr);
    auto row = makeRow(0, 0.1f, &bound);
    // The row goes into a root so that the mouse calls below reach it by hit testing from the
    // root.
    root.addChild(row.get(), true);

    struct Seen {
        uint32_t type;
        int32_t a, b;
        float x, boundThen;
        std::string text;
    };
    std::vector<Seen> seen;
    struct Listener : ActionListener {
        std::function<void(const ActionEvent&)> onEvent;
        void actionPerformed(const ActionEvent& event) override { onEvent(event); }
    } listener;
    // Each snapshot records the bound float and the value text at the moment the event is heard,
    // so the checks below show both were updated before the announcement.
    listener.onEvent = [&](const ActionEvent& e) {
        if (e.type == actionEditorEditBegin || e.type == actionEditorValueChanged ||
            e.type == actionEditorEditEnd)
            seen.push_back({e.type, e.a, e.b, e.x, bound, row->valueBox->text.getText()});
    };
    row->addListener(&listener);

    const Rect clip(0, 0, 500, 500);
    // The press at (50, 40) is inside the row, which covers 20..120 by 30..50 in root units.
    Point p(50, 40);
    root.mouseButton(p, 1, 0, &root, clip);
    // Each move goes 2 units up, one step at 2 pixels per step, so the value climbs 10, 11, 12,
    // 13.
    for (float y : {38.0f, 36.0f, 34.0f}) {
        p = Point(50, y);
        root.mouseMove(p, 1, &root, clip);
    }
    p = Point(50, 34);
    root.mouseButton(p, 1, 1, &root, clip);

    // One begin, three changes and one end: the release itself adds no value change.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].type, actionEditorEditBegin);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(seen[i].type, actionEditorValueChanged);
        EXPECT_EQ(seen[i].x, 10.0f + static_cast<float>(i));
        EXPECT_EQ(seen[i].boundThen, seen[i].x);
        EXPECT_EQ(seen[i].text, std::to_string(10 + i));
    }
    EXPECT_EQ(seen[4].type, actionEditorEditEnd);
    EXPECT_EQ(seen[4].x, 13.0f);
    for (const Seen& s : seen) {
        EXPECT_EQ(static_cast<uint32_t>(s.a), kKind);
        EXPECT_EQ(static_cast<uint32_t>(s.b), kIndex);
    }
    EXPECT_EQ(bound, 13.0f);
    // The row is declared after the root and destroyed before it, so it is taken out of the root's
    // children first.
    root.removeAllChildren();
}

TEST(DebugParameterEditor, ParameterCallsForItsOwnAddress) {
    float bound = 0.0f;
    auto row = makeRow(0, 1.0f, &bound);
    EventRecorder heard;
    row->addListener(&heard);

    // A set without notification updates value and text but neither announces nor writes the bound
    // float.
    row->setParameter(kKind, kIndex, false, 7.0f);
    EXPECT_EQ(row->getValueX(), 7.0f);
    EXPECT_EQ(row->valueBox->text, "7");
    EXPECT_EQ(heard.count(actionEditorValueChanged), 0);
    EXPECT_EQ(bound, 0.0f);

    // A notifying set both announces the value and writes it into the bound float.
    row->setParameter(kKind, kIndex, true, 9.0f);
    EXPECT_EQ(heard.count(actionEditorValueChanged), 1);
    EXPECT_EQ(bound, 9.0f);

    // A different index is not this row's address, so the value stays 9.
    row->setParameter(kKind, kIndex + 1, true, 1.0f);
    EXPECT_EQ(row->getValueX(), 9.0f);

    float value = -1.0f;
    bool valid = false;
    row->getParameter(kKind, kIndex, value, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(value, 9.0f);
    valid = false;
    row->getParameter(kKind, kIndex + 1, value, valid);
    EXPECT_FALSE(valid);
    // The value editor's own control address still answers through the children.
    row->getParameter(editorControlParameter, 0, value, valid);
    EXPECT_TRUE(valid);
}

TEST(DebugParameterEditor, BoundFloatRefreshAndResend) {
    float bound = 5.0f;
    auto row = makeRow(0, 1.0f, &bound);
    EventRecorder heard;
    row->addListener(&heard);
    bound = 8.0f;
    // refreshFromBoundValue reads the float, shows it and announces it once, unlike the silent
    // setParameter path.
    row->refreshFromBoundValue();
    EXPECT_EQ(row->getValueX(), 8.0f);
    EXPECT_EQ(row->valueBox->text, "8");
    EXPECT_EQ(heard.count(actionEditorValueChanged), 1);
    EXPECT_EQ(heard.last(actionEditorValueChanged).event.x, 8.0f);

    heard.clear();
    // resendValue announces the current value again even though nothing changed.
    row->resendValue(ParameterEditorInterface::kAxisX);
    EXPECT_EQ(heard.count(actionEditorValueChanged), 1);
    EXPECT_EQ(heard.last(actionEditorValueChanged).event.x, 8.0f);

    heard.clear();
    // setValue only changes the display: no event is thrown and the bound float keeps 8.
    row->setValue(3.0f);
    EXPECT_EQ(row->valueBox->text, "3");
    EXPECT_EQ(heard.count(actionEditorValueChanged), 0);
    EXPECT_EQ(bound, 8.0f);
}

TEST(DebugParameterEditor, KeysOverTheRowAreAnnouncedThenReachTheValueEditor) {
    Container root(Rect(0, 0, 500, 500), nullptr);
    auto row = makeRow(0, 1.0f);
    root.addChild(row.get(), true);
    EventRecorder heard;
    row->addListener(&heard);
    Point over(30, 35);
    // (30, 35) lies inside the row, so the key is announced with its code in a and 0 in b.
    row->keyPressed(over, 'c', &root);
    ASSERT_EQ(heard.count(actionEditorKey), 1);
    EXPECT_EQ(heard.last(actionEditorKey).event.a, 'c');
    EXPECT_EQ(heard.last(actionEditorKey).event.b, 0);
    Point away(300, 300);
    // With the pointer outside the row, the key is not announced.
    row->keyPressed(away, 'c', &root);
    EXPECT_EQ(heard.count(actionEditorKey), 1);
    root.removeAllChildren();
}

TEST(DebugParameterEditor, ValueBoxRedrawsGoOnFromTheRow) {
    auto row = makeRow(0, 1.0f);
    EventRecorder heard;
    row->addListener(&heard);
    // The value box's redraw request reaches the row's listeners with the row named as sender.
    row->refreshText(4.0f);
    ASSERT_EQ(heard.count(actionRedrawRect), 1);
    EXPECT_EQ(heard.last(actionRedrawRect).event.sender, static_cast<ActionThrower*>(row.get()));
    heard.clear();
    // The name box's own invalidation still reaches them, but it names the name box as sender.
    row->nameBox->invalidate(-1);
    EXPECT_EQ(heard.last(actionRedrawRect).event.sender, static_cast<ActionThrower*>(row->nameBox));
}

TEST(DebugParameterEditor, StylingMovesAndRecoloursTheBoxes) {
    ScopedRecordingGraphics g;
    uint8_t pixels[4] = {};
    const int32_t xs[] = {0};
    const int32_t widths[] = {6};
    // Registers a small font so that setFont has a real font to switch both text boxes to.
    g->registerFont("Tiny", pixels, 4, 1, 1, 4, xs, nullptr, widths, nullptr, "a", 1, 8, 0, 0);
    auto row = makeRow(0, 1.0f);
    row->setFont("Tiny");
    EXPECT_EQ(row->nameBox->font, "Tiny");
    EXPECT_EQ(row->valueBox->font, "Tiny");

    // A shadow colour with zero alpha leaves the shadow off, while the alpha of 8 below turns it
    // on.
    row->setNameColours(Color(1, 2, 3, 4), Color(5, 6, 7, 0));
    EXPECT_FALSE(row->nameBox->shadow);
    row->setValueColours(Color(1, 2, 3, 4), Color(5, 6, 7, 8));
    EXPECT_TRUE(row->valueBox->shadow);
    EXPECT_EQ(row->valueBox->shadowColour.blue, 7.0f);
    row->setFillColour(Color(9, 9, 9, 9));
    row->setFrameColour(Color(8, 8, 8, 8));
    EXPECT_EQ(row->background->fillColour.red, 9.0f);
    EXPECT_EQ(row->background->frameColour.red, 8.0f);

    // The value box is 99 wide: right-aligned it starts at 100 - 1 - 99 = 0, one unit down.
    row->alignValueRight();
    EXPECT_EQ(row->valueBox->rect.left, 0.0f);
    EXPECT_EQ(row->valueBox->rect.top, 1.0f);
    // Right alignment is recorded as 1 and centring, below, as 2.
    EXPECT_EQ(row->valueBox->alignment, 1);

    // Centred: ((100 + 11 - 99) / 2, (20 - 8) / 2 + 3) = (6, 9); the name goes.
    row->centreValue(11, 3);
    EXPECT_EQ(row->valueBox->rect.left, 6.0f);
    EXPECT_EQ(row->valueBox->rect.top, 9.0f);
    EXPECT_EQ(row->valueBox->alignment, 2);
    EXPECT_FALSE(row->nameBox->isVisible());

    // Hiding and showing the value editor only toggles its visibility.
    row->hideValueWidget();
    EXPECT_FALSE(row->valueWidget->isVisible());
    row->showValueWidget();
    EXPECT_TRUE(row->valueWidget->isVisible());
}

TEST(DebugParameterEditor, DrawsAsAContainer) {
    ScopedRecordingGraphics g;
    auto row = makeRow(0, 1.0f, nullptr, 4.0f);
    // The draw output lists the children in order: the background fill, its frame (drawn even with
    // zero alpha), the name one unit in from the row's corner, and the value at half height in
    // style 0's dark text colour.
    row->draw(nullptr, Rect(0, 0, 500, 500));
    EXPECT_EQ(g->lines(), (std::vector<std::string>{"fillRect 20 30 100 20 150 150 150 140",
                                                    "drawRect 1 0 20 30 100 20 0 0 0 0",
                                                    "drawText SmallFont Cutoff 21 31 30 30 30 210 0 1 0 0",
                                                    "drawText SmallFont 4 20 40 30 30 30 210 0 1 0 0"}));
}

} // namespace
} // namespace TESK
