/*
 * Runs the built converter binary as a child process against scripts written into a temporary
 * folder, and checks its exit status, its report and the files it leaves. Conversion tests read
 * the produced copy back through the engine's interpreter. Check tests (--check) feed faulty
 * scripts case by case and look for a line-numbered message in standard error. The other tests
 * cover refusals, where copies go, what must stay untouched and the mode of written files. Exit
 * status 0 means success, 1 a refused or faulty script, and 2 a bad command line.
 */
#include "core/hash/NameHash.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"
#include "tests/engine/script/ScriptTestSupport.h"
#include "tests/graphics/ResourceBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace TESK {
namespace {

struct RunResult {
    int status = -1; // exit status, or -1 when the tool did not exit normally
    std::string out, err;
};

// Runs the real tesk-convert binary, as a plug-in author would, and collects what it printed.
class ConvertToolTest : public ::testing::Test {
protected:
    // The tool runs under the given umask, or under the test's own when it is negative.
    RunResult run(const std::vector<std::string>& args, int toolUmask = -1) const {
        // argv is built before fork, so the child only sets its umask, redirects and calls execv;
        // the pointers into all stay valid until that call.
        std::vector<std::string> all = {TESK_CONVERT_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Output goes to files rather than pipes, so the parent can wait for the child first and
        // read both texts afterwards.
        const std::string outPath = folder / "stdout.log", errPath = folder / "stderr.log";
        const pid_t child = fork();
        if (child == 0) {
            if (toolUmask >= 0) umask(static_cast<mode_t>(toolUmask));
            // Truncation means a run never sees the previous run's text, since every run in a test
            // reuses these two files.
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // A failed open, dup2 or execv ends the child with 127 through _exit, which skips the
            // test framework's exit handlers in the forked copy.
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        RunResult result;
        int status = 0;
        // status stays -1 when fork or the wait failed, or when the tool ended by a signal.
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.out = readWholeFile(outPath);
        result.err = readWholeFile(errPath);
        return result;
    }

    TemporaryFolder folder;
};

TEST_F(ConvertToolTest, ConvertsAPlainScriptThatTheEngineReadsBack) {
    writeWholeFile(folder / "knob.png", "png bytes");
    writeWholeFile(folder / "plugin.txt", "SetExportFilename(Echo Box)\r\n"
                                          "SetVSTSettings(Echo Box, Echo, Us, 2, EBOX, 0)\r\n"
                                          "RegisterBitmap(knob.png, Knob)\r\n"
                                          "Variable(time, 0.25)\r\n");
    // The script's folder receives the copies, named after SetExportFilename rather than after
    // plugin.txt.
    const RunResult result = run({folder / "plugin.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    // What it wrote comes first, then what the engine will make of the script.
    EXPECT_EQ(result.out.substr(0, result.out.find("Plug-in:")),
              (folder / "Echo Box.tvm") + "\n" + (folder / "Echo Box.bin") + "\n");
    EXPECT_NE(result.out.find("Plug-in:    Echo Box (Echo), by Us, version 2, id 'EBOX'"), std::string::npos);

    testing::ScopedMacOS os;
    InstanceCoreRecord instance;
    ScriptInterpreter engine(instance);
    engine.setScriptPath(TextHolder((folder / "Echo Box.tvm").c_str()));
    int32_t knobRecord = -1;
    // The hook runs once the script has finished; the bitmap from knob.png is expected to be the
    // first resource, record 0.
    engine.addRunEndHook([&](ScriptInterpreter& s) { knobRecord = s.findResource(TextHolder("knob.png")); });
    ASSERT_TRUE(engine.runScript());
    EXPECT_EQ(engine.settings.uniqueId, static_cast<int32_t>(0x45424F58));
    ASSERT_EQ(engine.pending.variableNames.size(), 1u);
    // The variable's value is kept as the text written in the script.
    EXPECT_EQ(engine.pending.bindings.texts[0], "0.25");
    EXPECT_EQ(instance.containerName, "Echo Box");
    EXPECT_EQ(knobRecord, 0);
}

TEST_F(ConvertToolTest, RefusesWhatItCannotConvert) {
    writeWholeFile(folder / "plugin.tvm", "already scrambled");
    const RunResult wrongKind = run({folder / "plugin.tvm"});
    // A file that is not a plain script is refused with status 1 and a message, as is an
    // unreadable one below.
    EXPECT_EQ(wrongKind.status, 1);
    EXPECT_NE(wrongKind.err.find("only plain scripts"), std::string::npos);

    const RunResult missing = run({folder / "missing.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);

    // Command-line faults exit 2: no script, an --out folder that does not exist, or an unknown
    // option. plugin.txt was never written in this test, so these are reported without reading any
    // script.
    EXPECT_EQ(run({}).status, 2);
    EXPECT_EQ(run({"--out", folder / "no such folder", folder / "plugin.txt"}).status, 2);
    EXPECT_EQ(run({"--frobnicate", folder / "plugin.txt"}).status, 2);
}

TEST_F(ConvertToolTest, CheckNamesEveryIgnoredLineWithItsNumber) {
    struct Case {
        const char* what;
        std::string script;
        std::string expected; // part of the report, with the line number
    };
    const std::vector<Case> cases = {
        {"a typo'd keyword", "% comment\nGian1(0.5)\n",
         ":2: unknown keyword 'Gian1' (did you mean 'Gain1'?)"},
        {"a lower-case keyword", "gain1(0.5)\n", ":1: unknown keyword 'gain1' (did you mean 'Gain1'?)"},
        {"too many arguments", "\n\nGain1(0.5, 2)\n", ":3: 'Gain1' takes 1 argument(s), not 2"},
        {"too few for a range", "AddSliderDisplay(1, 2)\n",
         ":1: 'AddSliderDisplay' takes 7 to 8 argument(s), not 2"},
        {"a dangling operator", "Drive1(0.5 *)\n",
         ":1: expression '0.5 *': the expression ends with an operator"},
        {"an operator without its left operand", "Drive1(* 0.5)\n", "operator '*' has no left operand"},
        {"an unknown name", "Variable(gain, 1)\nDrive1(gian * 2)\n",
         ":2: expression 'gian * 2': 'gian' names no variable"},
        {"an unknown function", "Drive1(sine(time_seconds))\n", "'sine' is not a function"},
        {"an unclosed parenthesis leaves the line without arguments", "Drive1((1 + 2)\n",
         "'Drive1' takes 1 argument(s), not 0"},
        {"a missing bitmap", "RegisterBitmap(knob.png, Knob)\n",
         ":1: file 'knob.png' is not in the script's folder"},
        {"a bitmap outside the folder", "RegisterBitmap(../knob.png, Knob)\n", "outside the script's folder"},
        {"no line at all", "% only a comment\n", "no line the engine would run"},
    };
    // Each case overwrites the same faulty.txt; each must exit 1 and name its fault in standard
    // error.
    for (const Case& c : cases) {
        writeWholeFile(folder / "faulty.txt", c.script);
        const RunResult result = run({"--check", folder / "faulty.txt"});
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.what << "\n" << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "faulty.tvm")); // a check writes nothing
}

TEST_F(ConvertToolTest, CheckPassesACorrectScriptWithItsSummary) {
    writeWholeFile(folder / "knob.png", "png bytes");
    // Lines after "return" are not checked, so the misspelt Gian1 on the last line still leaves
    // standard error empty and the status 0.
    writeWholeFile(folder / "good.txt", "SetVSTSettings(Good One, Good, Us, 3, GOOD, 0)\n"
                                        "RegisterBitmap(knob.png, Knob)\n"
                                        "Variable(depth, 0.5 * (1 + sin(time_seconds)))\n"
                                        "SetCurrentEffectPath(0)\n"
                                        "Gain1(depth)\n"
                                        "SetCurrentEffectPath(-1)\n"
                                        "FilterLP2(fromMIDIkey(100))\n"
                                        "return\n"
                                        "Gian1(0.5)\n");
    const RunResult result = run({"--check", folder / "good.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("Plug-in:    Good One (Good), by Us, version 3, id 'GOOD'"), std::string::npos);
    EXPECT_NE(result.out.find("Path 0:      Gain1"), std::string::npos) << result.out;
    // SetCurrentEffectPath(-1) places FilterLP2 in the report's "Path 6 (on the sum)" line, while
    // Gain1 after SetCurrentEffectPath(0) lands on path 0.
    EXPECT_NE(result.out.find("Path 6 (on the sum): FilterLP2"), std::string::npos) << result.out;
    // Even a passing check leaves no copy behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "good.tvm"));
}

// A font image of one text row with three glyphs: ink in columns 1-2, 5-7 and 10-11 of rows 3 to 9, so glyph
// detection finds exactly three glyphs and a font of three characters registers.
std::string threeGlyphFontImage() {
    // The image is 16 x 12 pixels. Inked pixels are opaque white and the rest fully transparent,
    // and columns 3-4, 8-9 and 12-15 stay blank in every row, which separates the three runs.
    const bytes::Bytes image = bytes::png(16, 12, 6, [](int x, int y) -> std::array<uint8_t, 4> {
        const bool inked =
            y >= 3 && y <= 9 && ((x >= 1 && x <= 2) || (x >= 5 && x <= 7) || (x >= 10 && x <= 11));
        return inked ? std::array<uint8_t, 4>{255, 255, 255, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
    });
    // The encoded bytes become a string for writeWholeFile.
    return std::string(image.begin(), image.end());
}

// The glyph detection numbers that suit threeGlyphFontImage: line height 8, the ignored one, widths 1 to 20,
// blank 4, tab 16, font height 9.
constexpr const char* kGlyphNumbers = "8, 0, 1, 20, 4, 16, 9";

TEST_F(ConvertToolTest, CheckNamesUnknownFontsAndBitmapsTextAfterTheListAndUnmatchedFontImages) {
    // knob.png holds text, not an image. That is enough for RegisterBitmap, which the passing
    // tests accept, but not as a font image, which the check decodes.
    writeWholeFile(folder / "abc.png", threeGlyphFontImage());
    writeWholeFile(folder / "knob.png", "png bytes");
    // A 24-bit BMP decodes but has no alpha channel, for the no-alpha case.
    const bytes::Bytes rgb = bytes::bmp(16, 12, 24);
    writeWholeFile(folder / "rgb.bmp", std::string(rgb.begin(), rgb.end()));
    const std::string abc = std::string("RegisterFont(abc.png, Abc, ABC, ") + kGlyphNumbers + ")\n";
    // The prefix stops at the font argument; each case appends the font name and the remaining
    // arguments.
    const std::string textBox = "TextBox(10, 170, 200, 190, 255, 255, 255, 255, Hello, ";
    struct Case {
        const char* what;
        std::string script;
        std::string expected; // part of the report, with the line number
    };
    // A font or bitmap counts only when registered on an earlier line, and bitmap names match
    // case-sensitively. MultiBitmapWidget with base "meter" and count 3 needs meter1 to meter3, so
    // the missing meter2 is reported. The glyph cases set 3 found glyphs against "AB" and "ABCD",
    // and a minimum width of 20 that merges the image into 1 glyph.
    const std::vector<Case> cases = {
        {"a text box in a font no font has", "% fonts\n" + textBox + "SmalFont, 1, 0, 1)\n",
         ":2: font 'SmalFont' is neither in the font pack (SmallFont, LargeFont) nor registered by a "
         "'RegisterFont' line before this one"},
        {"a text box in a font registered only after it", textBox + "Abc, 1, 0, 1)\n" + abc,
         ":1: font 'Abc'"},
        {"a text box in an empty font name", textBox + ", 1, 0, 1)\n", ":1: font ''"},
        {"a tooltip font no font has", "SetTooltipFont(Tiny)\n", ":1: font 'Tiny'"},
        {"a tooltip appearance in a font no font has",
         "SetTooltipAppearance(Tiny, 4, 2, 2, 1, 0, 4, 255, 255, 255, 255, 0, 0, 0, 128, 0, 0, 0, 200, "
         "90, 90, 90, 255, 0, 0, 0, 0, 0.5, 0.15)\n",
         ":1: font 'Tiny'"},
        {"a bitmap widget of a bitmap no line registers", "BitmapWidget(logo, 10, 10, 1, 1, 0)\n",
         ":1: bitmap 'logo' is not registered by a 'RegisterBitmap' line before this one"},
        {"a knob whose bitmap is registered only after it",
         "KnobEditor(knob, 100, 76, Sweep, 0, 1, 0.01, 0.001, 1, 2, %.0f, 0, 0, 0, 1, 10)\n"
         "RegisterBitmap(knob.png, knob)\n",
         ":1: bitmap 'knob'"},
        {"a bitmap registered under another case",
         "RegisterBitmap(knob.png, knob)\nBitmapWidget(Knob, 10, 10, 1, 1, 0)\n", ":2: bitmap 'Knob'"},
        {"a step button's pressed bitmap",
         "RegisterBitmap(knob.png, up)\n"
         "ParameterEditorInterface(Mix, 10, 10, 110, 30, 0, 100, 1, 50, 2, 0.1, %.0f, Off, %.0f)\n"
         "AddStepUpButton(110, 0, 12, 10, up, up, upDown)\n",
         ":3: bitmap 'upDown'"},
        {"a slider's handle",
         "RegisterBitmap(knob.png, knob)\n"
         "KnobEditor(knob, 100, 76, Sweep, 0, 1, 0.01, 0.001, 1, 2, %.0f, 0, 0, 0, 1, 10)\n"
         "AddSliderDisplay(0, 0, 100, 20, slider, 1, 1)\n",
         ":3: bitmap 'slider'"},
        {"a frame of a multi-bitmap widget",
         "RegisterBitmap(knob.png, m)\nRegisterBitmap(knob.png, meter1)\nRegisterBitmap(knob.png, meter3)\n"
         "MultiBitmapWidget(m, 10, 10, 1, 1, 0, 0.5, meter, 3)\n",
         ":4: frame bitmap 'meter2' is not registered"},
        {"text after the argument list", "Gain1(0.5) * 2\n",
         ":1: text '* 2' after the closing parenthesis is ignored"},
        {"a semicolon after the argument list", "\nGain1(0.5);\n",
         ":2: text ';' after the closing parenthesis"},
        {"a would-be comment after the argument list", "Gain1(0.5) % half\n",
         ":1: text '% half' after the closing parenthesis"},
        {"a font image with a glyph more than its characters",
         "RegisterFont(abc.png, Abc, AB, " + std::string(kGlyphNumbers) + ")\n",
         ":1: glyph detection cannot match font image 'abc.png' to its characters 'AB' (found 3 glyphs, the "
         "line names 2 characters): font 'Abc' is not registered"},
        {"a font image with a glyph less than its characters",
         "RegisterFont(abc.png, Abc, ABCD, " + std::string(kGlyphNumbers) + ")\n",
         ":1: glyph detection cannot match font image 'abc.png' to its characters 'ABCD' (found 3 glyphs, "
         "the "
         "line names 4 characters)"},
        {"a font image whose glyphs a minimum width of 20 joins into one",
         "RegisterFont(abc.png, Abc, AB, 8, 0, 20, 20, 4, 16, 9)\n",
         ":1: glyph detection cannot match font image 'abc.png' to its characters 'AB' (found 1 glyph, the "
         "line "
         "names 2 characters)"},
        {"a font image that is no image",
         "RegisterFont(knob.png, Abc, ABC, " + std::string(kGlyphNumbers) + ")\n",
         ":1: font image 'knob.png' cannot be decoded"},
        {"a font image without alpha",
         "RegisterFont(rgb.bmp, Abc, ABC, " + std::string(kGlyphNumbers) + ")\n",
         ":1: font image 'rgb.bmp' has no alpha channel"},
    };
    // The loop is as in the earlier check test: one faulty.txt per case, status 1 and the expected
    // text in standard error.
    for (const Case& c : cases) {
        writeWholeFile(folder / "faulty.txt", c.script);
        const RunResult result = run({"--check", folder / "faulty.txt"});
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.what << "\n" << result.err;
    }
}

TEST_F(ConvertToolTest, CheckPassesAScriptWithFontsAndBitmaps) {
    writeWholeFile(folder / "abc.png", threeGlyphFontImage());
    writeWholeFile(folder / "knob.png", "png bytes");
    // Accepted here: pack fonts without registration, an empty tooltip font, and spaces, a tab or
    // \r after the closing parenthesis. MultiBitmapWidget with count 2 passes because meter1 and
    // meter2 are registered, and Sweep from KnobEditor serves as a name in Drive1.
    const std::string script =
        "RegisterFont(abc.png, Abc, ABC, " + std::string(kGlyphNumbers) + ")\n" +
        "RegisterBitmap(knob.png, knob)\n"
        "RegisterBitmap(knob.png, meter1)\n"
        "RegisterBitmap(knob.png, meter2)\n"
        "SetTooltipFont(SmallFont)\n"
        // An empty font keeps the tooltips' own.
        "SetTooltipAppearance(, 4, 2, 2, 1, 0, 4, 255, 255, 255, 255, 0, 0, 0, 128, 0, 0, 0, 200, 90, 90, "
        "90, 255, 0, 0, 0, 0, 0.5, 0.15)\n"
        // The tooltip content is a format here, not a bitmap name.
        "KnobEditor(knob, 100, 76, Sweep, 0, 1, 0.01, 0.001, 1, 2, %.0f %%, 0, 0, 0, 1, 10)\n"
        "AddSliderDisplay(0, 0, 100, 20, knob, 1, 1)\n"
        "AddStepUpButton(110, 0, 12, 10, knob, knob, knob)\n"
        "BitmapWidget(knob, 10, 10, 1, 1, 0)\n"
        "MultiBitmapWidget(knob, 10, 10, 1, 1, 0, Sweep, meter, 2)\n"
        "TextBox(10, 170, 200, 190, 255, 255, 255, 255, (c) Us, SmallFont, 1, 0, 1)\n"
        "TextBox(10, 150, 200, 170, 255, 255, 255, 255, Big, LargeFont, 1, 0, 1)  \t\n"
        "TextBox(10, 130, 200, 150, 255, 255, 255, 255, ABC, Abc, 1, 0, 1)\r\n"
        "Drive1(0.4 + (Sweep))\n";
    writeWholeFile(folder / "good.txt", script);
    const RunResult result = run({"--check", folder / "good.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST_F(ConvertToolTest, NeverRemovesOrEmptiesAFileItDidNotWrite) {
    // Another plug-in's copy that happens to share the script's name.
    writeWholeFile(folder / "plugin.tvm", "somebody else's copy");
    // SetExportFilename names the copy Renamed.tvm, so the existing plugin.tvm must keep its text.
    writeWholeFile(folder / "plugin.txt", "SetExportFilename(Renamed)\nGain1(1)\n");
    ASSERT_EQ(run({folder / "plugin.txt"}).status, 0);
    EXPECT_EQ(readWholeFile(folder / "plugin.tvm"), "somebody else's copy");
    EXPECT_TRUE(std::filesystem::exists(folder / "Renamed.tvm"));

    // Into another folder: nothing is written beside the script.
    std::filesystem::create_directory(folder / "out");
    writeWholeFile(folder / "other.txt", "Gain1(1)\n");
    // With --out the copy goes into the out folder and none beside the script.
    const RunResult result = run({"--out", folder / "out", folder / "other.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder / "out") / "other.tvm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.tvm"));
    // Only the test folder itself is scanned for leftover names containing ".tvm.".
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().string().find(".tvm."), std::string::npos)
            << entry.path(); // no temporary left
}

// The copies go into bundles that every user's host loads once installed: each gets the mode any new file
// gets under the converter's umask, as open(2) gives it (0666 less the umask), not a private 0600.
TEST_F(ConvertToolTest, WritesEachFileWithTheModeTheUmaskGivesANewFile) {
    // Keeps the permission, setuid, setgid and sticky bits, and answers -1 when the file cannot be
    // stat'ed.
    auto modeOf = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    writeWholeFile(folder / "knob.png", "png bytes");
    writeWholeFile(folder / "plugin.txt", "RegisterBitmap(knob.png, Knob)\nGain1(1)\n");
    // Each mask is taken from 0666: 022 gives 0644, 027 gives 0640, 077 gives 0600 and 002 gives
    // 0664.
    for (const int mask : {022, 027, 077, 002}) {
        // Removing both copies first makes each run create them anew, since opening an existing
        // file for writing leaves its mode as it was.
        std::filesystem::remove(folder / "plugin.tvm");
        std::filesystem::remove(folder / "plugin.bin");
        const RunResult result = run({folder / "plugin.txt"}, mask);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(modeOf(folder / "plugin.tvm"), 0666 & ~mask) << "umask 0" << std::oct << mask;
        EXPECT_EQ(modeOf(folder / "plugin.bin"), 0666 & ~mask) << "umask 0" << std::oct << mask;
    }
}

} // namespace
} // namespace TESK
