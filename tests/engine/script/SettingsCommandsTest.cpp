/*
 * Tests the script commands that set plug-in settings by running a short scrambled script through
 * EmbeddedRun or the fixture, then reading one of four places: the interpreter's settings (kept by
 * the engine across rebuilds), its run settings (reset each run), the recording instance, or
 * process-wide globals. The cases pin how numeric arguments are rounded and limited and what NaN
 * and infinity give. They also show that a wrong argument count leaves everything as an empty
 * script would. Tests that touch process-wide state (the graphics layer, tooltip appearance, the
 * high-resolution flag) set it up inside the test, so the order of steps within them matters.
 */
#include "graphics/GraphicsAPI.h"
#include "graphics/HighResolutionFlag.h"
#include "tests/engine/script/ScriptTestSupport.h"
#include "widgets/controls/TooltipAppearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace TESK {
namespace {

using testing::EmbeddedRun;
using testing::ScriptFixture;

// Adds nothing to ScriptFixture: its ScopedMacOS supplies the OS layer every EmbeddedRun needs,
// and writeScript serves the file-based rebuild test.
class SettingsCommands : public ScriptFixture {};

TEST_F(SettingsCommands, FramesPerUpdateIsTheNextPowerOfTwoUpTo512) {
    // The argument is rounded up to a power of two: 50 gives 64 and 65 gives 128. 513, 10000 and
    // inf stop at 512, while 0, negatives and NaN all give 1.
    const std::pair<const char*, int32_t> cases[] = {
        {"0", 1},     {"1", 1},     {"2", 2},     {"3", 4},       {"50", 64}, {"64", 64}, {"65", 128},
        {"300", 512}, {"512", 512}, {"513", 512}, {"10000", 512}, {"-5", 1},  {"nan", 1}, {"inf", 512},
    };
    for (const auto& [argument, frames] : cases) {
        // Each case builds a fresh interpreter, so no value from an earlier case carries over.
        EmbeddedRun run("SetFramesPerUpdate(" + std::string(argument) + ")\n");
        EXPECT_EQ(run.script.settings.framesPerUpdate, frames) << argument;
    }
}

TEST_F(SettingsCommands, EffectPathRoundsWrapsAndSendsNegativesToTheSumPath) {
    // The argument is rounded to nearest, and ordinary paths wrap into 0 to 5: 5.5 rounds to 6 and
    // wraps to 0, and 13 wraps to 1. Anything that rounds below zero (-0.6, -1, -inf) gives 6,
    // while -0.4 rounds to zero and stays 0. NaN, +inf and 6e9, which is beyond int32, all give 0.
    const std::pair<const char*, int32_t> cases[] = {
        {"-0.6", 6}, {"-0.4", 0}, {"5.4", 5}, {"5.5", 0}, {"6", 0},   {"13", 1},
        {"-1", 6},   {"-inf", 6}, {"inf", 0}, {"nan", 0}, {"6e9", 0},
    };
    for (const auto& [argument, path] : cases) {
        EmbeddedRun run("SetCurrentEffectPath(" + std::string(argument) + ")\n");
        EXPECT_EQ(run.script.run.currentEffectPath, path) << argument;
    }
}

TEST_F(SettingsCommands, SmoothingTimeBecomesAPerSampleFactor) {
    struct Case {
        const char* argument;
        float coefficient;
    };
    // A positive time in seconds becomes exp(-1 / (time * 44100)), so 0.01 s gives exp(-1 / 441).
    // Zero and NaN give 0, and a negative value passes through untouched.
    const Case cases[] = {
        {"0", 0.0f},
        {"-5", -5.0f}, // linear slope, kept as given
        {"1", static_cast<float>(std::exp(-1.0 / 44100.0))},
        {"0.01", static_cast<float>(std::exp(-1.0 / 441.0))},
        {"nan", 0.0f},
    };
    for (const Case& c : cases) {
        EmbeddedRun run("SetParameterSmoothingTime(" + std::string(c.argument) + ")\n");
        // The tolerance allows for the engine computing in float while the expected values come
        // from double.
        EXPECT_NEAR(run.script.run.smoothingCoefficient, c.coefficient, 1e-6f) << c.argument;
        EXPECT_FALSE(std::isnan(run.script.run.smoothingCoefficient));
    }
}

TEST_F(SettingsCommands, VstSettingsSetTheIdentity) {
    // The arguments are, in order: plug-in name, short name, vendor, vendor version, unique-id
    // text and synth flag. Spaces inside a name are kept.
    EmbeddedRun run("SetVSTSettings(My Reverb, MyRev, ACME Audio, 1203, AbCd, 1)\n");
    const ScriptSettings& s = run.script.settings;
    EXPECT_EQ(s.pluginName, "My Reverb");
    EXPECT_EQ(s.shortName, "MyRev");
    EXPECT_EQ(s.vendor, "ACME Audio");
    EXPECT_EQ(s.vendorVersion, 1203);
    // 'A', 'b', 'C', 'd' are 0x41, 0x62, 0x43, 0x64, packed with the first byte highest.
    EXPECT_EQ(static_cast<uint32_t>(s.uniqueId), 0x41624364u);
    EXPECT_TRUE(s.isSynth);
}

TEST_F(SettingsCommands, UniqueIdPacksTheFirstFourBytesBigEndian) {
    struct Case {
        const char* text;
        uint32_t id;
    };
    const Case cases[] = {
        {"AB", 0x4D594944u},         // too short: the default "MYID" stays
        {"ABC", 0x41424300u},        // the terminator is the low byte
        {"ABCDEF", 0x41424344u},     // only four bytes count
        {"\xC3\xA9XY", 0xC3A95859u}, // bytes above 127 are taken as they are
        {"A\xFF\x80Z", 0x41FF805Au},
    };
    for (const Case& c : cases) {
        // Only the fifth argument varies; the other arguments are fixed filler.
        EmbeddedRun run("SetVSTSettings(n, s, v, 1, " + std::string(c.text) + ", 0)\n");
        EXPECT_EQ(static_cast<uint32_t>(run.script.settings.uniqueId), c.id) << c.text;
    }
}

TEST_F(SettingsCommands, ExportAndRunLocalSettings) {
    // One script sets every run-local export and display setting; ExportPlugin's three arguments
    // are kept in order.
    EmbeddedRun run("SetExportVersion(1.2.3)\nSetExportFilename(My Plugin)\nSetDirtyIndex(7)\n"
                    "SetTooltipFont(TinyFont)\nSetLetterSpacing(-2)\nSetNormalizeOnSave(3)\n"
                    "SetOverrideDLLNamePC(x.dll)\nExportPlugin(a, b, c)\n");
    const ScriptRunSettings& r = run.script.run;
    EXPECT_EQ(r.exportVersion, "1.2.3");
    EXPECT_EQ(r.exportFilename, "My Plugin");
    // The export filename is also given to the instance as its container name.
    EXPECT_EQ(run.instance.containerName, "My Plugin");
    EXPECT_EQ(r.dirtyIndex, 7);
    EXPECT_EQ(r.tooltipFont, "TinyFont");
    EXPECT_EQ(r.letterSpacing, -2);
    // Any nonzero value, here 3, counts as true.
    EXPECT_TRUE(r.normalizeOnSave);
    EXPECT_EQ(r.overrideDllName, "x.dll");
    ASSERT_EQ(r.exportPluginArguments.size(), 3u);
    EXPECT_EQ(r.exportPluginArguments[2], "c");
}

TEST_F(SettingsCommands, ValueWidgetFlagsAndAuSettings) {
    // The flag commands treat 0 as false and any other value as true, as the 2 shows.
    // SetAUSettings takes five texts and a flag as its sixth argument.
    EmbeddedRun run("SetValueWidgetStepOnClick(0)\nSetKnobResetOnDoubleClick(1)\n"
                    "SetValueWidgetTooltipOnMouseover(1)\nSetValueWidgetTooltipOnValueChanged(2)\n"
                    "SetAUSettings(a, b, c, d, e, 1)\nSetRemoveOldAU(1)\n");
    const ScriptSettings& s = run.script.settings;
    EXPECT_FALSE(s.stepOnClick);
    EXPECT_TRUE(s.resetOnDoubleClick);
    EXPECT_TRUE(s.tooltipOnMouseover);
    EXPECT_TRUE(s.tooltipOnValueChanged);
    EXPECT_EQ(s.auSettings[4], "e");
    EXPECT_TRUE(s.auFlag);
    EXPECT_TRUE(s.removeOldAU);

    // SetResetOnDoubleClick writes the same flag as SetKnobResetOnDoubleClick, so the later line
    // wins.
    EmbeddedRun reset("SetKnobResetOnDoubleClick(1)\nSetResetOnDoubleClick(0)\n");
    EXPECT_FALSE(reset.script.settings.resetOnDoubleClick);
}

TEST_F(SettingsCommands, InterfaceSizeAndScaleGoToTheInstance) {
    // The size becomes a rectangle from the origin. Scales of 0 and -2 are ignored, so 1.5
    // remains.
    EmbeddedRun run("SetInterfaceSize(800, 450)\nSetInterfaceScale(1.5)\nSetInterfaceScale(0)\n"
                    "SetInterfaceScale(-2)\n");
    EXPECT_EQ(run.instance.interfaceRect.left, 0.0f);
    EXPECT_EQ(run.instance.interfaceRect.top, 0.0f);
    EXPECT_EQ(run.instance.interfaceRect.right, 800.0f);
    EXPECT_EQ(run.instance.interfaceRect.bottom, 450.0f);
    EXPECT_EQ(run.instance.interfaceScale, 1.5f);
}

// Every command with a wrong count, and the commands kept for other targets, leave everything as a script
// without them would.
TEST_F(SettingsCommands, WrongCountsAndForeignCommandsChangeNothing) {
    // An empty script supplies the baseline for every setting that has a default.
    EmbeddedRun plain("");
    // Each line has one argument too many or too few, lacks its parentheses (SetNormalizeOnSave(1
    // has no closing one, so it gets no arguments), or is a copy/ignore command for another
    // target.
    EmbeddedRun run(
        "SetExportVersion(a, b)\nSetExportFilename(a, b)\nSetDirtyIndex(1, 2)\n"
        "SetVSTSettings(a, b, c, 2, WXYZ)\nSetFramesPerUpdate(512, 1)\nSetFramesPerUpdate\n"
        "SetCurrentEffectPath(3, 1)\nSetParameterSmoothingTime(1, 2)\nSetInterfaceSize(10)\n"
        "SetInterfaceScale(2, 2)\nSetValueWidgetStepOnClick(0, 0)\nSetAUSettings(a, b, c, d, e)\n"
        "SetNormalizeOnSave(1\nSetCopyToVSTFolder(1)\nSetCopyToAUFolder(1)\nSetIgnoreDLLSuffix(1)\n"
        "SetRemoveOldAU()\nSetLetterSpacing()\nSetTooltipFont(a, b)\n");
    // Bad lines do not fail the run.
    EXPECT_TRUE(run.ran);
    const ScriptSettings& a = plain.script.settings;
    const ScriptSettings& b = run.script.settings;
    EXPECT_EQ(a.pluginName, b.pluginName);
    EXPECT_EQ(a.uniqueId, b.uniqueId);
    EXPECT_EQ(a.vendorVersion, b.vendorVersion);
    EXPECT_EQ(a.framesPerUpdate, b.framesPerUpdate);
    EXPECT_EQ(a.stepOnClick, b.stepOnClick);
    EXPECT_EQ(a.auSettings[0], b.auSettings[0]);
    EXPECT_EQ(a.removeOldAU, b.removeOldAU);
    // Defaults, pinned explicitly: 64 frames per update, effect path 0, coefficient 0, dirty index
    // 0, container name "Unnamed plugin", width 740 and scale 1.
    EXPECT_EQ(b.framesPerUpdate, 64);
    EXPECT_EQ(run.script.run.currentEffectPath, 0);
    EXPECT_EQ(run.script.run.smoothingCoefficient, 0.0f);
    EXPECT_EQ(run.script.run.dirtyIndex, 0);
    EXPECT_FALSE(run.script.run.normalizeOnSave);
    EXPECT_TRUE(run.script.run.exportFilename.isEmpty());
    EXPECT_TRUE(run.script.run.tooltipFont.isEmpty());
    EXPECT_EQ(run.instance.containerName, "Unnamed plugin");
    EXPECT_EQ(run.instance.interfaceRect.right, 740.0f);
    EXPECT_EQ(run.instance.interfaceScale, 1.0f);
}

// Records each texture-size call as text, in order, so the test can see exactly what reached the
// graphics layer.
class TextureGraphics : public GraphicsAPI {
public:
    TextureGraphics() : GraphicsAPI(60) {}
    void setMinTextureSize(int32_t edge) override { calls.push_back("min " + std::to_string(edge)); }
    void setMaxTextureSize(int32_t edge) override { calls.push_back("max " + std::to_string(edge)); }
    std::vector<std::string> calls;
};

TEST_F(SettingsCommands, TextureSizesGoToTheGraphicsLayer) {
    {
        // Without a graphics layer (a converter, a test) the lines are harmless.
        EmbeddedRun none("SetGlobalTextureSize(256)\nSetMinTextureSize(1)\n");
        EXPECT_TRUE(none.ran);
    }
    // Installed as the process-wide graphics layer, with the same retain/release pairing that
    // ScopedMacOS uses for the OS layer.
    auto* graphics = new TextureGraphics;
    globalGraphics = graphics;
    graphics->retain(true);
    EmbeddedRun run("SetGlobalTextureSize(256)\nSetMinTextureSize(16)\nSetMaxTextureSize(4096)\n"
                    "SetMaxTextureSize(1, 2)\n");
    // SetGlobalTextureSize(256) sets both limits, minimum first. SetMaxTextureSize(1, 2) has a
    // wrong count and adds no call.
    EXPECT_EQ(graphics->calls, (std::vector<std::string>{"min 256", "max 256", "min 16", "max 4096"}));
    graphics->release(true);
}

// Process-wide settings: they outlive the run and the instance, so the test puts them back.
TEST_F(SettingsCommands, TooltipAppearanceAndHighResolutionAreProcessWide) {
    // Saved so the global can be put back at the end of the test.
    const TooltipAppearance before = tooltipAppearance;
    // The font is followed by 28 numbers: six floats, then twenty colour components (i from 7 to
    // 26, each i * 10 except i = 10, which gives 300), then the show and fade times.
    std::string line = "SetTooltipAppearance(BigFont, 1, 2, 3, 4, 5.5, -6";
    for (int i = 7; i <= 26; ++i) line += ", " + std::to_string(i == 10 ? 300 : i * 10);
    line += ", 0.25, 0.75)\n";
    {
        EmbeddedRun run(line + "SetAllowHighResolution(0)\n");
        const TooltipAppearance& t = tooltipAppearance;
        EXPECT_EQ(t.font, "BigFont");
        EXPECT_EQ(t.growth.x, 1.0f);
        EXPECT_EQ(t.growth.y, 2.0f);
        EXPECT_EQ(t.textOffset.y, 4.0f);
        EXPECT_EQ(t.placement.x, 5.5f);
        EXPECT_EQ(t.placement.y, -6.0f);
        // The five colours take four components each: text from i = 7, text shadow from 11, fill
        // from 15, frame from 19, and the shadow line from 23.
        EXPECT_EQ(t.textColor.red, 70.0f);
        EXPECT_EQ(t.textColor.alpha, 255.0f); // 300 is limited to 255
        EXPECT_EQ(t.textShadowColor.red, 110.0f);
        EXPECT_EQ(t.fillColor.red, 150.0f);
        EXPECT_EQ(t.frameColor.red, 190.0f);
        // The last component, 26 * 10 = 260, is also limited to 255.
        EXPECT_EQ(t.shadowLineColor.alpha, 255.0f);
        EXPECT_EQ(t.showTime, 0.25f);
        EXPECT_EQ(t.fadeTime, 0.75f);
        EXPECT_FALSE(allowHighResolution);
    }
    // Both lines have wrong counts, so the process-wide values left by the previous run stay.
    EmbeddedRun shortLine("SetTooltipAppearance(Other, 1, 2)\nSetAllowHighResolution(1, 1)\n");
    EXPECT_EQ(tooltipAppearance.font, "BigFont");
    EXPECT_FALSE(allowHighResolution);
    // Any nonzero value turns high resolution on.
    EmbeddedRun on("SetAllowHighResolution(5)\n");
    EXPECT_TRUE(allowHighResolution);
    tooltipAppearance = before;
}

// Settings kept by the engine outlast a rebuild whose script no longer sets them; run settings start over.
TEST_F(SettingsCommands, EngineSettingsPersistRunSettingsStartOver) {
    // Written as a file so that the second runScript rebuilds the same interpreter from changed
    // text.
    const std::string path =
        writeScript("plugin.cfg", "SetFramesPerUpdate(300)\nSetCurrentEffectPath(3)\n"
                                  "SetVSTSettings(A, B, C, 2, ABCD, 0)\nSetDirtyIndex(4)\n");
    ASSERT_TRUE(script.runScript());
    // 300 is rounded up to 512.
    EXPECT_EQ(script.settings.framesPerUpdate, 512);
    EXPECT_EQ(script.run.currentEffectPath, 3);
    EXPECT_EQ(script.run.dirtyIndex, 4);

    writeWholeFile(path, "Variable(x, 1)\n");
    // Moved five seconds so the whole-second date check notices the rewrite.
    testing::shiftFileDate(path, 5);
    ASSERT_TRUE(script.runScript());
    // The new script sets none of these: engine settings keep their values while run settings
    // return to their defaults.
    EXPECT_EQ(script.settings.framesPerUpdate, 512);
    EXPECT_EQ(script.settings.pluginName, "A");
    EXPECT_EQ(script.run.currentEffectPath, 0);
    EXPECT_EQ(script.run.dirtyIndex, 0);
}

} // namespace
} // namespace TESK
