#include "core/hash/NameHash.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"
#include "tests/engine/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        std::vector<std::string> all = {TESK_CONVERT_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string outPath = folder / "stdout.log", errPath = folder / "stderr.log";
        const pid_t child = fork();
        if (child == 0) {
            if (toolUmask >= 0) umask(static_cast<mode_t>(toolUmask));
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        RunResult result;
        int status = 0;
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
    engine.addRunEndHook([&](ScriptInterpreter& s) { knobRecord = s.findResource(TextHolder("knob.png")); });
    ASSERT_TRUE(engine.runScript());
    EXPECT_EQ(engine.settings.uniqueId, static_cast<int32_t>(0x45424F58));
    ASSERT_EQ(engine.pending.variableNames.size(), 1u);
    EXPECT_EQ(engine.pending.bindings.texts[0], "0.25");
    EXPECT_EQ(instance.containerName, "Echo Box");
    EXPECT_EQ(knobRecord, 0);
}

TEST_F(ConvertToolTest, RefusesWhatItCannotConvert) {
    writeWholeFile(folder / "plugin.tvm", "already scrambled");
    const RunResult wrongKind = run({folder / "plugin.tvm"});
    EXPECT_EQ(wrongKind.status, 1);
    EXPECT_NE(wrongKind.err.find("only plain scripts"), std::string::npos);

    const RunResult missing = run({folder / "missing.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);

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
    EXPECT_NE(result.out.find("Path 6 (on the sum): FilterLP2"), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "good.tvm"));
}

TEST_F(ConvertToolTest, NeverRemovesOrEmptiesAFileItDidNotWrite) {
    // Another plug-in's copy that happens to share the script's name.
    writeWholeFile(folder / "plugin.tvm", "somebody else's copy");
    writeWholeFile(folder / "plugin.txt", "SetExportFilename(Renamed)\nGain1(1)\n");
    ASSERT_EQ(run({folder / "plugin.txt"}).status, 0);
    EXPECT_EQ(readWholeFile(folder / "plugin.tvm"), "somebody else's copy");
    EXPECT_TRUE(std::filesystem::exists(folder / "Renamed.tvm"));

    // Into another folder: nothing is written beside the script.
    std::filesystem::create_directory(folder / "out");
    writeWholeFile(folder / "other.txt", "Gain1(1)\n");
    const RunResult result = run({"--out", folder / "out", folder / "other.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder / "out") / "other.tvm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.tvm"));
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().string().find(".tvm."), std::string::npos)
            << entry.path(); // no temporary left
}

// The copies go into bundles that every user's host loads once installed: each gets the mode any new file
// gets under the converter's umask, as open(2) gives it (0666 less the umask), not a private 0600.
TEST_F(ConvertToolTest, WritesEachFileWithTheModeTheUmaskGivesANewFile) {
    auto modeOf = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    writeWholeFile(folder / "knob.png", "png bytes");
    writeWholeFile(folder / "plugin.txt", "RegisterBitmap(knob.png, Knob)\nGain1(1)\n");
    for (const int mask : {022, 027, 077, 002}) {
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
