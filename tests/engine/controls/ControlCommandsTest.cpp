/*
 * Tests the script lines that attach tooltips, step buttons, outlines and an oscilloscope view,
 * running them alongside the editor and shape lines. Each run feeds embedded text to the
 * interpreter and hands the pending build to a PendingKeeper. Tests then inspect the widgets and
 * parameter editors left in script.pending. AddTooltip and the step-button lines act on the most
 * recently created editor, and DebugRectangle acts on the last widget. The shared
 * tooltipAppearance is reset when the fixture is built and after it releases its builds, so one
 * test's SetTooltipAppearance cannot reach another.
 */
#include "engine/controls/ControlCommands.h"

#include "engine/commands/EditorCommands.h"

#include "engine/commands/ShapeWidgetCommands.h"
#include "tests/engine/controls/ControlTestSupport.h"
#include "tests/engine/script/ScriptTestSupport.h"
#include "tests/support/RecordingGraphics.h"
#include "widgets/controls/AutoActionActivity.h"
#include "widgets/controls/BitmapButton.h"
#include "widgets/controls/OscilloscopeView.h"
#include "widgets/controls/TooltipAppearance.h"
#include "widgets/controls/TooltipWidget.h"
#include "widgets/shapes/RectangleWidget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

namespace TESK::testing {
namespace {

// The interpreter with the control lines, the editor lines and the shape lines, a recording
// graphics layer and an oscilloscope capture of its own.
class ControlCommands : public ScriptFixture {
protected:
    // The hookup points the oscilloscope line at this fixture's capture array and capture flag, so
    // tests can compare the view's buffer and the flag with them.
    ControlCommands() {
        tooltipAppearance = TooltipAppearance();
        OscilloscopeHookup hookup;
        hookup.display = capture;
        hookup.captureFlag = &captureOn;
        registerControlCommands(script.commands(), hookup);
        registerEditorCommands(script);
        registerShapeWidgetCommands(script.commands());
    }
    // Kept builds are released before the appearance is reset.
    ~ControlCommands() override {
        kept.releaseAll();
        tooltipAppearance = TooltipAppearance();
    }

    // The build is handed to the keeper whether or not the run succeeded.
    bool run(std::string_view text) {
        const bool ran = runEmbedded(text);
        kept.keep();
        return ran;
    }
    size_t widgetCount() const { return script.pending.widgets.size(); }
    // Answers null when the widget at that index is of another type; at() throws past the end.
    template <class T> T* widget(size_t index) { return dynamic_cast<T*>(script.pending.widgets.at(index)); }
    ParameterEditorInterface* editor(size_t index = 0) { return script.pending.parameterEditors.at(index); }

    ScopedRecordingGraphics g;
    float capture[OscilloscopeView::kChannels][OscilloscopeView::kLength] = {};
    std::atomic<bool> captureOn{false};
    PendingKeeper kept{script};
};

// The tooltip is placed relative to the editor's top-left corner. From (100, 50) with offset (5,
// -20) and size 60 x 16, it spans (105, 30) to (165, 46).
TEST_F(ControlCommands, AddTooltipGivesTheLastEditorItsValueBubble) {
    ASSERT_TRUE(run("ParameterEditorInterface(gain, 100, 50, 140, 90, 0, 10, 1, 5, 2, 0.1, %.1f, , )\n"
                    "SetTooltipFont(Tiny)\n"
                    "AddTooltip(5, -20, 60, 16)\n"));
    ASSERT_EQ(widgetCount(), 2u);
    auto* tooltip = widget<TooltipWidget>(1);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(editor()->axis(ParameterEditorInterface::kAxisX).tooltip, tooltip);
    EXPECT_TRUE(editor()->tooltipOnMouseover);
    // Owned by the editor (one reference) and by the installed build (one more here).
    EXPECT_EQ(tooltip->getCount(), 2);
    EXPECT_EQ(editor()->countReferences(tooltip), 1);

    EXPECT_EQ(tooltip->rect.left, 105.0f);
    EXPECT_EQ(tooltip->rect.top, 30.0f);
    EXPECT_EQ(tooltip->rect.right, 165.0f);
    EXPECT_EQ(tooltip->rect.bottom, 46.0f);
    EXPECT_EQ(tooltip->font, "Tiny");
    EXPECT_EQ(tooltip->textScale, 1.0f);
    EXPECT_EQ(tooltip->getLetterSpacing(), 1.0f);
    EXPECT_EQ(tooltip->frameColour.toRGBA32(), 0x00000000u);
    EXPECT_EQ(tooltip->fillColour.toRGBA32(), Color(0, 0, 0, 100).toRGBA32());
    EXPECT_EQ(tooltip->textColour.toRGBA32(), Color(255, 255, 255, 150).toRGBA32());
    EXPECT_EQ(tooltip->textShadowColour.toRGBA32(), 0x00000000u);
    EXPECT_EQ(tooltip->shadowLineColour.toRGBA32(), 0x00000000u);
    EXPECT_EQ(tooltip->textOffset.y, 4.0f);
    EXPECT_EQ(tooltip->showTime, 0.0f);
    EXPECT_EQ(tooltip->fadeTime, 0.15f);
    // The value editor announced its value, which filled the text.
    EXPECT_FALSE(tooltip->text.isEmpty());
    EXPECT_EQ(tooltip->text, editor()->getDescriptionX());
}

TEST_F(ControlCommands, AddTooltipKeepsOnlyTheAppearancesTextOffsetAndShadowColours) {
    // Font, growth 3 x 4, text offset (2, -1), placement (7, 8), five colours, times.
    ASSERT_TRUE(run("SetTooltipAppearance(Big, 3, 4, 2, -1, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
                    "13, 14, 15, 16, 17, 18, 19, 20, 2, 3)\n"
                    "ParameterEditorInterface(gain, 100, 50, 140, 90, 0, 10, 1, 5, 2, 0.1, %.1f, , )\n"
                    "AddTooltip(0, 0, 60, 16)\n"));
    auto* tooltip = widget<TooltipWidget>(1);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->rect.left, 100.0f);
    EXPECT_EQ(tooltip->rect.top, 50.0f);
    EXPECT_EQ(tooltip->rect.right, 160.0f);
    EXPECT_EQ(tooltip->rect.bottom, 66.0f);
    EXPECT_TRUE(tooltip->font.isEmpty());
    EXPECT_EQ(tooltip->textOffset.x, 2.0f);
    EXPECT_EQ(tooltip->textOffset.y, 3.0f);
    // The text shadow takes the second colour group (5, 6, 7, 8), and the shadow line takes the
    // fifth (17, 18, 19, 20).
    EXPECT_EQ(tooltip->textShadowColour.toRGBA32(), Color(5, 6, 7, 8).toRGBA32());
    EXPECT_EQ(tooltip->shadowLineColour.toRGBA32(), Color(17, 18, 19, 20).toRGBA32());
    EXPECT_EQ(tooltip->textColour.toRGBA32(), Color(255, 255, 255, 150).toRGBA32());
    EXPECT_EQ(tooltip->showTime, 0.0f);
    EXPECT_EQ(tooltip->fadeTime, 0.15f);
}

TEST_F(ControlCommands, AddTooltipLinesThatDoNothing) {
    struct Case {
        const char* script;
        size_t widgets;
    };
    // The cases are: no editor, too few or too many arguments, a knob that brings its own tooltip,
    // and a second tooltip for the same editor. Only the first tooltip of the last case is added.
    const Case cases[] = {
        {"AddTooltip(0, 0, 60, 16)\n", 0},
        {"ParameterEditorInterface(gain, 0, 0, 40, 40, 0, 10, 1, 5, 2, 0.1, %.1f, , )\nAddTooltip(0, 0, "
         "60)\n",
         1},
        {"ParameterEditorInterface(gain, 0, 0, 40, 40, 0, 10, 1, 5, 2, 0.1, %.1f, , )\nAddTooltip(0, 0, 60, "
         "16, 1)\n",
         1},
        // A knob brings its own tooltip.
        {"KnobEditor(knob, 100, 50, gain, 0, 10, 1, 0.1, 5, 10, %.1f, 0, 0, 0, 1, 2)\nAddTooltip(0, 0, 60, "
         "16)\n",
         1},
        // A second tooltip for the same editor.
        {"ParameterEditorInterface(gain, 0, 0, 40, 40, 0, 10, 1, 5, 2, 0.1, %.1f, , )\nAddTooltip(0, 0, 60, "
         "16)\nAddTooltip(0, 0, 60, 16)\n",
         2},
    };
    // Counts come from each run's own pending build, so cases do not accumulate.
    for (const Case& c : cases) {
        ASSERT_TRUE(run(c.script));
        EXPECT_EQ(widgetCount(), c.widgets) << c.script;
    }
}

TEST_F(ControlCommands, StepButtonsStepTheLastEditorOncePerPrimaryClick) {
    // Buttons are offset from the editor's top-left corner. The up button goes from (145, 50) to
    // (157, 60), and the down button starts 10 lower at 60.
    ASSERT_TRUE(run("ParameterEditorInterface(gain, 100, 50, 140, 90, 0, 10, 1, 5, 2, 0.1, %.1f, , )\n"
                    "AddStepUpButton(45, 0, 12, 10, up, upHover, upDown)\n"
                    "AddStepDownButton(45, 10, 12, 10, down, downHover, )\n"));
    ASSERT_EQ(widgetCount(), 3u);
    auto* up = widget<BitmapButton>(1);
    auto* down = widget<BitmapButton>(2);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->rect.left, 145.0f);
    EXPECT_EQ(up->rect.top, 50.0f);
    EXPECT_EQ(up->rect.right, 157.0f);
    EXPECT_EQ(up->rect.bottom, 60.0f);
    EXPECT_EQ(down->rect.top, 60.0f);
    // Slot 0 holds the normal image and slot 1 the hover image; slots 2 to 5 repeat the pressed
    // image, and the last two stay empty.
    const char* upNames[] = {"up", "upHover", "upDown", "upDown", "upDown", "upDown", "", ""};
    for (int slot = 0; slot < BitmapButton::kNameCount; ++slot)
        EXPECT_EQ(up->bitmapNames[static_cast<size_t>(slot)], upNames[slot]) << slot;
    EXPECT_FALSE(up->secondaryActs);
    // Button and step action are the editor's: it releases them.
    EXPECT_EQ(editor()->countReferences(up), 1);

    ParameterEditorInterface& e = *editor();
    // Only a primary click steps the value: 5 becomes 6. The secondary click, press and release
    // leave it at 6, and two clicks down bring it to 4.
    up->throwClicked();
    EXPECT_EQ(e.getValueX(), 6.0f);
    up->throwSecondaryClicked();
    up->throwPressed();
    up->throwReleased();
    EXPECT_EQ(e.getValueX(), 6.0f);
    down->throwClicked();
    down->throwClicked();
    EXPECT_EQ(e.getValueX(), 4.0f);

    // An empty pressed image: the pressed, on and blocked states show the normal one; 6 and 7 always do.
    for (int32_t state : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(*down->bitmapForState(state), "down") << state;
    // State 4 shows the hover image.
    EXPECT_EQ(*down->bitmapForState(4), "downHover");
}

TEST_F(ControlCommands, StepButtonLinesThatDoNothing) {
    // Without an editor, or with six or eight arguments instead of seven, no button is added.
    const char* scripts[] = {
        "AddStepUpButton(0, 0, 10, 10, a, b, c)\n",
        "AddStepDownButton(0, 0, 10, 10, a, b, c)\n",
        "ParameterEditorInterface(gain, 0, 0, 40, 40, 0, 10, 1, 5, 2, 0.1, %.1f, , )\nAddStepUpButton(0, 0, "
        "10, 10, a, b)\n",
        "ParameterEditorInterface(gain, 0, 0, 40, 40, 0, 10, 1, 5, 2, 0.1, %.1f, , )\nAddStepDownButton(0, "
        "0, 10, 10, a, b, c, d)\n",
    };
    for (const char* text : scripts) {
        ASSERT_TRUE(run(text));
        // Only editors remain, so the widget count equals the editor count.
        EXPECT_EQ(widgetCount(), script.pending.parameterEditors.size()) << text;
    }
}

TEST_F(ControlCommands, DebugRectangleOutlinesTheLastControl) {
    // The outline follows the step button's rect, not the editor's, because the button is the last
    // widget.
    ASSERT_TRUE(run("ParameterEditorInterface(gain, 100, 50, 140, 90, 0, 10, 1, 5, 2, 0.1, %.1f, , )\n"
                    "AddStepUpButton(45, 0, 12, 10, up, upHover, upDown)\n"
                    "DebugRectangle()\n"));
    ASSERT_EQ(widgetCount(), 3u);
    auto* outline = widget<RectangleWidget>(2);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->rect.left, 145.0f);
    EXPECT_EQ(outline->rect.bottom, 60.0f);
    EXPECT_EQ(outline->frameColour.toRGBA32(), Color(255, 0, 0, 255).toRGBA32());
    EXPECT_EQ(outline->fillColour.toRGBA32(), Color(255, 0, 0, 50).toRGBA32());
}

TEST_F(ControlCommands, OscilloscopeViewReadsTheCaptureAndSwitchesItOn) {
    // Without the twelfth argument the line adds nothing and leaves capture off.
    ASSERT_TRUE(run("OscilloscopeView(0, 1, 300, 50, 500, 150, 255, 0, 0, 255, 2)\n"));
    EXPECT_EQ(widgetCount(), 0u);
    EXPECT_FALSE(captureOn.load());

    ASSERT_TRUE(run("SetDirtyIndex(3)\n"
                    "OscilloscopeView(1, 1, 300, 50, 500, 150, 255, 0, 0, 255, 2, 0.5)\n"));
    auto* view = widget<OscilloscopeView>(0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(captureOn.load());
    EXPECT_TRUE(view->redrawOnUpdate);
    EXPECT_EQ(view->redrawIndex, 3);
    // The view reads straight from the fixture's capture array.
    EXPECT_EQ(view->buffer, capture);
    EXPECT_EQ(view->selectedChannel(), 3);
    EXPECT_EQ(view->rect.right, 500.0f);
    EXPECT_EQ(view->traceColour.toRGBA32(), Color(255, 0, 0, 255).toRGBA32());
    EXPECT_EQ(view->lineWidth, 2.0f);
    EXPECT_EQ(view->gain, 0.5f);

    // The flag stays on for good.
    ASSERT_TRUE(run("SetDirtyIndex(0)\n"));
    // A later run that adds no view leaves the flag on.
    EXPECT_EQ(widgetCount(), 0u);
    EXPECT_TRUE(captureOn.load());
}

TEST_F(ControlCommands, EditorsBuildTooltipWidgetsOnceTheLinesAreRegistered) {
    // makeEditorTooltip yields a TooltipWidget once the fixture has registered the control lines.
    // The caller owns the result and deletes it.
    EditorTooltipStyle style;
    style.rect = Rect(0, 0, 10, 10);
    EditorTooltip* tooltip = makeEditorTooltip(style);
    EXPECT_NE(dynamic_cast<TooltipWidget*>(tooltip), nullptr);
    delete tooltip;
}

} // namespace
} // namespace TESK::testing
