/*
 * Tests how the interpreter finds, reads, converts and reruns script files, using a fixture that
 * provides a folder, an instance record and an interpreter. A plain .txt script is run and also
 * written out as a scrambled .tvm copy holding only its accepted lines; an export name set by the
 * script renames that copy and names a .bin pack built from the registered bitmaps and fonts.
 * Running the copy with a fresh interpreter must rebuild the same state and hand out the packed
 * records. Further tests cover keeping script-chosen names inside the script's folder, change
 * detection by file date, retries after missing or empty files, embedded scripts, bad input at
 * scale and running without an OS layer.
 */
#include "core/hash/NameHash.h"
#include "engine/script/ResourcePackWriter.h"
#include "engine/script/ScriptLineReader.h"
#include "tests/engine/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TESK {
namespace {

using testing::ScriptFixture;
namespace fs = std::filesystem;

// Collects the lines ScriptLineReader accepts from raw bytes; the tests use this as the reference
// for what a script contributes.
std::vector<std::string> acceptedLinesOfPlain(const std::string& bytes) {
    ScriptLineReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<std::string> lines;
    TextHolder line;
    while (reader.next(line)) lines.emplace_back(line.getText());
    return lines;
}

std::string unscrambledFile(const std::string& path) {
    std::string bytes = readWholeFile(path);
    // Applying the keystream in place turns a converted copy back into readable text that can be
    // compared with the expected lines.
    ScriptKeystream::apply(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

std::vector<std::string> files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes the listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Mixes CRLF and LF endings, a blank line, leading spaces and a trailing tab, an unbalanced
// command, a line of control bytes, and a return followed by one more Variable line.
const char* const kPlainScript = "% A test plug-in\r\n"
                                 "SetVSTSettings(Test, T, Us, 3, TEST, 0)\r\n"
                                 "\r\n"
                                 "   Variable(gain, {fromdb(-6)})\t\r\n"
                                 "GraphicsVariable(glow, gain * 2)\n"
                                 "UnknownCommand(1, 2\n"
                                 "\x01\x7F junk (\n"
                                 "SetFramesPerUpdate(100)\n"
                                 "return\n"
                                 "Variable(after, 1)\n";

class ScriptInterpreterFiles : public ScriptFixture {};

// The converted copy holds exactly the accepted lines, and running it builds what the plain script built.
TEST_F(ScriptInterpreterFiles, PlainScriptAndItsConvertedCopyGiveTheSameLines) {
    const std::string plainPath = writeScript("plugin.txt", kPlainScript);
    ASSERT_TRUE(script.runScript());
    const std::string copyPath = folder / "plugin.tvm";
    // The copy goes beside the script with its stem and the .tvm extension; with no resources
    // registered, no pack path is set.
    EXPECT_EQ(script.lastConvertedPath(), copyPath.c_str());
    EXPECT_TRUE(script.lastPackPath().isEmpty());

    std::string expected;
    for (const std::string& line : acceptedLinesOfPlain(kPlainScript))
        expected += line + std::string("\0\n", 2);
    EXPECT_EQ(unscrambledFile(copyPath), expected);
    // The bytes on disk differ from the plain text, so the copy really is scrambled.
    EXPECT_NE(readWholeFile(copyPath), expected);
    // Reading the unscrambled copy through the line reader gives back the same lines, so the NUL
    // terminators do not change what is accepted.
    EXPECT_EQ(acceptedLinesOfPlain(unscrambledFile(copyPath)), acceptedLinesOfPlain(kPlainScript));

    InstanceCoreRecord otherInstance;
    ScriptInterpreter converted(otherInstance);
    converted.setScriptPath(TextHolder(copyPath.c_str()));
    ASSERT_TRUE(converted.runScript());
    EXPECT_EQ(converted.pending.variableNames, script.pending.variableNames);
    EXPECT_EQ(converted.pending.bindings.texts, script.pending.bindings.texts);
    EXPECT_EQ(converted.pending.bindings.rates, script.pending.bindings.rates);
    EXPECT_EQ(converted.settings.uniqueId, script.settings.uniqueId);
    EXPECT_EQ(converted.settings.framesPerUpdate, 128);
    // The listing still holds only the script and its one copy.
    EXPECT_TRUE(converted.lastConvertedPath().isEmpty()); // a scrambled script is not converted again
    EXPECT_EQ(files(folder.path()), (std::vector<std::string>{"plugin.tvm", "plugin.txt"}));
    (void)plainPath;
}

TEST_F(ScriptInterpreterFiles, ReturnFirstBuildsNothingAndConvertsToAnEmptyCopy) {
    // RETURN in upper case also ends the script, here before any line, so the copy is written but
    // empty.
    writeScript("plugin.txt", "RETURN\nVariable(x, 1)\n");
    ASSERT_TRUE(script.runScript());
    EXPECT_TRUE(script.pending.variableNames.empty());
    EXPECT_EQ(readWholeFile(folder / "plugin.tvm"), "");
}

TEST_F(ScriptInterpreterFiles, OtherExtensionsAreReadPlainAndNotConverted) {
    writeScript("plugin.cfg", "Variable(x, 1)\n");
    ASSERT_TRUE(script.runScript());
    EXPECT_EQ(script.pending.variableNames.size(), 1u);
    // The .TVM file is read as plain text, and no plugin.tvm is produced from it.
    writeScript("plugin.TVM", "Variable(y, 1)\n"); // the extension is compared case-sensitively
    ASSERT_TRUE(script.runScript());
    // The run rebuilds its names from scratch, so y takes the first place rather than following x.
    EXPECT_EQ(script.pending.variableNames[0], "y");
    EXPECT_EQ(files(folder.path()), (std::vector<std::string>{"plugin.TVM", "plugin.cfg"}));
}

TEST_F(ScriptInterpreterFiles, ExportNameRenamesTheCopyAndNamesThePack) {
    writeWholeFile(folder / "knob.png", std::string("\x89PNG knob\0pixels", 16));
    fs::create_directories(folder / "fonts");
    writeWholeFile(folder / "fonts/small.bmp", "BM small font");
    // The expected pack below holds one bitmap and one font record: the missing file adds nothing,
    // and the font file is stored once although two lines name it.
    writeScript("plugin.txt", "SetExportFilename(My Plugin)\n"
                              "RegisterBitmap(knob.png, Knob)\n"
                              "RegisterBitmap(missing.png, Missing)\n"
                              "RegisterFont(fonts/small.bmp, Small, abc, 1, 2, 3, 4, 5, 6, 7)\n"
                              "RegisterFont(fonts/small.bmp, Small)\n");
    ASSERT_TRUE(script.runScript());
    EXPECT_EQ(script.lastConvertedPath(), (folder / "My Plugin.tvm").c_str());
    EXPECT_EQ(script.lastPackPath(), (folder / "My Plugin.bin").c_str());
    // With an export name the copy exists only under that name.
    EXPECT_FALSE(fs::exists(folder / "plugin.tvm"));

    ResourcePackWriter expected;
    const std::string knob = readWholeFile(folder / "knob.png");
    const std::string font = readWholeFile(folder / "fonts/small.bmp");
    expected.appendRecord(nameHash("Bitmap"), TextHolder("knob.png"),
                          reinterpret_cast<const uint8_t*>(knob.data()), knob.size());
    expected.appendRecord(nameHash("Font"), TextHolder("fonts/small.bmp"),
                          reinterpret_cast<const uint8_t*>(font.data()), font.size());
    const std::string pack = readWholeFile(folder / "My Plugin.bin");
    EXPECT_EQ(std::vector<uint8_t>(pack.begin(), pack.end()), expected.bytes());

    // The copy finds its pack by its own name and hands out the records the plain run collected.
    InstanceCoreRecord otherInstance;
    ScriptInterpreter converted(otherInstance);
    converted.setScriptPath(TextHolder((folder / "My Plugin.tvm").c_str()));
    std::vector<std::string> seen;
    // The hook runs while the pack is still loaded; after the run it is freed, as the last check
    // shows.
    converted.addRunEndHook([&](ScriptInterpreter& s) {
        ASSERT_TRUE(s.isResourcePackLoaded());
        for (const char* argument :
             {"knob.png", "fonts/small.bmp", "other/knob.png", "small.bmp", "missing.png"}) {
            const int32_t record = s.findResource(TextHolder(argument));
            seen.push_back(record < 0
                               ? std::string("-")
                               : std::string(reinterpret_cast<const char*>(s.resourcePack().data(record)),
                                             static_cast<size_t>(s.resourcePack().dataLength(record))));
        }
    });
    ASSERT_TRUE(converted.runScript());
    EXPECT_EQ(seen, (std::vector<std::string>{knob, font, knob, "-", "-"}));
    // The export name also becomes the instance's container name.
    EXPECT_EQ(otherInstance.containerName, "My Plugin");
    EXPECT_FALSE(converted.isResourcePackLoaded()); // freed with the run
}

// The export name and the image file arguments come from the script: none of them may make the engine
// write or read outside the script's folder.
TEST_F(ScriptInterpreterFiles, ScriptNamesNeverLeaveTheScriptFolder) {
    fs::create_directories(folder / "bundle");
    writeWholeFile(folder / "secret.png", "secret");
    writeWholeFile(folder / "bundle/knob.png", "knob");
    struct Case {
        const char* exportName;
        const char* copyName; // in the bundle folder
    };
    // Slashes are dropped and leading dots stripped: "../escaped" becomes "..escaped" and then
    // "escaped", while "sub/../../up" becomes "sub....up", which has no leading dot.
    const Case cases[] = {
        {"../escaped", "escaped.tvm"},
        {"/tmp/absolute", "tmpabsolute.tvm"},
        {"sub/../../up", "sub....up.tvm"},
        {"..", "plugin.tvm"}, // nothing left of the name: the copy keeps the script's name
        {".hidden", "hidden.tvm"},
    };
    for (const Case& c : cases) {
        const std::string path = folder / "bundle/plugin.txt";
        // Each script names the secret file once by a relative path above its folder and once by
        // an absolute path, plus one file inside the folder; only the inside one may reach the
        // pack.
        writeWholeFile(path, "SetExportFilename(" + std::string(c.exportName) +
                                 ")\nRegisterBitmap(../secret.png, S)\nRegisterBitmap(" + folder.path() +
                                 "/secret.png, S)\nRegisterBitmap(knob.png, K)\n");
        InstanceCoreRecord instanceRecord;
        ScriptInterpreter interpreter(instanceRecord);
        interpreter.setScriptPath(TextHolder(path.c_str()));
        ASSERT_TRUE(interpreter.runScript()) << c.exportName;
        EXPECT_EQ(interpreter.lastConvertedPath(), (folder / "bundle/" + c.copyName).c_str()) << c.exportName;
        // Nothing new appears outside the bundle folder for any export name.
        EXPECT_EQ(files(folder.path()), (std::vector<std::string>{"bundle", "secret.png"})) << c.exportName;
        const std::string pack = readWholeFile(interpreter.lastPackPath().getText());
        EXPECT_EQ(pack.find("secret"), std::string::npos) << c.exportName;
        EXPECT_NE(pack.find("knob"), std::string::npos) << c.exportName;
        // Removes this case's outputs so the next case starts from the same bundle.
        for (const std::string& name : files(folder / "bundle"))
            if (name != "plugin.txt" && name != "knob.png") fs::remove(folder / ("bundle/" + name));
    }
    // A path that climbs out, a backslash-rooted path and an empty name all resolve to an empty
    // path.
    EXPECT_TRUE(script.resolveScriptFile(TextHolder("a/../../b")).isEmpty());
    EXPECT_TRUE(script.resolveScriptFile(TextHolder("\\etc\\passwd")).isEmpty());
    EXPECT_TRUE(script.resolveScriptFile(TextHolder("")).isEmpty());
}

TEST_F(ScriptInterpreterFiles, AChangedFileDateIsDetectedAndRebuilds) {
    const std::string path = writeScript("plugin.cfg", "Variable(x, 1)\n");
    // A script that has never been run counts as changed.
    EXPECT_TRUE(script.scriptFileChanged());
    ASSERT_TRUE(script.runScript());
    EXPECT_FALSE(script.scriptFileChanged());
    // An unchanged file makes runScript return false without touching the previous build.
    EXPECT_FALSE(script.runScript()); // unchanged: no run, the build stays
    EXPECT_EQ(script.pending.variableNames.size(), 1u);

    // The date is what is compared, so the same text with a moved date counts as a change.
    testing::shiftFileDate(path, 2); // touched: same text, new date
    EXPECT_TRUE(script.scriptFileChanged());
    ASSERT_TRUE(script.runScript());
    EXPECT_FALSE(script.scriptFileChanged());
    EXPECT_EQ(script.pending.variableNames.size(), 1u);
}

TEST_F(ScriptInterpreterFiles, UnreadableOrEmptyFileIsTriedAgain) {
    const std::string path = folder / "plugin.cfg";
    script.setScriptPath(TextHolder(path.c_str()));
    EXPECT_TRUE(script.scriptFileChanged());
    // With no file there is nothing to run, and the stamp stays kNeverRead so the next check still
    // reports a change.
    EXPECT_FALSE(script.runScript());
    EXPECT_FALSE(script.scriptLoaded);
    EXPECT_EQ(script.storedFileStamp, ScriptInterpreter::kNeverRead);

    writeWholeFile(path, "");
    // An empty file is treated like a missing one and leaves the stamp unset, so a later run tries
    // again.
    EXPECT_FALSE(script.runScript());
    EXPECT_EQ(script.storedFileStamp, ScriptInterpreter::kNeverRead);

    writeWholeFile(path, "Variable(x, 1)\n");
    ASSERT_TRUE(script.runScript());
    EXPECT_TRUE(script.scriptLoaded);
    EXPECT_EQ(script.pending.variableNames.size(), 1u);
}

TEST_F(ScriptInterpreterFiles, EmbeddedScriptRunsOnceWithItsEmbeddedPack) {
    ResourcePackWriter pack;
    pack.appendRecord(nameHash("Bitmap"), TextHolder("k.png"), reinterpret_cast<const uint8_t*>("png"), 3);
    int32_t records = -1;
    script.addRunEndHook([&](ScriptInterpreter& s) { records = s.resourcePack().recordCount(); });
    // The change check is true before the embedded run and false after it, so an embedded script
    // runs once.
    EXPECT_TRUE(script.scriptFileChanged());
    ASSERT_TRUE(runEmbedded("SetExportFilename(P)\nVariable(x, 1)\n", pack.bytes()));
    EXPECT_EQ(records, 1);
    EXPECT_FALSE(script.scriptFileChanged());
    EXPECT_EQ(script.pending.variableNames.size(), 1u);
    // The export name in an embedded script writes no copy and no pack.
    EXPECT_EQ(files(folder.path()), std::vector<std::string>{}); // nothing written
}

// The pack is looked for by each "SetExportFilename" line with a name until one finds it, then not again
// in the same run; an empty name looks for nothing.
TEST_F(ScriptInterpreterFiles, PackIsLoadedOncePerRunByTheFirstLineThatFindsIt) {
    const std::string packPath = folder / "plugin.bin";
    auto writePack = [&](const char* name) {
        ResourcePackWriter writer;
        writer.appendRecord(1, TextHolder(name), reinterpret_cast<const uint8_t*>("x"), 1);
        writeWholeFile(packPath, std::string(writer.bytes().begin(), writer.bytes().end()));
    };
    std::vector<std::string> observed;
    auto observe = [&](ScriptInterpreter& s) {
        observed.push_back(!s.isResourcePackLoaded() ? std::string("none")
                                                     : std::string(s.resourcePack().name(0).getText()));
    };
    script.commands().setHandler(
        "Gain1", [&](ScriptInterpreter& s, const std::vector<TextHolder>& arguments, const TextHolder&) {
            observe(s);
            if (arguments.size() == 1 && !arguments[0].isEmpty()) writePack(arguments[0].getText());
        });
    // The two empty SetExportFilename lines load nothing, so the first two Gain1 lines see none
    // and the first writes a pack whose record is named first; the first P line loads it, and
    // although Gain1(second) then rewrites the file, neither the second P line nor the Q, R line
    // reloads it, so the remaining lines all see first.
    writeScript("plugin.cfg", "SetExportFilename()\nGain1(first)\nSetExportFilename()\nGain1()\n"
                              "SetExportFilename(P)\nGain1(second)\nSetExportFilename(P)\nGain1()\n"
                              "SetExportFilename(Q, R)\nGain1()\n");
    ASSERT_TRUE(script.runScript());
    EXPECT_EQ(observed, (std::vector<std::string>{"none", "none", "first", "first", "first"}));
}

// A million lines of junk, stray parentheses, unknown and miscounted commands: no effect, no crash, and a
// run linear in the script's size.
TEST_F(ScriptInterpreterFiles, AMillionLinesOfBadInputLoad) {
    std::string text;
    // The ten junk lines total 100 bytes, so a million lines plus endings come to about 11 MB, and
    // 40 MiB holds it without regrowing.
    text.reserve(40u << 20);
    const char* const junk[] = {"((((((((",
                                "))))",
                                "Variable(",
                                "Variable(a)",
                                "SetFramesPerUpdate(1, 2)",
                                "Gain1",
                                "\x01\x02\x03\xFE",
                                "{[(",
                                "Nothing(1, 2, 3)",
                                "SetVSTSettings()"};
    for (int i = 0; i < 1000000; ++i) {
        text += junk[i % 10];
        // Every third line ends in CRLF, so both endings are mixed throughout.
        text += (i % 3 == 0) ? "\r\n" : "\n";
    }
    text += "Variable(last, 1)\n";
    writeScript("plugin.cfg", text);
    ASSERT_TRUE(script.runScript());
    ASSERT_EQ(script.pending.variableNames.size(), 1u);
    EXPECT_EQ(script.pending.variableNames[0], "last");
    // None of the miscounted SetFramesPerUpdate lines changes the setting, which stays at 64.
    EXPECT_EQ(script.settings.framesPerUpdate, 64);
}

TEST_F(ScriptInterpreterFiles, CannotWriteTheCopyStillRunsTheScript) {
    // A folder at the copy's path makes writing the copy fail; the script still runs and no
    // converted path is reported.
    fs::create_directories(folder / "plugin.tvm"); // a folder where the copy should go
    writeScript("plugin.txt", "Variable(x, 1)\n");
    ASSERT_TRUE(script.runScript());
    EXPECT_EQ(script.pending.variableNames.size(), 1u);
    EXPECT_TRUE(script.lastConvertedPath().isEmpty());
}

TEST(ScriptInterpreterWithoutOS, NothingRunsWithoutAnOsLayer) {
    // This test runs without the fixture so that no OS layer is set; then the change check reports
    // false and nothing runs.
    ASSERT_EQ(globalOS, nullptr);
    InstanceCoreRecord instance;
    ScriptInterpreter script(instance);
    script.setScriptPath(TextHolder("/nonexistent/plugin.txt"));
    EXPECT_FALSE(script.scriptFileChanged());
    EXPECT_FALSE(script.runScript());
}

} // namespace
} // namespace TESK
