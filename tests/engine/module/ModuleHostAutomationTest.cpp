// The built module in a bundle of its own whose script has knob and panel editors, driven by the offline
// host tesk-host as a user would run it: the host parameters it lists with their names, labels and checked
// display texts, parameters set by the host reaching the audio, and a state saved by one run restoring the
// values (and so the audio) in a fresh one.
#include "engine/script/ScriptKeystream.h"
#include "tests/engine/module/HostRun.h"
#include "tools/host/audio/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TESK;

namespace {

namespace fs = std::filesystem;

// A knob "Drive" (0..1, default 0.5) and a panel "Level" (0..2, default 1): the output is the input times
// Drive times Level. "Level" shows with a format the host must not get.
const char* const kScript =
    "SetVSTSettings(Knob Test, KnobT, TESK Engine, 1, KnTs, 0)\n"
    "KnobEditor(knob, 10, 10, Drive, 0, 1, 0.05, 0.01, 0.5, 45, %.0f %%, 0, 0, 0, 1, 10)\n"
    "ParameterEditorInterface(Level, 100, 10, 200, 40, 0, 2, 0.1, 1, 5, 0.01, , , )\n"
    "SaveParameter(Drive)\n"
    "SaveParameter(Level)\n"
    "AutomateParameter(Drive, Drive, %, %.2f)\n"
    "AutomateParameter(Level, Level, x, %s%n)\n"
    "Drive1(Drive)\n"
    "Drive1(Level)\n";

class ModuleHostAutomation : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tesk_knobs_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        const fs::path contents = dir / "KnobTest.vst" / "Contents";
        fs::create_directories(contents / "x86_64-linux");
        fs::create_directories(contents / "Resources");
        fs::create_directories(dir / "home");
        module = contents / "x86_64-linux" / "TeskEngine.so";
        fs::copy_file(TESK_ENGINE_MODULE, module);
        std::ofstream(contents / "Info.txt") << "BundleIdentifier = org.tesk.knobtest\n";
        std::string scrambled(kScript);
        ScriptKeystream::apply(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size());
        std::ofstream(contents / "Resources" / "KnobTest.tvm", std::ios::binary) << scrambled;

        AudioFile input;
        input.sampleRate = 48000;
        input.channels = 2;
        input.samples.assign(2 * 4096, 0.5f);
        std::string error;
        ASSERT_TRUE(input.save((dir / "in.wav").string(), error)) << error;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs tesk-host on the bundle's module; answers its exit status and keeps what it printed in `out`.
    int host(std::vector<std::string> args) {
        args.insert(args.begin(), module.string());
        return runHost(args, dir, out);
    }
    // The first sample of a rendered file.
    float firstSample(const std::string& name) {
        AudioFile rendered;
        std::string error;
        EXPECT_TRUE(AudioFile::load((dir / name).string(), rendered, error)) << error;
        return rendered.samples.empty() ? -100.0f : rendered.samples[0];
    }

    fs::path dir;
    fs::path module;
    std::string out;
};

} // namespace

TEST_F(ModuleHostAutomation, TheHostListsTheAutomatedParametersWithCheckedTexts) {
    ASSERT_EQ(host({"--info"}), 0) << out;
    EXPECT_NE(out.find("Effect:     Knob Test"), std::string::npos) << out;
    EXPECT_NE(out.find("Parameters: 2"), std::string::npos) << out;
    EXPECT_NE(out.find("    0  Drive    0.500000  0.50 %"), std::string::npos) << out;
    // "%s%n" reaches no printf: the display falls back to the plug-in's own format.
    EXPECT_NE(out.find("    1  Level    0.500000  0.50 x"), std::string::npos) << out;
}

TEST_F(ModuleHostAutomation, HostValuesReachTheAudioAndASavedStateRestoresThem) {
    ASSERT_EQ(host({(dir / "in.wav").string(), (dir / "plain.wav").string()}), 0) << out;
    EXPECT_FLOAT_EQ(firstSample("plain.wav"), 0.5f * 0.5f * 1.0f);

    const std::string state = (dir / "state.bin").string();
    ASSERT_EQ(host({"-p", "Drive=0.25", "-p", "1=0.75", "--float", "--save-chunk", state,
                    (dir / "in.wav").string(), (dir / "set.wav").string()}),
              0)
        << out;
    EXPECT_FLOAT_EQ(firstSample("set.wav"), 0.5f * 0.25f * 1.5f);

    // A fresh run, only the state: the values and the audio come back.
    ASSERT_EQ(host({"--load-chunk", state, "--float", "--info", (dir / "in.wav").string(),
                    (dir / "restored.wav").string()}),
              0)
        << out;
    EXPECT_NE(out.find("    0  Drive    0.250000  0.25 %"), std::string::npos) << out;
    EXPECT_NE(out.find("    1  Level    0.750000"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(firstSample("restored.wav"), 0.5f * 0.25f * 1.5f);
}
