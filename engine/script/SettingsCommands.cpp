#include "engine/script/SettingsCommands.h"

#include "graphics/GraphicsAPI.h"
#include "graphics/HighResolutionFlag.h"
#include "engine/script/ScriptInterpreter.h"
#include "widgets/controls/TooltipAppearance.h"

#include <cmath>

namespace TESK {

namespace {

using Arguments = std::vector<TextHolder>;

bool flagOf(const TextHolder& argument) {
    return argument.toInt() != 0;
}

// The smallest power of two from 1 up that reaches x, at most 512 (the engine's block buffers).
int32_t framesPerUpdateFor(float x) {
    int32_t frames = 1;
    while (static_cast<float>(frames) < x && frames < 512) frames *= 2;
    return frames;
}

// Nearest whole number; negative selects path 6 (processed on the sum of paths 0 to 5), others wrap into
// 0..5. Worked in double, where every float is exact, so no value is converted to int out of range; NaN
// and infinity select path 0.
int32_t effectPathFor(float x) {
    const double rounded = std::floor(static_cast<double>(x) + 0.5);
    if (rounded < 0.0) return 6;
    if (!std::isfinite(rounded)) return 0;
    return static_cast<int32_t>(std::fmod(rounded, 6.0));
}

// exp(-1 / (44100 t)) for t > 0: the factor by which the remaining distance shrinks per 44.1 kHz sample.
// 0 and negative times are kept as they are (no smoothing, linear slope); NaN means no smoothing.
float smoothingCoefficientFor(float t) {
    if (t > 0.0f) return std::exp(-2.2675737e-5f / t);
    return std::isnan(t) ? 0.0f : t;
}

// The big-endian four-character code of the first four bytes ("MYID" = 0x4D594944); a 3-character text
// gets a low byte of 0, a shorter one keeps the previous id. Bytes are taken unsigned.
int32_t uniqueIdFor(const TextHolder& text, int32_t previous) {
    if (text.getCharCount() < 3) return previous;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.getText());
    const uint32_t id = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                        static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
    return static_cast<int32_t>(id);
}

Color colorFrom(const Arguments& a, size_t first) {
    return Color(a[first].toFloat(), a[first + 1].toFloat(), a[first + 2].toFloat(), a[first + 3].toFloat());
}

// A handler that runs `body` only for exactly `count` arguments.
template <typename Body> ScriptCommandHandler exactly(size_t count, Body body) {
    return [count, body](ScriptInterpreter& script, const Arguments& arguments, const TextHolder&) {
        if (arguments.size() == count) body(script, arguments);
    };
}

void setTextureSizes(const Arguments& a, bool minimum, bool maximum) {
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const int32_t edge = a[0].toInt();
    if (minimum) graphics->setMinTextureSize(edge);
    if (maximum) graphics->setMaxTextureSize(edge);
}

} // namespace

void registerSettingsCommands(ScriptCommandTable& table) {
    table.setHandler("SetExportVersion", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.run.exportVersion = a[0];
                     }));
    // The pack is looked for even when this line's count is wrong, as long as an earlier line named the
    // export; once found it is not read again in the same run.
    table.setHandler("SetExportFilename", [](ScriptInterpreter& s, const Arguments& a, const TextHolder&) {
        if (a.size() == 1) {
            s.run.exportFilename = a[0];
            s.instance().setContainerName(a[0]);
        }
        if (!s.isResourcePackLoaded() && !s.run.exportFilename.isEmpty()) s.loadResourcePack();
    });
    table.setHandler("ExportPlugin", [](ScriptInterpreter& s, const Arguments& a, const TextHolder&) {
        s.run.exportPluginArguments = a;
    });
    // Settings of other targets' exports: accepted and ignored.
    for (const char* keyword : {"SetCopyToVSTFolder", "SetCopyToAUFolder", "SetIgnoreDLLSuffix"})
        table.setHandler(keyword, exactly(1, [](ScriptInterpreter&, const Arguments&) {}));
    table.setHandler("SetOverrideDLLNamePC", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.run.overrideDllName = a[0];
                     }));
    table.setHandler("SetNormalizeOnSave", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.run.normalizeOnSave = flagOf(a[0]);
                     }));
    table.setHandler("SetRemoveOldAU", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.settings.removeOldAU = flagOf(a[0]);
                     }));
    table.setHandler("SetDirtyIndex", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.run.dirtyIndex = a[0].toInt();
                     }));
    table.setHandler("SetTooltipFont",
                     exactly(1, [](ScriptInterpreter& s, const Arguments& a) { s.run.tooltipFont = a[0]; }));
    table.setHandler("SetLetterSpacing", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.run.letterSpacing = a[0].toInt();
                     }));
    table.setHandler("SetAUSettings", exactly(6, [](ScriptInterpreter& s, const Arguments& a) {
                         for (size_t i = 0; i < s.settings.auSettings.size(); ++i)
                             s.settings.auSettings[i] = a[i];
                         s.settings.auFlag = flagOf(a[5]);
                     }));
    table.setHandler("SetVSTSettings", exactly(6, [](ScriptInterpreter& s, const Arguments& a) {
                         s.settings.pluginName = a[0];
                         s.settings.shortName = a[1];
                         s.settings.vendor = a[2];
                         s.settings.vendorVersion = a[3].toInt();
                         s.settings.uniqueId = uniqueIdFor(a[4], s.settings.uniqueId);
                         s.settings.isSynth = flagOf(a[5]);
                     }));
    table.setHandler("SetParameterSmoothingTime", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.run.smoothingCoefficient = smoothingCoefficientFor(a[0].toFloat());
                     }));
    table.setHandler("SetFramesPerUpdate", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.settings.framesPerUpdate = framesPerUpdateFor(a[0].toFloat());
                     }));
    table.setHandler("SetCurrentEffectPath", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.run.currentEffectPath = effectPathFor(a[0].toFloat());
                     }));
    table.setHandler("SetInterfaceSize", exactly(2, [](ScriptInterpreter& s, const Arguments& a) {
                         s.instance().setInterfaceRect(Rect(0.0f, 0.0f, static_cast<float>(a[0].toInt()),
                                                            static_cast<float>(a[1].toInt())));
                     }));
    table.setHandler("SetInterfaceScale", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.instance().setInterfaceScale(a[0].toFloat());
                     }));
    table.setHandler("SetGlobalTextureSize", exactly(1, [](ScriptInterpreter&, const Arguments& a) {
                         setTextureSizes(a, true, true);
                     }));
    table.setHandler("SetMinTextureSize", exactly(1, [](ScriptInterpreter&, const Arguments& a) {
                         setTextureSizes(a, true, false);
                     }));
    table.setHandler("SetMaxTextureSize", exactly(1, [](ScriptInterpreter&, const Arguments& a) {
                         setTextureSizes(a, false, true);
                     }));
    table.setHandler("SetValueWidgetStepOnClick", exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.settings.stepOnClick = flagOf(a[0]);
                     }));
    // Two names for the one flag.
    for (const char* keyword : {"SetResetOnDoubleClick", "SetKnobResetOnDoubleClick"})
        table.setHandler(keyword, exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                             s.settings.resetOnDoubleClick = flagOf(a[0]);
                         }));
    table.setHandler("SetValueWidgetTooltipOnMouseover",
                     exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.settings.tooltipOnMouseover = flagOf(a[0]);
                     }));
    table.setHandler("SetValueWidgetTooltipOnValueChanged",
                     exactly(1, [](ScriptInterpreter& s, const Arguments& a) {
                         s.settings.tooltipOnValueChanged = flagOf(a[0]);
                     }));
    table.setHandler("SetTooltipAppearance", exactly(29, [](ScriptInterpreter&, const Arguments& a) {
                         TooltipAppearance& appearance = tooltipAppearance;
                         appearance.font = a[0];
                         appearance.growth = Point(a[1].toFloat(), a[2].toFloat());
                         appearance.textOffset = Point(a[3].toFloat(), a[4].toFloat());
                         appearance.placement = Point(a[5].toFloat(), a[6].toFloat());
                         appearance.textColor = colorFrom(a, 7);
                         appearance.textShadowColor = colorFrom(a, 11);
                         appearance.fillColor = colorFrom(a, 15);
                         appearance.frameColor = colorFrom(a, 19);
                         appearance.shadowLineColor = colorFrom(a, 23);
                         appearance.showTime = a[27].toFloat();
                         appearance.fadeTime = a[28].toFloat();
                     }));
    table.setHandler("SetAllowHighResolution", exactly(1, [](ScriptInterpreter&, const Arguments& a) {
                         allowHighResolution = flagOf(a[0]);
                     }));
}

} // namespace TESK
