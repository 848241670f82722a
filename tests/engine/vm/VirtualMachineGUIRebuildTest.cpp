/*
 * Tests how the plug-in re-runs its script when the file changes, and how the new effect build
 * reaches the audio side. A GUI timer tick runs a changed file again and offers the result; the
 * next audio call installs it and hands back the build it replaced, which a later tick frees. The
 * tests use the fixture's build, rewrite, timerTick and processConstant in that order. They also
 * cover silence during a run, an unreadable or missing script, binding evaluation and the limits
 * of the effect and binding tables.
 */
#include "dsp/effects/Drive1.h"
#include "engine/script/ScriptKeystream.h"
#include "tests/engine/vm/VmTestSupport.h"
#include "tests/support/EventRecorder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace TESK::testing {
namespace {

class VirtualMachineGUIRebuildTest : public VmFixture {};

// Drive1 multiplies its input by its argument here: 0.5 × 0.5 gives 0.25, and after the rebuild
// 0.5 × 0.25 gives 0.125.
TEST_F(VirtualMachineGUIRebuildTest, ARewrittenScriptRebuildsOnTheNextTickAndInstallsOnTheNextAudioCall) {
    build("Drive1(0.5)");
    EXPECT_TRUE(vm->isScriptLoaded());
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.25f);

    // Only the file and its date change, so the installed build keeps playing until a tick
    // rebuilds.
    rewrite("Drive1(0.25)");
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.25f); // nothing before the tick
    vm->timerTick();
    ASSERT_EQ(vm->getLiveEffects().size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<Drive1*>(vm->getLiveEffects()[0])->gain, 0.25f);
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.125f);

    // An unchanged file is not run again.
    AudioBuild* installed = audioBuild();
    // A tick on an unchanged file offers nothing, so the audio call keeps the same installed build
    // pointer.
    vm->timerTick();
    processConstant(0.5f, 64);
    EXPECT_EQ(audioBuild(), installed);
}

// File dates come in whole seconds; a developer who saves twice within one is heard with the second save.
// Without nanoseconds (a file system with coarse times) the size still tells the saves apart.
TEST_F(VirtualMachineGUIRebuildTest, ASecondSaveWithinTheSameSecondIsTheOneHeard) {
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        std::chrono::milliseconds secondLater;
    } cases[] = {
        {"100 ms apart, same size", "Drive1(0.50)", "Drive1(0.25)", std::chrono::milliseconds(100)},
        {"same time to the nanosecond, other size", "Drive1(0.50)", "Drive1(0.125)",
         std::chrono::milliseconds(0)},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build("Drive1(1)");
        ++round;
        // A whole second well away from the first load's, then 100 ms into it.
        const auto now = std::filesystem::last_write_time(scriptPath);
        // Each round takes a whole second ten seconds further on, away from earlier loads; in
        // round 2 that is floor(now) + 20 s, and the first save lands 100 ms into it.
        const auto second = std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(10 * round);
        const auto firstSave = second + std::chrono::milliseconds(100);

        writeWholeFile(scriptPath, c.first);
        std::filesystem::last_write_time(scriptPath, firstSave);
        vm->timerTick();
        // With an input of 1 the output equals the gain, so the first save is heard as 0.5.
        EXPECT_FLOAT_EQ(processConstant(1.0f, 64)[0], 0.5f);

        writeWholeFile(scriptPath, c.second);
        std::filesystem::last_write_time(scriptPath, firstSave + c.secondLater);
        vm->timerTick();
        // Skips the seven characters "Drive1(" and reads the gain: "Drive1(0.25)" gives 0.25.
        const float expected = std::stof(std::string(c.second).substr(7));
        EXPECT_FLOAT_EQ(processConstant(1.0f, 64)[0], expected);
    }
}

TEST_F(VirtualMachineGUIRebuildTest, ReplacedEffectsLiveUntilTheAudioSideNoLongerUsesThem) {
    buildWithProbes("Exciter2(0.5)");
    processConstant(0.5f, 64);
    bool firstGone = false;
    probe(0).destroyed = &firstGone;
    EXPECT_EQ(probe(0).getCount(), 2); // the live build and the audio build

    rewrite("Exciter2(0.25)");
    vm->timerTick();
    EXPECT_FALSE(firstGone);
    // After the rebuild the first probe is held only by the audio build, and the new probe by the
    // live build and the offered build.
    EXPECT_EQ(probe(0).getCount(), 1);
    EXPECT_EQ(probe(1).getCount(), 2); // live, and the offered build
    processConstant(0.5f, 64);
    EXPECT_FALSE(firstGone); // handed back, not yet collected
    vm->timerTick();
    // The audio call handed the old build back, and this tick frees it.
    EXPECT_TRUE(firstGone);

    // A build the audio side never took is released by the next rebuild.
    bool secondGone = false;
    probe(1).destroyed = &secondGone;
    rewrite("Exciter2(0.125)");
    vm->timerTick();
    bool thirdGone = false;
    probe(2).destroyed = &thirdGone;
    rewrite("Exciter2(0.0625)");
    vm->timerTick();
    EXPECT_FALSE(secondGone); // still running on the audio side
    // The third build was offered but replaced before any audio call took it, so the rebuild frees
    // it at once.
    EXPECT_TRUE(thirdGone);
    // The audio call installs the newest offered build, so the output is 1 × 0.0625.
    EXPECT_FLOAT_EQ(processConstant(1.0f, 64)[0], 0.0625f);
    vm->timerTick();
    // The audio call handed back the second build, and this tick frees it.
    EXPECT_TRUE(secondGone);
}

// The hook runs at the start of the script run, while a rebuild is under way. A replacing call
// then writes zeros, and an accumulating call leaves the 3.0 already in the outputs.
TEST_F(VirtualMachineGUIRebuildTest, AudioCallsDuringARunWriteSilenceAndTouchNothing) {
    build("Drive1(0.5)");
    processConstant(0.5f, 64);
    int calls = 0;
    vm->getScript().addRunStartHook([&](ScriptInterpreter&) {
        ++calls;
        EXPECT_TRUE(vm->isRebuilding());
        StereoBuffers buffers(64, 0.5f, 0.5f);
        buffers.outL.assign(64, 3.0f);
        buffers.outR.assign(64, 3.0f);
        process(buffers, 120.0, 0.0, true);
        for (float x : buffers.outL) EXPECT_EQ(x, 0.0f);
        buffers.outL.assign(64, 3.0f);
        process(buffers, 120.0, 0.0, false);
        for (float x : buffers.outL) EXPECT_EQ(x, 3.0f);
    });
    const uint64_t samplesBefore = vm->getAudioEngine().sampleCounter;
    rewrite("Drive1(0.25)");
    vm->timerTick();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(vm->isRebuilding());
    // Calls made during the run do not advance the engine's sample counter.
    EXPECT_EQ(vm->getAudioEngine().sampleCounter, samplesBefore);
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.125f);
}

TEST_F(VirtualMachineGUIRebuildTest, ParameterChangesStopAtTheEngineAndNeverCrowdOutARebuild) {
    build("Drive1(0.5)");
    EventRecorder recorder;
    vm->addListener(&recorder);
    // Far more changes than the queue holds, while the host does not process.
    for (int i = 0; i < 20000; ++i)
        vm->actionPerformed(ActionEvent(0x6CEA1661, i, 7, "no text on the audio side"));
    // None of these events reaches the listener.
    EXPECT_EQ(recorder.count(0x6CEA1661), 0);
    // A refresh still reaches the listener once after the flood, and the later rebuild is still
    // heard.
    vm->actionPerformed(ActionEvent(actionRefresh));
    EXPECT_EQ(recorder.count(actionRefresh), 1);

    rewrite("Drive1(0.25)");
    vm->timerTick();
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.125f);
    vm->removeListener(&recorder);
}

TEST_F(VirtualMachineGUIRebuildTest, AScriptThatCannotBeReadLeavesEveryBuildAsItWas) {
    build("Drive1(0.5)");
    processConstant(0.5f, 64);
    EffectBase* live = vm->getLiveEffects().at(0);
    std::remove(scriptPath.c_str());
    vm->timerTick();
    // With the file gone the tick changes nothing: the same live effect stays and the output is
    // still 0.25.
    EXPECT_EQ(vm->getLiveEffects().at(0), live);
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.25f);
    rewrite("Drive1(2)");
    vm->timerTick();
    // A readable file is picked up again: 0.5 × 2 gives 1.0.
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 1.0f);
}

TEST_F(VirtualMachineGUIRebuildTest, RebuildEvaluatesEveryBindingOnceAndMarksWhatCanChange) {
    build("Drive1(0.5)\nDrive1(BPM / 120)\nGraphicsVariable(x, 3)\nVariable(a, b)\nVariable(b, 7)");
    // One binding for each line, indexed in script order. Constants are static; lines that read
    // BPM or another variable are dynamic.
    ASSERT_EQ(vm->getLiveBindingCount(), 5);
    EXPECT_FALSE(vm->isLiveBindingDynamic(0));
    EXPECT_TRUE(vm->isLiveBindingDynamic(1));
    EXPECT_FALSE(vm->isLiveBindingDynamic(2));
    EXPECT_TRUE(vm->isLiveBindingDynamic(3));
    // Variable values are indexed x, a, b in the order they were declared.
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 3.0f);
    // In registration order: a reads b before b's own binding ran.
    EXPECT_FLOAT_EQ(vm->getVariableValue(1), 0.0f);
    EXPECT_FLOAT_EQ(vm->getVariableValue(2), 7.0f);
    // At the default tempo of 120, BPM / 120 evaluates to 1.
    EXPECT_FLOAT_EQ(vm->getLiveBindings().lastValues[1], 1.0f);
    // The next rebuild sees the value b had before it.
    rewrite("Drive1(0.5)\nDrive1(BPM / 120)\nGraphicsVariable(x, 3)\nVariable(a, b)\nVariable(b, 7)");
    vm->timerTick();
    // The rebuild starts from b's value of 7 kept from the last run, so a now reads 7.
    EXPECT_FLOAT_EQ(vm->getVariableValue(1), 7.0f);
}

TEST_F(VirtualMachineGUIRebuildTest, TheScriptNamesTheInstanceAndGivesItsIdentity) {
    build("SetExportFilename(My Plugin)\nSetVSTSettings(Long Name, Short, Vendor, 3, ABCD, 0)");
    EXPECT_STREQ(vm->getName(), "My Plugin");
    EXPECT_EQ(vm->getScript().settings.pluginName, TextHolder("Long Name"));
    EXPECT_EQ(vm->getScript().settings.vendorVersion, 3);
    // The engine exposes twelve audio variable names, and name 7 is ppqPos.
    EXPECT_EQ(vm->getAudioVariableNames().size(), 12u);
    EXPECT_EQ(vm->getAudioVariableNames()[7], TextHolder("ppqPos"));
}

// Passes the script text through ScriptKeystream::apply and hands the bytes with their size to the
// constructor. With no file behind it, a tick finds nothing to re-run and the live effect stays.
TEST_F(VirtualMachineGUIRebuildTest, AnEmbeddedScriptRunsOnce) {
    std::string text = "Drive1(0.5)";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ScriptKeystream::apply(bytes.data(), bytes.size());
    vm = std::make_unique<VirtualMachineGUI>(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<int32_t>(bytes.size()), nullptr, 0);
    EXPECT_TRUE(vm->isScriptLoaded());
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.25f);
    EffectBase* live = vm->getLiveEffects().at(0);
    vm->timerTick();
    EXPECT_EQ(vm->getLiveEffects().at(0), live);
}

TEST_F(VirtualMachineGUIRebuildTest, AMissingScriptLoadsNothingAndPlaysSilence) {
    const std::string path = folder / "missing.tvm";
    // A size of 0 makes the constructor read the path. The file is missing, so nothing loads and
    // the audio call writes zeros.
    vm = std::make_unique<VirtualMachineGUI>(path.c_str(), 0, nullptr, 0);
    EXPECT_FALSE(vm->isScriptLoaded());
    const std::vector<float> out = processConstant(0.5f, 64);
    for (float x : out) ASSERT_EQ(x, 0.0f);
}

TEST_F(VirtualMachineGUIRebuildTest, LinesBeyondTheEffectTableAreRefusedOneByOne) {
    std::string text;
    for (int i = 0; i < 520; ++i) text += "Drive1(1)\n";
    text += "Variable(after, 5)\n";
    build(text);
    // 520 effect lines, but the effect table takes 512; the rest are refused one by one, and the
    // variable after them still runs.
    EXPECT_EQ(vm->getLiveEffects().size(), 512u);
    // 512 effect bindings plus one for the variable.
    EXPECT_EQ(vm->getLiveBindingCount(), 513);
    EXPECT_FLOAT_EQ(vm->getVariableValue(0), 5.0f);
    // Every gain is 1, so the input of 0.5 passes through unchanged.
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.5f);
}

TEST_F(VirtualMachineGUIRebuildTest, EffectLinesThatWouldOverflowTheBindingsAreRefusedWhole) {
    std::string text;
    // 2047 variable bindings leave room for one more in a table of 2048.
    for (int i = 0; i < 2047; ++i) text += "Variable(v" + std::to_string(i) + ", 1)\n";
    text += "FilterPeakingBand2(1000, 6, 1)\nDrive1(0.5)\nDrive1(0.5)\n";
    build(text);
    // FilterPeakingBand2 needs three bindings and is refused whole. The first Drive1 takes the
    // last binding, and the second Drive1 finds none left.
    ASSERT_EQ(vm->getLiveEffects().size(), 1u);
    EXPECT_EQ(vm->getLiveEffects()[0]->displayName, TextHolder("Drive1"));
    EXPECT_EQ(vm->getLiveBindingCount(), 2048);
    EXPECT_FLOAT_EQ(processConstant(0.5f, 64)[0], 0.25f);
}

} // namespace
} // namespace TESK::testing
