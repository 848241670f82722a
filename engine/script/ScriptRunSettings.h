#pragma once

#include "core/text/TextHolder.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace TESK {

// The settings that live for one run of a script: every run starts again from these defaults, so a line
// that is removed from the script stops having its effect at the next rebuild. They steer the lines that
// follow them (the effect path new effects join, the smoothing new bindings take, the redraw index of new
// widgets...). GUI thread, under the script lock.
struct ScriptRunSettings {
    // The knob angles' "not set" mark.
    static constexpr float kUnsetAngle = -2346998.0f;

    void reset() { *this = ScriptRunSettings(); }

    TextHolder exportVersion;  // "SetExportVersion"; read by nothing else
    TextHolder exportFilename; // "SetExportFilename": the converted copy's name, the pack trigger
    std::vector<TextHolder> exportPluginArguments; // "ExportPlugin"; no effect
    TextHolder overrideDllName;                    // "SetOverrideDLLNamePC"; no effect

    int32_t currentEffectPath = 0; // 0 to 5 run in parallel, 6 on their sum
    float smoothingCoefficient = 0.0f;

    int32_t dirtyIndex = 0; // redraw index of the widgets created afterwards
    int32_t letterSpacing = 0;
    TextHolder tooltipFont;
    bool normalizeOnSave = false;

    // What every new effect starts with; no command changes them.
    float defaultTailTime = 1.0f;                                      // seconds
    float defaultSilenceThreshold = std::bit_cast<float>(0x3727C580u); // about 1e-5

    float knobMinAngle = kUnsetAngle;
    float knobMaxAngle = kUnsetAngle;
};

} // namespace TESK
