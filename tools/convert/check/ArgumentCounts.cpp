/*
 * Answers how many arguments a script keyword accepts. It searches a fixed table of command ranges
 * first, then the engine's effect table. The first match wins, so a keyword listed in both takes
 * the command table's range. A keyword neither table knows gives false, and the caller's count is
 * left as it was.
 */
#include "tools/convert/check/ArgumentCounts.h"

#include "engine/vm/EffectCommands.h"

namespace TESK {

namespace {

// One keyword with its inclusive argument range. A maximum of ArgumentCount::kAny means there is
// no upper bound, so "ExportPlugin" accepts 0 or more arguments.
struct CommandCount {
    std::string_view keyword;
    int32_t minimum, maximum;
};

// The counts the command handlers accept; effect lines come from the effect table itself.
constexpr CommandCount kCommandCounts[] = {
    {"SetExportVersion", 1, 1},
    {"SetExportFilename", 1, 1},
    {"ExportPlugin", 0, ArgumentCount::kAny},
    {"SetCopyToVSTFolder", 1, 1},
    {"SetCopyToAUFolder", 1, 1},
    {"SetIgnoreDLLSuffix", 1, 1},
    {"SetOverrideDLLNamePC", 1, 1},
    {"SetNormalizeOnSave", 1, 1},
    {"SetRemoveOldAU", 1, 1},
    {"SetDirtyIndex", 1, 1},
    {"SetTooltipFont", 1, 1},
    {"SetLetterSpacing", 1, 1},
    {"SetAUSettings", 6, 6},
    {"SetVSTSettings", 6, 6},
    {"SetParameterSmoothingTime", 1, 1},
    {"SetFramesPerUpdate", 1, 1},
    {"SetCurrentEffectPath", 1, 1},
    {"SetInterfaceSize", 2, 2},
    {"SetInterfaceScale", 1, 1},
    {"SetGlobalTextureSize", 1, 1},
    {"SetMinTextureSize", 1, 1},
    {"SetMaxTextureSize", 1, 1},
    {"SetValueWidgetStepOnClick", 1, 1},
    {"SetResetOnDoubleClick", 1, 1},
    {"SetKnobResetOnDoubleClick", 1, 1},
    {"SetValueWidgetTooltipOnMouseover", 1, 1},
    {"SetValueWidgetTooltipOnValueChanged", 1, 1},
    {"Variable", 2, 2},
    {"AudioVariable", 2, 2},
    {"GraphicsVariable", 2, 2},
    {"RestoreKnobEditorMinMaxAngle", 0, ArgumentCount::kAny},
    {"SetKnobEditorMinMaxAngle", 2, 2},
    {"AddTooltip", 4, 4},
    {"DebugRectangle", 0, ArgumentCount::kAny},
    {"AddStepUpButton", 7, 7},
    {"AddStepDownButton", 7, 7},
    {"AddSliderDisplay", 7, 8},
    {"ParameterEditorInterface", 14, 14},
    {"KnobEditor", 16, 16},
    {"OscilloscopeView", 12, 12},
    {"SaveParameter", 1, 1},
    {"AutomateParameter", 4, 4},
    {"RegisterBitmap", 2, 2},
    {"RegisterFont", 10, 10},
    {"BitmapWidget", 6, 6},
    {"RectangleWidget", 8, 8},
    {"TextBox", 13, 13},
    {"MultiBitmapWidget", 9, 9},
    {"SetTooltipAppearance", 29, 29},
    {"SetAllowHighResolution", 1, 1},
};

} // namespace

// A linear scan over a few dozen entries. The count is written only on a match, so callers must
// test the result before they read count.
bool argumentCountFor(std::string_view keyword, ArgumentCount& count) {
    for (const CommandCount& c : kCommandCounts) {
        if (c.keyword == keyword) {
            count = ArgumentCount{c.minimum, c.maximum};
            return true;
        }
    }
    // Effect lines supply their own minimumArguments and maximumArguments. They are reached only
    // when no command entry has the same keyword.
    for (const EffectLine& line : effectLines()) {
        if (line.keyword == keyword) {
            count = ArgumentCount{line.minimumArguments, line.maximumArguments};
            return true;
        }
    }
    // Neither table knows the keyword, so no range is reported and the caller applies no count
    // check.
    return false;
}

} // namespace TESK
