/*
 * Checks what the editor commands build from script lines: parameter panels, knob editors, slider
 * displays attached to an editor, and the commands that save and automate a parameter. Each test
 * builds a script in the machine and then reads the panels left in the pending build, the
 * machine's live widgets and its host parameters. Setting commands such as SetDirtyIndex or
 * SetKnobEditorMinMaxAngle apply to the editor lines after them. Lines with the wrong number of
 * arguments, and save, automate or slider lines that come before any matching editor, add nothing.
 * The fixture registers the bitmaps that the lines name.
 */
#include "engine/commands/EditorCommands.h"

#include "core/hash/NameHash.h"
#include "core/params/ParameterAddress.h"
#include "engine/instance/AutomationParameter.h"
#include "tests/engine/vm/VmTestSupport.h"
#include "tests/widgets/editors/EditorTestSupport.h"
#include "widgets/editors/KnobEditor.h"
#include "widgets/editors/ParameterEditorInterface.h"
#include "widgets/editors/RotatingBitmapDisplay.h"
#include "widgets/editors/SliderBitmapDisplay.h"
#include "widgets/editors/ValueWidget.h"
#include "widgets/shapes/BitmapWidget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace TESK;
using namespace TESK::testing;

namespace {

// Only the most recently made recording tooltip is kept here; each call of the factory below
// overwrites it.
RecordingTooltip* lastTooltip = nullptr;

// Installed by the knob test so that every tooltip an editor creates is a RecordingTooltip whose
// bitmap, spacing and visibility can be read back; its rect comes from the style it is given.
EditorTooltip* makeRecordingTooltip(const EditorTooltipStyle& style) {
    lastTooltip = new RecordingTooltip();
    lastTooltip->setRect(style.rect);
    return lastTooltip;
}

class EditorCommands : public VmFixture {
protected:
    EditorCommands() {
        registerBitmap("knob", 40, 40);
        registerBitmap("thumb", 10, 6);
        registerBitmap("badge", 30, 12);
    }
    // The machine and its widgets go first, then the factory is cleared so that later tests get
    // ordinary tooltips again.
    ~EditorCommands() override {
        vm.reset();
        setEditorTooltipFactory(nullptr);
    }
    // Registers a solid bitmap with four bytes per pixel, every byte 255, so the lines can name
    // it. For example, knob at 40 by 40 takes 6400 bytes.
    void registerBitmap(const char* name, int32_t width, int32_t height) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 255);
        layers.graphics->registerBitmap(name, pixels.data(), static_cast<int32_t>(pixels.size()), width,
                                        height, 4, 0);
    }
    const std::vector<ParameterEditorInterface*>& editors() {
        return vm->getScript().pending.parameterEditors;
    }
    // Returns null both for an index past the end and for a panel that is not a T.
    template <class T> T* editor(size_t index) {
        return index < editors().size() ? dynamic_cast<T*>(editors()[index]) : nullptr;
    }
    // Keeps the machine's live-widget order, so the first match is the first widget of that type
    // that the script made.
    template <class T> std::vector<T*> widgetsOf() {
        std::vector<T*> found;
        for (Widget* widget : vm->getLiveWidgets())
            if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
        return found;
    }
};

// Used by several tests: a Drive knob at 100, 50 spanning 0 to 1 with default 0.5, which its
// format describes as "0.5 %".
const char* const kKnobLine =
    "KnobEditor(knob, 100, 50, Drive, 0, 1, 0.1, 0.01, 0.5, 45, %.1f %%, 0.25, 0, 0, 1, 10)\n";

} // namespace

TEST_F(EditorCommands, AParameterEditorLineBuildsAPanelWithItsValueEditor) {
    build("SetDirtyIndex(3)\n"
          "SetValueWidgetStepOnClick(0)\n"
          "SetResetOnDoubleClick(1)\n"
          "ParameterEditorInterface(Gain, 10, 20, 110, 45, -12, 12, 1, 3, 7, 0.5, %.1f dB, Off, )\n"
          "ParameterEditorInterface(Short, 1, 2, 3, 4, 0, 1, 0.1, 0.5, 10, 0.01, , )\n");
    // Before this, SetValueWidgetStepOnClick(0) and SetResetOnDoubleClick(1) set the flags checked
    // below.
    ASSERT_EQ(editors().size(), 1u); // the second line has 13 arguments
    ParameterEditorInterface* panel = editors()[0];
    // The panel is the only live widget, so the value widget belongs to the panel and is not a
    // widget of the machine.
    EXPECT_EQ(vm->getLiveWidgets(), std::vector<Widget*>{panel});
    EXPECT_EQ(panel->parent, static_cast<Widget*>(vm.get()));
    EXPECT_EQ(panel->rect.left, 10.0f);
    EXPECT_EQ(panel->rect.bottom, 45.0f);
    EXPECT_EQ(panel->getIndexX(), nameHash("Gain"));
    EXPECT_EQ(panel->getKindX(), kNamedParameterKind);
    EXPECT_EQ(panel->redrawIndex, 3);
    ValueWidget* valueWidget = panel->getValueWidget(ParameterEditorInterface::kAxisX);
    ASSERT_NE(valueWidget, nullptr);
    // The line gives left, top, right, bottom as 10, 20, 110, 45. The value widget fills the panel
    // in its own coordinates, 110 - 10 = 100 wide and 45 - 20 = 25 high.
    EXPECT_EQ(valueWidget->rect.right, 100.0f);
    EXPECT_EQ(valueWidget->rect.bottom, 25.0f);
    EXPECT_EQ(valueWidget->minimum, -12.0f);
    EXPECT_EQ(valueWidget->maximum, 12.0f);
    EXPECT_EQ(valueWidget->getValue(), 3.0f);
    EXPECT_EQ(valueWidget->pixelsPerStep, 7);
    EXPECT_EQ(valueWidget->fineStep, 0.5f);
    EXPECT_FALSE(valueWidget->stepOnClick);
    EXPECT_TRUE(valueWidget->doubleClickEnabled);
    EXPECT_TRUE(valueWidget->resetOnDoubleClick);
    EXPECT_STREQ(panel->getDescriptionX().getText(), "3.0 dB");
    panel->setValueX(true, 0.0f);
    // At value 0 the line's Off text replaces the formatted number.
    EXPECT_STREQ(panel->getDescriptionX().getText(), "Off");
    // An editor line alone makes no host parameter; only AutomateParameter does.
    EXPECT_EQ(vm->getParameterCount(), 0);
}

TEST_F(EditorCommands, ARandomDefaultLiesInTheRangeAndIsDrawnPerLine) {
    // Seeding makes the random defaults repeatable from run to run.
    std::srand(7);
    build("ParameterEditorInterface(A, 0, 0, 10, 10, 10, 20, 1, ?, 5, 0, , , )\n"
          "ParameterEditorInterface(B, 0, 0, 10, 10, 10, 20, 0, ?, 5, 0, , , )\n"
          "KnobEditor(knob, 0, 0, C, 10, 20, 0, 0, ?, 45, , 0, 0, 0, 1, 10)\n");
    ASSERT_EQ(editors().size(), 3u);
    std::vector<float> defaults;
    for (ParameterEditorInterface* panel : editors()) {
        const float value = panel->getValueWidget(ParameterEditorInterface::kAxisX)->defaultValue;
        EXPECT_GE(value, 10.0f);
        EXPECT_LT(value, 20.0f);
        defaults.push_back(value);
    }
    // Each "?" draws its own value, so two lines with the same range still get different defaults.
    EXPECT_NE(defaults[1], defaults[2]);
}

TEST_F(EditorCommands, AKnobLineTakesTheSettingsInForce) {
    setEditorTooltipFactory(&makeRecordingTooltip);
    build(std::string("SetResetOnDoubleClick(1)\n"
                      "SetValueWidgetTooltipOnMouseover(1)\n"
                      "SetLetterSpacing(2)\n"
                      "SetDirtyIndex(5)\n") +
          kKnobLine +
          "SetKnobEditorMinMaxAngle(-150, 150)\n"
          "KnobEditor(knob, 0, 0, Wide, 0, 1, 0.1, 0.01, 0.5, 45, , 0, 0, 0, 1, 10)\n"
          "SetKnobEditorMinMaxAngle(-2346998, 150)\n"
          "KnobEditor(knob, 0, 0, Marked, 0, 1, 0.1, 0.01, 0.5, 45, badge, 0, 0, 1, 1, 10)\n"
          "SetKnobEditorMinMaxAngle(-135, 135)\n"
          "RestoreKnobEditorMinMaxAngle()\n"
          "KnobEditor(knob, 0, 0, Back, 0, 1, 0.1, 0.01, 0.5, 45, %.2f, 0, 0, 0, 1, 10)\n"
          "KnobEditor(knob, 0, 0, Short, 0, 1, 0.1, 0.01, 0.5, 45, , 0, 0, 0, 1)\n");
    // The last knob line has 15 arguments and is rejected, which leaves four editors.
    ASSERT_EQ(editors().size(), 4u);
    auto* drive = editor<KnobEditor>(0);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->rect.left, 100.0f);
    EXPECT_EQ(drive->rect.top, 50.0f);
    EXPECT_EQ(drive->getIndexX(), nameHash("Drive"));
    EXPECT_EQ(drive->redrawIndex, 5);
    EXPECT_TRUE(drive->resetOnDoubleClick);
    EXPECT_TRUE(drive->tooltipOnMouseover);
    EXPECT_FALSE(drive->tooltipOnValueChanged);
    EXPECT_TRUE(drive->getValueWidget(ParameterEditorInterface::kAxisX)->doubleClickEnabled);
    EXPECT_TRUE(drive->getValueWidget(ParameterEditorInterface::kAxisX)->stepOnClick);
    EXPECT_FLOAT_EQ(drive->knobOffset, 0.25f); // the bound expression was evaluated at the rebuild
    EXPECT_STREQ(drive->getDescription().getText(), "0.5 %");
    auto* driveTooltip =
        dynamic_cast<RecordingTooltip*>(drive->axis(ParameterEditorInterface::kAxisX).tooltip);
    ASSERT_NE(driveTooltip, nullptr);
    // The tooltip spacing comes from the SetLetterSpacing(2) that was in force when Drive was
    // built.
    EXPECT_EQ(driveTooltip->spacing, 2.0f);
    EXPECT_TRUE(driveTooltip->isVisible());

    const struct Case {
        size_t editor;
        float minimum, maximum;
    } angles[] = {{0, -129, 129}, {1, -150, 150}, {2, -180, 180}, {3, -129, 129}};
    for (const Case& c : angles) {
        SCOPED_TRACE(c.editor);
        RotatingBitmapDisplay* display = editor<KnobEditor>(c.editor)->getKnobDisplay();
        EXPECT_EQ(display->minimumAngle, c.minimum);
        EXPECT_EQ(display->maximumAngle, c.maximum);
    }

    // An empty tooltip content hides the tooltip; a bitmap name shows the bitmap instead of any text.
    auto* wide = editor<KnobEditor>(1);
    EXPECT_FALSE(wide->axis(ParameterEditorInterface::kAxisX).tooltip->isVisible());
    auto* marked = editor<KnobEditor>(2);
    auto* badge = dynamic_cast<RecordingTooltip*>(marked->axis(ParameterEditorInterface::kAxisX).tooltip);
    EXPECT_EQ(badge->bitmap, "badge");
    EXPECT_STREQ(marked->getDescription().getText(), "");
    EXPECT_EQ(badge->rect.left, static_cast<float>((42 - 40) / 2)); // centred over the knob
    EXPECT_STREQ(editor<KnobEditor>(3)->getDescription().getText(), "0.50");
}

TEST_F(EditorCommands, ASliderDisplayJoinsTheLastEditor) {
    // The first slider is dropped because no editor exists yet. The six- and nine-argument lines
    // are dropped as well, leaving two sliders on Mix.
    build("AddSliderDisplay(0, 0, 10, 100, thumb, 0, 1)\n" // no editor yet
          "SetParameterSmoothingTime(0.01)\n"
          "ParameterEditorInterface(Mix, 20, 30, 120, 60, 0, 1, 0.1, 1, 10, 0.01, , , )\n"
          "AddSliderDisplay(5, 6, 10, 100, thumb, 0, 1)\n"
          "AddSliderDisplay(0, 0, 40, 6, thumb, 1, 2, 1)\n"
          "AddSliderDisplay(0, 0, 40, 6, thumb, 1)\n"
          "AddSliderDisplay(0, 0, 40, 6, thumb, 1, 1, 0, 9)\n");
    const std::vector<SliderBitmapDisplay*> sliders = widgetsOf<SliderBitmapDisplay>();
    ASSERT_EQ(sliders.size(), 2u);
    SliderBitmapDisplay* vertical = sliders[0];
    // Slider offsets are added to the editor's left and top: 5 + 20 = 25 and 6 + 30 = 36.
    EXPECT_EQ(vertical->rect.left, 25.0f);
    EXPECT_EQ(vertical->rect.top, 36.0f);
    EXPECT_EQ(vertical->grid, 2.0f); // backing scale 1
    // The smoothing factor set by SetParameterSmoothingTime lies strictly between 0 and 1.
    EXPECT_GT(vertical->smoothing, 0.0f);
    EXPECT_LT(vertical->smoothing, 1.0f);
    EXPECT_EQ(vertical->getThumb()->rect.top, 0.0f); // value 1: at the top
    SliderBitmapDisplay* horizontal = sliders[1];
    EXPECT_TRUE(horizontal->reversed);
    EXPECT_EQ(horizontal->curve, 2.0f);
    EXPECT_EQ(horizontal->getThumb()->rect.left, 0.0f); // reversed: 1 at the left

    ParameterEditorInterface* mix = editors()[0];
    mix->setValueX(true, 0.0f);
    // At value 0 the 6-pixel thumb sits at the bottom of the 100-pixel track, 100 - 6 = 94. The
    // reversed 40-pixel track puts its 10-pixel thumb at 40 - 10 = 30.
    EXPECT_EQ(vertical->getThumb()->rect.top, 94.0f);
    EXPECT_EQ(horizontal->getThumb()->rect.left, 30.0f);
}

TEST_F(EditorCommands, SavedAndAutomatedParametersFollowTheirLines) {
    build("SaveParameter(Gain)\n"                  // before its editor: nothing
          "AutomateParameter(Gain, G, dB, %.1f)\n" // likewise
          "ParameterEditorInterface(Gain, 0, 0, 50, 20, -12, 12, 1, 0, 7, 0.5, , , )\n" +
          std::string(kKnobLine) +
          "ParameterEditorInterface(Gain, 0, 0, 50, 20, 0, 1, 1, 0, 7, 0.5, , , )\n" // a second "Gain"
          "SaveParameter(Gain)\n"
          "SaveParameter(Nothing)\n"
          "AutomateParameter(Drive, Drive amount, %, %.0f)\n"
          "AutomateParameter(Gain, Gain, dB, %.1f dB)\n"
          "AutomateParameter(Nothing, N, , )\n"
          "AutomateParameter(Gain, G)\n");
    // Parameters are numbered in the order they are automated, so Drive is 0 and Gain is 1. The
    // unknown name and the two-argument line add nothing.
    ASSERT_EQ(vm->getParameterCount(), 2);
    const struct Case {
        int32_t index;
        const char *name, *label, *display;
        size_t editor;
    } cases[] = {{0, "Drive amount", "%", "%.0f", 1}, {1, "Gain", "dB", "%.1f dB", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_STREQ(vm->getParameterName(c.index).getText(), c.name);
        EXPECT_STREQ(vm->getParameterLabel(c.index).getText(), c.label);
        EXPECT_STREQ(vm->getParameterDisplay(c.index).getText(), c.display);
        AutomationParameter* parameter = vm->getAutomationParameter(c.index);
        // A repeated name binds to the first editor with that name.
        EXPECT_EQ(parameter->getEditor(), editors()[c.editor]);
        EXPECT_EQ(editors()[c.editor]->automationParameter, parameter);
        EXPECT_EQ(parameter->kind, kNamedParameterKind);
    }
    // The value is normalised over the range: (0 + 12) / 24 = 0.5.
    EXPECT_FLOAT_EQ(vm->getParameter(1), 0.5f); // the first "Gain" at 0 of -12..12
    // Only the SaveParameter(Gain) that follows an editor counts; the one before it and the one
    // for the unknown name are ignored.
    EXPECT_EQ(vm->getSavedValues().size(), 1u);

    // A rebuild removes the host parameters first, so the new lines alone count.
    rewrite("ParameterEditorInterface(Only, 0, 0, 50, 20, 0, 1, 1, 0, 7, 0.5, , , )\n"
            "AutomateParameter(Only, Only, , )\n");
    // The rewritten script is built on the next timer tick, which also clears the saved values.
    vm->timerTick();
    ASSERT_EQ(vm->getParameterCount(), 1);
    EXPECT_STREQ(vm->getParameterName(0).getText(), "Only");
    EXPECT_EQ(vm->getSavedValues().size(), 0u);
}

TEST_F(EditorCommands, NormaliseOnSaveAppliesToEveryEditorOfTheRun) {
    build("ParameterEditorInterface(Gain, 0, 0, 50, 20, -12, 12, 1, 0, 7, 0.5, , , )\n"
          "SetNormalizeOnSave(1)\n" +
          std::string(kKnobLine));
    ASSERT_EQ(editors().size(), 2u);
    // Unlike the other settings, SetNormalizeOnSave also reaches the Gain panel built before it.
    for (ParameterEditorInterface* panel : editors()) EXPECT_TRUE(panel->normalizedParameter);
    float value = 0.0f;
    bool found = false;
    // Looked up by kind and name hash, Gain reports its normalised value, 0.5 for 0 in -12 to 12.
    vm->getParameter(kNamedParameterKind, nameHash("Gain"), value, found);
    EXPECT_TRUE(found);
    EXPECT_FLOAT_EQ(value, 0.5f);
}
