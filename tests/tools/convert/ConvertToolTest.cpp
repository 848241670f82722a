#include "core/hash/NameHash.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"
#include "tests/engine/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
    RunResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {TESK_CONVERT_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string outPath = folder / "stdout.log", errPath = folder / "stderr.log";
        const pid_t child = fork();
        if (child == 0) {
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
    EXPECT_EQ(result.out, (folder / "Echo Box.tvm") + "\n" + (folder / "Echo Box.bin") + "\n");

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
}

} // namespace
} // namespace TESK
