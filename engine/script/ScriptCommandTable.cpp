/*
 * Keeps the script language's fixed keyword list and one handler slot per keyword, and turns a
 * script line into a handler call. The constructor buckets keyword positions by first byte. match
 * scans only the bucket of the line's first byte, in list order. dispatch then splits the
 * arguments and calls the handler. Handlers are attached by exact keyword through setHandler,
 * which finds the slot with the same linear lookup that hasHandler uses.
 */
#include "engine/script/ScriptCommandTable.h"

#include "engine/script/ScriptArguments.h"

#include <utility>

namespace TESK {

const std::array<std::string_view, ScriptCommandTable::kKeywordCount>& ScriptCommandTable::keywords() {
    // Built once, on first use, and shared by every table. Its order is the test order that match
    // and the buckets follow.
    static const std::array<std::string_view, kKeywordCount> list = {
        // Identity and engine settings, variables.
        "SetExportVersion", "SetExportFilename", "ExportPlugin", "SetCopyToVSTFolder", "SetCopyToAUFolder",
        "SetIgnoreDLLSuffix", "SetOverrideDLLNamePC", "SetNormalizeOnSave", "SetRemoveOldAU", "SetDirtyIndex",
        "SetTooltipFont", "SetLetterSpacing", "SetAUSettings", "SetVSTSettings", "SetParameterSmoothingTime",
        "SetFramesPerUpdate", "SetCurrentEffectPath", "SetInterfaceSize", "SetInterfaceScale",
        "SetGlobalTextureSize", "SetMinTextureSize", "SetMaxTextureSize", "SetValueWidgetStepOnClick",
        "SetResetOnDoubleClick", "SetKnobResetOnDoubleClick", "SetValueWidgetTooltipOnMouseover",
        "SetValueWidgetTooltipOnValueChanged", "Variable", "AudioVariable", "GraphicsVariable",
        // Parameter editors, widgets and resources.
        "RestoreKnobEditorMinMaxAngle", "SetKnobEditorMinMaxAngle", "AddTooltip", "DebugRectangle",
        "AddStepUpButton", "AddStepDownButton", "AddSliderDisplay", "ParameterEditorInterface", "KnobEditor",
        "OscilloscopeView", "SaveParameter", "AutomateParameter", "RegisterBitmap", "RegisterFont",
        "BitmapWidget", "RectangleWidget", "TextBox", "MultiBitmapWidget", "SetTooltipAppearance",
        "SetAllowHighResolution",
        // Effects.
        "Saturator0", "Saturator7", "AllpassEffect1", "NestedAPEffect1", "MultibandClass16",
        "MultibandClass31", "Compressor1", "LinkwitzRiley4", "PitchShifter1", "Choir1", "Bitcrusher2",
        "Chorus2", "Delay1", "Flanger1", "Phaser1", "BarberPolePhaser1", "Exciter1", "Exciter2",
        "RandomPhaseEffect1", "RandomPhaseEffect2", "RandomPhaseEffect3", "RandomPhaseEffect4",
        "RandomPhaseEffect5", "RandomPhaseEffect8", "StringPhasingEffect", "FDNReverb4Effect", "Reverb3",
        "ReverbEffect4", "ReverbEffect7", "FDNReverbEffect16", "FDNReverbEffectMultiChannel16",
        "AllpassReverb1", "AllpassLoopReverb", "MonoAllpassLoopReverb", "Gain1", "Drive1", "StereoExpander1",
        "FilterLP1", "FilterLP2", "FilterHP1", "FilterHP2", "FilterLS2", "FilterHS2", "FilterPeakingBand2",
        "FilterBandPass2", "Ducker1", "NoiseGenerator1", "NoiseModulator1"};
    return list;
}

// Positions are appended in increasing order, so each bucket keeps the list order. For example,
// the 'G' bucket holds "GraphicsVariable" before "Gain1".
ScriptCommandTable::ScriptCommandTable() {
    const auto& list = keywords();
    for (int32_t i = 0; i < kKeywordCount; ++i)
        byFirstByte[static_cast<uint8_t>(list[static_cast<size_t>(i)][0])].push_back(i);
}

// Exact, case-sensitive comparison over the whole list. A prefix or a full line never finds a
// slot, so "Gain1(0)" answers -1.
int32_t ScriptCommandTable::indexOf(std::string_view keyword) {
    const auto& list = keywords();
    for (int32_t i = 0; i < kKeywordCount; ++i)
        if (list[static_cast<size_t>(i)] == keyword) return i;
    return -1;
}

bool ScriptCommandTable::setHandler(std::string_view keyword, ScriptCommandHandler handler) {
    const int32_t index = indexOf(keyword);
    if (index < 0) return false;
    handlers[static_cast<size_t>(index)] = std::move(handler);
    return true;
}

bool ScriptCommandTable::hasHandler(std::string_view keyword) const {
    const int32_t index = indexOf(keyword);
    return index >= 0 && static_cast<bool>(handlers[static_cast<size_t>(index)]);
}

// Returns before reading the first byte, so an empty line cannot index past its end.
int32_t ScriptCommandTable::match(const TextHolder& line) const {
    const std::string_view text = line.view();
    if (text.empty()) return -1;
    const auto& list = keywords();
    // For "Gain1(0.5)", only the 'G' bucket is tried. "GraphicsVariable" is not a prefix, "Gain1"
    // is, and its position is returned.
    for (int32_t index : byFirstByte[static_cast<uint8_t>(text[0])])
        if (text.starts_with(list[static_cast<size_t>(index)])) return index;
    return -1;
}

// Arguments are split only after a handler is known to exist, so unmatched lines and unhandled
// keywords allocate nothing.
bool ScriptCommandTable::dispatch(ScriptInterpreter& script, const TextHolder& line) const {
    const int32_t index = match(line);
    if (index < 0) return false;
    const ScriptCommandHandler& handler = handlers[static_cast<size_t>(index)];
    if (!handler) return false;
    handler(script, splitArguments(line), line);
    return true;
}

} // namespace TESK
