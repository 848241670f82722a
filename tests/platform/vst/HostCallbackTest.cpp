/*
 * Drives a test plug-in through the host callback and the dispatcher, checking what it sends to a
 * recording FakeHost and what the entry and dispatcher answer. Each test creates its FakeHost
 * before its Instance, so the instance is destroyed, and closed through the dispatcher, while that
 * host is still registered. Calls made while the entry builds the plug-in are either cleared or
 * picked out with callsOf. Cases cover automation of known and unknown parameter indices, time
 * info and sample-rate queries, host notices, editor requests, an entry given no host or no
 * object, and a plug-in whose calls throw.
 */
#include "tests/platform/vst/VstTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace TESK {
namespace {

using namespace vsttest;

TEST(HostCallback, AutomationAndEditsReachTheHostOnlyForKnownParameters) {
    FakeHost host;
    Instance instance;
    TestPlugin& plugin = instance.plugin();
    // The entry's own calls during construction, such as the version query, are dropped so the
    // count below starts at the edits.
    host.calls.clear();

    EXPECT_TRUE(plugin.beginEdit(1));
    plugin.setParameterAutomated(1, 0.25f);
    EXPECT_TRUE(plugin.endEdit(1));
    EXPECT_EQ(plugin.values[1], 0.25f); // the plug-in's own setParameter ran first

    // Exactly three calls in order: begin, automate with the value carried in opt, then end.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].opcode, HostOpcode::beginEdit);
    EXPECT_EQ(host.calls[0].index, 1);
    EXPECT_EQ(host.calls[1].opcode, HostOpcode::automate);
    EXPECT_EQ(host.calls[1].index, 1);
    EXPECT_EQ(host.calls[1].opt, 0.25f);
    EXPECT_EQ(host.calls[2].opcode, HostOpcode::endEdit);
    EXPECT_EQ(host.calls[2].index, 1);

    // The host was told of two parameters: nothing is sent for any other index.
    for (std::int32_t index : {2, 3, -1}) {
        // Index 2 is one past the last of the two parameters and -1 is below the first; beginEdit
        // and endEdit answer false and setParameterAutomated reaches no host.
        EXPECT_FALSE(plugin.beginEdit(index));
        plugin.setParameterAutomated(index, 0.5f);
        EXPECT_FALSE(plugin.endEdit(index));
    }
    // Still three: none of the nine calls on unknown indices was recorded.
    EXPECT_EQ(host.calls.size(), 3u);
}

TEST(HostCallback, TimeInfoSampleRateAndNotices) {
    FakeHost host;
    Instance instance;
    TestPlugin& plugin = instance.plugin();
    ASSERT_FALSE(host.callsOf(HostOpcode::version).empty()); // asked by the entry before building

    host.timeInfo.tempo = 133.0;
    host.timeInfo.flags = TimeInfoFlag::transportPlaying | TimeInfoFlag::tempoValid;
    // The filter value travels to the host unchanged in the value field, and the plug-in returns
    // the host's own pointer, as the next assertion checks.
    VstTimeInfo* time = plugin.getTimeInfo(0xff00);
    ASSERT_EQ(time, &host.timeInfo);
    EXPECT_EQ(time->tempo, 133.0);
    EXPECT_EQ(host.callsOf(HostOpcode::getTime).back().value, 0xff00);
    // With getTime answered by 0, the plug-in gives null.
    host.hasTimeInfo = false;
    EXPECT_EQ(plugin.getTimeInfo(0xffff), nullptr);

    // Each host answer with the rate the plug-in should hold afterwards. Cases run in order: 96000
    // is taken, then 0 and -1 are rejected and leave 96000, then 22050 is taken.
    struct RateCase {
        std::intptr_t answer;
        float kept;
    } rates[] = {{96000, 96000.0f}, {0, 96000.0f}, {-1, 96000.0f}, {22050, 22050.0f}};
    for (const auto& c : rates) {
        host.sampleRateAnswer = c.answer;
        EXPECT_EQ(plugin.updateSampleRate(), c.kept) << c.answer;
        EXPECT_EQ(plugin.getSampleRate(), c.kept);
    }

    // The delay is expected straight in the AEffect record the host reads.
    plugin.setInitialDelay(64);
    EXPECT_EQ(instance.effect->initialDelay, 64);
    EXPECT_TRUE(plugin.ioChanged());
    EXPECT_TRUE(plugin.updateDisplay());
    plugin.masterIdle();
    EXPECT_EQ(plugin.getMasterVersion(), 2400);
    EXPECT_EQ(host.callsOf(HostOpcode::ioChanged).size(), 1u);
    EXPECT_EQ(host.callsOf(HostOpcode::updateDisplay).size(), 1u);
    EXPECT_EQ(host.callsOf(HostOpcode::idle).size(), 1u);

    // A single MIDI event wrapped in a one-entry VstEvents list; the host must receive the
    // caller's list pointer itself.
    VstMidiEvent note{VstEventType::midi, sizeof(VstMidiEvent), 0, 0, 0, 0, {'\x80', 60, 0, 0}, 0, 0, 0, 0};
    VstEvents events{1, 0, {reinterpret_cast<VstEvent*>(&note), nullptr}};
    EXPECT_TRUE(plugin.sendVstEventsToHost(&events));
    EXPECT_EQ(host.callsOf(HostOpcode::processEvents).back().ptr, &events);
    // A null list answers false.
    EXPECT_FALSE(plugin.sendVstEventsToHost(nullptr));
}

// Resume asks an older host for MIDI when the plug-in is a synth or says it takes MIDI events.
TEST(HostCallback, ResumeAsksForMidiOnlyForReceivers) {
    // Each pass builds its own host and instance, so the recorded calls of the two configurations
    // never mix.
    for (bool synth : {false, true}) {
        FakeHost host;
        TestConfig config;
        config.synth = synth;
        Instance instance(config);
        // mainsChanged with value 1 switches the plug-in on, which runs resume; only the synth is
        // expected to send wantMidi, with value 1.
        dispatch(instance.effect, EffectOpcode::mainsChanged, 0, 1);
        const auto asks = host.callsOf(HostOpcode::wantMidi);
        ASSERT_EQ(asks.size(), synth ? 1u : 0u) << "synth " << synth;
        if (synth) {
            EXPECT_EQ(asks[0].value, 1);
        }
    }
}

TEST(HostCallback, WithoutAHostEveryCallAnswersNothing) {
    // Declared before the plug-in so it is still alive when ~TestPlugin writes effectDeleted at
    // the end of the scope.
    Observed observed;
    TestConfig config;
    config.observed = &observed;
    // Built with a null callback: every host query falls back to a neutral answer (false, null,
    // 44100 for the rate, 0 for the version) while the plug-in's own parameter still changes.
    TestPlugin plugin(nullptr, config);
    plugin.setParameterAutomated(0, 0.3f);
    EXPECT_EQ(plugin.values[0], 0.3f);
    EXPECT_FALSE(plugin.beginEdit(0));
    EXPECT_EQ(plugin.getTimeInfo(0xffff), nullptr);
    EXPECT_EQ(plugin.updateSampleRate(), 44100.0f);
    EXPECT_EQ(plugin.getMasterVersion(), 0);
    // resume has no host to ask for MIDI; the test passes if it returns.
    plugin.resume();
}

TEST(HostCallback, EditorThroughTheDispatcher) {
    FakeHost host;
    Instance instance;
    AEffect* e = instance.effect;

    ERect* rect = nullptr;
    // editGetRect writes the editor's rect pointer through ptr and answers 1; with a null ptr it
    // answers 0.
    EXPECT_EQ(dispatch(e, EffectOpcode::editGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 400);
    EXPECT_EQ(rect->right, 740);
    EXPECT_EQ(dispatch(e, EffectOpcode::editGetRect, 0, 0, nullptr), 0);

    // Any distinct non-null value serves as the parent; here it is only passed along and compared.
    void* window = reinterpret_cast<void*>(std::uintptr_t{0x2a00007});
    EXPECT_EQ(dispatch(e, EffectOpcode::editOpen, 0, 0, window), 1);
    EXPECT_EQ(instance.observed.editorParent, window);
    EXPECT_EQ(instance.plugin().getEditor()->getSystemWindow(), window);
    // Two idles must reach the editor twice, counted below.
    dispatch(e, EffectOpcode::editIdle);
    dispatch(e, EffectOpcode::editIdle);
    EXPECT_EQ(dispatch(e, EffectOpcode::editClose), 1);
    EXPECT_EQ(instance.observed.editorOpens, 1);
    EXPECT_EQ(instance.observed.editorIdles, 2);
    EXPECT_EQ(instance.observed.editorCloses, 1);

    // Handing over a new editor deletes the old one; removing it clears the flag and the editor requests.
    Observed second;
    // The old TestEditor reports into instance.observed and the new one into second, so each
    // deletion is seen on its own.
    instance.plugin().setEditor(new TestEditor(&instance.plugin(), &second));
    EXPECT_TRUE(instance.observed.editorDeleted);
    // With no editor, the hasEditor flag is cleared and the three editor opcodes answer 0.
    instance.plugin().setEditor(nullptr);
    EXPECT_TRUE(second.editorDeleted);
    EXPECT_EQ(e->flags & EffectFlag::hasEditor, 0);
    EXPECT_EQ(dispatch(e, EffectOpcode::editGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(e, EffectOpcode::editOpen, 0, 0, window), 0);
    EXPECT_EQ(dispatch(e, EffectOpcode::editClose), 0);
}

// Creation functions that give no object or throw; the entry is expected to answer null for
// either.
AudioEffect* makeNothing(AudioMasterCallback) {
    return nullptr;
}
AudioEffect* makeFailure(AudioMasterCallback) {
    throw std::runtime_error("no script");
}

TEST(HostCallback, EntryGivesNoPluginWithoutAUsableHostOrObject) {
    // A null host callback is refused; no FakeHost exists yet at this point.
    EXPECT_EQ(startEffectInstance(nullptr, makeTestPlugin), nullptr);
    FakeHost host;
    EXPECT_EQ(startEffectInstance(&FakeHost::callback, makeNothing), nullptr);
    EXPECT_EQ(startEffectInstance(&FakeHost::callback, makeFailure), nullptr);
    // A host answering version 0 to the version query must be refused.
    host.versionAnswer = 0;
    Observed observed;
    TestConfig config;
    config.observed = &observed;
    // makeTestPlugin reads nextConfig, so observed would record any plug-in that was built and
    // deleted.
    nextConfig = config;
    EXPECT_EQ(startEffectInstance(&FakeHost::callback, makeTestPlugin), nullptr);
    EXPECT_FALSE(observed.effectDeleted); // never built
}

// A plug-in that throws must not take the host down: the entries answer 0 and close still frees it.
TEST(HostCallback, ThrownExceptionsStopAtTheRecord) {
    FakeHost host;
    TestConfig config;
    config.throwing = true;
    Instance instance(config);
    AEffect* e = instance.effect;
    // open, canDo and getParameter throw inside the plug-in and the test expects 0 back;
    // setParameter and processReplacing only have to return.
    EXPECT_EQ(dispatch(e, EffectOpcode::open), 0);
    EXPECT_EQ(dispatch(e, EffectOpcode::canDo, 0, 0, const_cast<char*>("receiveVstEvents")), 0);
    e->setParameter(e, 0, 1.0f);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    // Two channels of four frames, because processReplacing writes channels 0 and 1.
    float in[4] = {}, out[4] = {};
    float* ins[] = {in, in};
    float* outs[] = {out, out};
    e->processReplacing(e, ins, outs, 4);
    // close answers 1 and the object and its editor are deleted even though TestPlugin::close
    // throws after counting.
    EXPECT_EQ(dispatch(e, EffectOpcode::close), 1);
    EXPECT_TRUE(instance.observed.effectDeleted);
    EXPECT_TRUE(instance.observed.editorDeleted);
}

} // namespace
} // namespace TESK
