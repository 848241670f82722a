/*
 * Tests GenericVSTSynth, the adapter that presents an AdapterInstance to a VST host through an
 * AEffect record. The tests cover the fields set at construction; dispatcher opcodes for identity
 * texts, pins, parameters, canDo, sample rate, mains, chunks and events; and processReplacing with
 * time info, bypass and suspension. Each test hands an instance to makeSynth, wraps the result in
 * HostedSynth, and talks to it only through dispatch and the AEffect function pointers, as a host
 * would. The FakeVstHost member answers and records the plug-in's callbacks. So the tests check
 * both what the instance received (its calls, blocks and parameter values) and what the plug-in
 * asked of the host.
 */
#include "engine/vst/GenericVSTSynth.h"

#include "core/params/ParameterAddress.h"
#include "engine/instance/AutomationParameter.h"
#include "tests/core/params/ParameterHolder.h"
#include "tests/engine/vst/VstAdapterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace TESK;

namespace {

// Each test gets fresh layers and a fresh FakeVstHost, which makes itself the host the callback
// reaches and clears that on destruction.
class GenericVSTSynthTest : public testing::Test {
protected:
    TestLayers layers;
    FakeVstHost host;
};

// Two stereo buffers of a ramp for input and two output buffers filled with -1.
struct StereoBuffers {
    // Output samples start at -1, so any sample the adapter never wrote stands out.
    explicit StereoBuffers(int frames)
        : in(2, std::vector<float>(frames)), out(2, std::vector<float>(frames, -1.0f)) {
        // Channel c, sample i holds 0.001*i + c. For example, channel 1 sample 99 holds 1.099, so
        // channels and positions can be told apart after copying.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                in[c][i] = 0.001f * static_cast<float>(i) + static_cast<float>(c);
        // These pointer arrays point into the vectors above, so the vectors must not be resized
        // afterwards.
        inPointers = {in[0].data(), in[1].data()};
        outPointers = {out[0].data(), out[1].data()};
    }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPointers, outPointers;
};

// At construction the adapter asks the host once for the sample rate and announces ioChanged once.
// It takes the latency of 32 as initialDelay, counts the one host parameter, and registers itself
// as a listener on the instance. The FakeVstHost default of 48000 therefore reaches the instance.
TEST_F(GenericVSTSynthTest, FillsTheRecordAndAsksTheHostAtConstruction) {
    auto* instance = new AdapterInstance();
    addHostParameter(instance, 1, "Gain", "dB", "%.1f");
    instance->latency = 32;
    HostedSynth hosted(makeSynth(instance));
    const AEffect& e = *hosted.effect;
    EXPECT_EQ(e.magic, kVstEffectMagic);
    EXPECT_EQ(e.uniqueID, 0x54657374);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.numPrograms, 1);
    EXPECT_EQ(e.numParams, 1);
    EXPECT_EQ(e.initialDelay, 32);
    EXPECT_EQ(e.flags, EffectFlag::hasEditor | EffectFlag::canReplacing | EffectFlag::programChunks);
    EXPECT_EQ(host.callsOf(HostOpcode::getSampleRate).size(), 1u);
    EXPECT_EQ(host.callsOf(HostOpcode::ioChanged).size(), 1u);
    EXPECT_EQ(instance->sampleRate, 48000);
    EXPECT_TRUE(instance->hasListener(hosted.synth));
    EXPECT_NE(hosted.synth->getVSTEditor(), nullptr);

    // A synth says so in its flags and category; an effect answers its own category.
    HostedSynth synth(makeSynth(new AdapterInstance("Synth"), 2));
    // makeSynth's second argument picks the kind: these tests use 1 for an effect and 2 for a
    // synth, and the default built above answers as an effect.
    EXPECT_EQ(synth.effect->flags & EffectFlag::isSynth, EffectFlag::isSynth);
    EXPECT_EQ(synth.dispatch(EffectOpcode::getPlugCategory), PlugCategory::synth);
    EXPECT_EQ(hosted.dispatch(EffectOpcode::getPlugCategory), PlugCategory::effect);
}

// Closing with the editor still open sets the instance's destroyed flag and still produces a
// destroyWindow hook.
TEST_F(GenericVSTSynthTest, CloseDeletesTheInstanceAndClosesAnEditorTheHostLeftOpen) {
    bool destroyed = false;
    auto* instance = new AdapterInstance();
    instance->destroyed = &destroyed;
    HostedSynth hosted(makeSynth(instance));
    int parentView = 0;
    ASSERT_EQ(hosted.dispatch(EffectOpcode::editOpen, 0, 0, &parentView), 1);
    EXPECT_TRUE(instance->isWindowOpen());
    hosted.close();
    EXPECT_TRUE(destroyed);
    const std::vector<std::string> hooks = layers.graphics->hookNames();
    EXPECT_NE(std::find(hooks.begin(), hooks.end(), "destroyWindow"), hooks.end());
}

// Both kinds accept events and time info. Only the synth answers yes to receiving MIDI and to
// "canDoSendVstMidiEvent". "sendVstMidiEvent", "bypass" and the empty question answer -1 for both.
TEST_F(GenericVSTSynthTest, CanDoAnswersByCategory) {
    HostedSynth effect(makeSynth(new AdapterInstance(), 1));
    HostedSynth synth(makeSynth(new AdapterInstance(), 2));
    struct Case {
        const char* question;
        intptr_t effect, synth;
    } cases[] = {
        {"receiveVstEvents", 1, 1},
        {"receiveVstTimeInfo", 1, 1},
        {"receiveVstMidiEvent", -1, 1},
        {"canDoSendVstMidiEvent", -1, 1},
        {"sendVstMidiEvent", -1, -1},
        {"bypass", -1, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        char question[64];
        // The question is copied into a writable buffer because dispatch takes a non-const
        // pointer.
        std::strcpy(question, c.question);
        EXPECT_EQ(effect.dispatch(EffectOpcode::canDo, 0, 0, question), c.effect) << c.question;
        EXPECT_EQ(synth.dispatch(EffectOpcode::canDo, 0, 0, question), c.synth) << c.question;
    }
}

// Pins are named by stereo pair: pins 0 and 1 both read "Short 1/2" with short label "Short 1",
// and pins 2 and 3 read "Short 3/4". Every pin is flagged active and stereo.
TEST_F(GenericVSTSynthTest, PinsAreLabelledInStereoPairsAndCutToTheirFields) {
    HostedSynth quad(makeSynth(new AdapterInstance(), 1, 4));
    struct Case {
        int32_t opcode, index;
        const char* label;
        const char* shortLabel;
    } cases[] = {
        {EffectOpcode::getInputProperties, 0, "Short 1/2", "Short 1"},
        {EffectOpcode::getInputProperties, 1, "Short 1/2", "Short 1"},
        {EffectOpcode::getOutputProperties, 2, "Short 3/4", "Short 3"},
        {EffectOpcode::getOutputProperties, 3, "Short 3/4", "Short 3"},
    };
    for (const Case& c : cases) {
        VstPinProperties pin;
        // Filling with 0x7F means a missing terminator or an untouched field would show in the
        // string checks.
        std::memset(&pin, 0x7F, sizeof pin);
        ASSERT_EQ(quad.dispatch(c.opcode, c.index, 0, &pin), 1) << c.index;
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_STREQ(pin.shortLabel, c.shortLabel);
        EXPECT_EQ(pin.flags, PinFlag::isActive | PinFlag::isStereo);
    }
    // A pin the plug-in does not have is not described.
    VstPinProperties pin{};
    // Index 4 on a four-pin plug-in, and a negative index, answer 0.
    EXPECT_EQ(quad.dispatch(EffectOpcode::getInputProperties, 4, 0, &pin), 0);
    EXPECT_EQ(quad.dispatch(EffectOpcode::getOutputProperties, -1, 0, &pin), 0);

    // A short name longer than the label field is cut inside it.
    const std::string longName(100, 'L');
    // With a 100-character short name, the label keeps 63 characters and the short label 7, each
    // leaving room for its terminator.
    HostedSynth longer(makeSynth(new AdapterInstance(), 1, 2, "Name", longName.c_str()));
    ASSERT_EQ(longer.dispatch(EffectOpcode::getInputProperties, 0, 0, &pin), 1);
    EXPECT_EQ(std::string(pin.label), std::string(63, 'L'));
    EXPECT_EQ(std::string(pin.shortLabel), std::string(7, 'L'));
}

// Each text is cut to its buffer less the terminator. The 40-character name becomes 31 as the
// effect name but stays whole as the product string. The 70-character vendor becomes 63. Parameter
// name and label keep 7 characters. A missing parameter gives an empty text, and the single
// program is "No name".
TEST_F(GenericVSTSynthTest, IdentityTextsAreCutToTheHostsBuffers) {
    const std::string name(40, 'N'), vendor(70, 'V');
    auto* instance = new AdapterInstance();
    addHostParameter(instance, 1, "A very long parameter name", "decibels", "%.1f");
    HostedSynth hosted(makeSynth(instance, 1, 2, name.c_str(), "S", vendor.c_str()));
    struct Case {
        int32_t opcode, index;
        size_t capacity;
        std::string expected;
    } cases[] = {
        {EffectOpcode::getEffectName, 0, VstTextSize::effectName, std::string(31, 'N')},
        {EffectOpcode::getProductString, 0, VstTextSize::productString, name},
        {EffectOpcode::getVendorString, 0, VstTextSize::vendorString, std::string(63, 'V')},
        {EffectOpcode::getParamName, 0, VstTextSize::paramText, "A very "},
        {EffectOpcode::getParamLabel, 0, VstTextSize::paramText, "decibel"},
        {EffectOpcode::getParamName, 1, VstTextSize::paramText, ""}, // no such parameter
        {EffectOpcode::getProgramName, 0, VstTextSize::programName, "No name"},
    };
    for (const Case& c : cases) {
        bool kept = false;
        EXPECT_EQ(hosted.text(c.opcode, c.index, c.capacity, &kept), c.expected) << c.opcode;
        EXPECT_TRUE(kept) << c.opcode;
    }
    EXPECT_EQ(hosted.dispatch(EffectOpcode::getVendorVersion), 7);
    EXPECT_EQ(hosted.text(EffectOpcode::getProgramNameIndexed, 0, VstTextSize::programName), "No name");
    char buffer[64] = {};
    // Only program 0 exists, so index 0 answers 1 and index 1 answers 0.
    EXPECT_EQ(hosted.dispatch(EffectOpcode::getProgramNameIndexed, 0, 0, buffer), 1);
    EXPECT_EQ(hosted.dispatch(EffectOpcode::getProgramNameIndexed, 1, 0, buffer), 0);
}

// A format is used only if it is a single floating conversion with optional flags, width and
// precision, or has no conversion at all, as in "Fixed" and "100%%". Every other case falls back
// to "0.50". The "%+.1e" case also shows the 7-character cut: "+5.0e-01" becomes "+5.0e-0".
TEST_F(GenericVSTSynthTest, ParameterDisplayUsesOnlyCheckedFormats) {
    struct Case {
        const char* format;
        const char* shown; // at value 0.5
    } cases[] = {
        {"%2.2f", "0.50"}, {"%.0f%%", "0%"}, {"%+.1e", "+5.0e-0"}, {"Fixed", "Fixed"}, {"%s", "0.50"},
        {"%n", "0.50"},    {"%d", "0.50"},   {"%f %f", "0.50"},    {"%*f", "0.50"},    {"%1000f", "0.50"},
        {"%Lf", "0.50"},   {"50%", "0.50"},  {"100%%", "100%"},    {"", "0.50"},
    };
    auto* instance = new AdapterInstance();
    for (const Case& c : cases) addHostParameter(instance, 1, "P", "", c.format);
    HostedSynth hosted(makeSynth(instance));
    // Parameters were added in case order, so host index i shows case i's format.
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
        hosted.effect->setParameter(hosted.effect, i, 0.5f);
        bool kept = false;
        EXPECT_EQ(hosted.text(EffectOpcode::getParamDisplay, i, VstTextSize::paramText, &kept),
                  cases[i].shown)
            << cases[i].format;
        EXPECT_TRUE(kept);
    }
    // An index past the last parameter gives an empty text.
    EXPECT_EQ(hosted.text(EffectOpcode::getParamDisplay, 99, VstTextSize::paramText), "");
}

// Index 1 round-trips 0.75 through both the AEffect and the instance. Reading index 5 answers -1.
// With two parameters, canBeAutomated answers 1 for index 1 and 0 for index 2.
TEST_F(GenericVSTSynthTest, ParametersReachTheInstanceAndAutomationStaysWithinTheHostsCount) {
    auto* instance = new AdapterInstance();
    addHostParameter(instance, 1, "A");
    addHostParameter(instance, 2, "B");
    HostedSynth hosted(makeSynth(instance));
    AEffect* e = hosted.effect;
    e->setParameter(e, 1, 0.75f);
    EXPECT_EQ(e->getParameter(e, 1), 0.75f);
    EXPECT_EQ(instance->getParameter(1), 0.75f);
    EXPECT_EQ(e->getParameter(e, 5), -1.0f);
    e->setParameter(e, -3, 0.5f); // nothing to set, nothing breaks
    EXPECT_EQ(hosted.dispatch(EffectOpcode::canBeAutomated, 1), 1);
    EXPECT_EQ(hosted.dispatch(EffectOpcode::canBeAutomated, 2), 0);

    // A rebuilt script added a parameter the host was never told of: its edits are not sent.
    addHostParameter(instance, 3, "C");
    // After the third parameter is added, only index 0 reaches the host. Index 2 lies beyond the
    // host's count of 2, and -1 is out of range. The automate value of 0.25 also lands on the
    // instance.
    for (int32_t index : {0, 2, -1}) {
        instance->throwEvent(actionHostBeginEdit, index);
        instance->throwEvent(actionHostAutomate, index, 0, nullptr, nullptr, 0.25f);
        instance->throwEvent(actionHostEndEdit, index);
    }
    EXPECT_EQ(host.automation(), (std::vector<std::string>{"begin 0", "automate 0 0.250000", "end 0"}));
    EXPECT_EQ(instance->getParameter(0), 0.25f);

    // A latency change reaches the record and the host.
    const size_t ioChangesBefore = host.callsOf(HostOpcode::ioChanged).size();
    instance->latency = 480;
    instance->throwEvent(actionLatencyChanged);
    EXPECT_EQ(e->initialDelay, 480);
    EXPECT_EQ(host.callsOf(HostOpcode::ioChanged).size(), ioChangesBefore + 1);
}

// 96000.7 reaches the instance as 96000. setBlockSize leaves no instance call, and each "on" from
// mainsChanged gives its own "resumed".
TEST_F(GenericVSTSynthTest, HostValuesAndMainsReachTheInstance) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance));
    instance->calls.clear();
    hosted.dispatch(EffectOpcode::setSampleRate, 0, 0, nullptr, 96000.7f);
    hosted.dispatch(EffectOpcode::setBlockSize, 0, 8192);
    hosted.dispatch(EffectOpcode::mainsChanged, 0, 1);
    hosted.dispatch(EffectOpcode::mainsChanged, 0, 1); // several "on" in a row are fine
    hosted.dispatch(EffectOpcode::mainsChanged, 0, 0);
    EXPECT_EQ(instance->sampleRate, 96000);
    EXPECT_EQ(instance->calls,
              (std::vector<std::string>{"sampleRateChanged 96000", "resumed", "resumed", "suspended"}));
    // Rates a host must not send stop at the platform layer.
    hosted.dispatch(EffectOpcode::setSampleRate, 0, 0, nullptr, NAN);
    hosted.dispatch(EffectOpcode::setSampleRate, 0, 0, nullptr, -1.0f);
    EXPECT_EQ(instance->sampleRate, 96000);
}

// Without time info the block gets tempo 120 and position 0, and no transport hook fires. The
// marker in the last output sample shows that the instance wrote the block.
TEST_F(GenericVSTSynthTest, ProcessingPassesTimeInfoAndTransportEdges) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance));
    AEffect* e = hosted.effect;
    StereoBuffers buffers(100);

    // No time info at all: 120 and 0, no transport hook.
    instance->calls.clear();
    e->processReplacing(e, buffers.inPointers.data(), buffers.outPointers.data(), 100);
    ASSERT_EQ(instance->blocks.size(), 1u);
    EXPECT_EQ(instance->blocks[0].tempo, 120.0);
    EXPECT_EQ(instance->blocks[0].position, 0.0);
    EXPECT_EQ(instance->blocks[0].frames, 100);
    EXPECT_TRUE(instance->blocks[0].replacing);
    EXPECT_EQ(instance->blocks[0].inputs, buffers.inPointers.data());
    EXPECT_TRUE(instance->calls.empty());
    EXPECT_EQ(buffers.out[1][99], AdapterInstance::kMarker);

    struct Step {
        int32_t flags;
        double tempo, ppq, samplePos;
        double expectedTempo, expectedPosition;
        std::vector<std::string> hooks;
    } steps[] = {
        {TimeInfoFlag::transportPlaying | TimeInfoFlag::tempoValid | TimeInfoFlag::ppqPosValid,
         90.0,
         8.5,
         0.0,
         90.0,
         8.5,
         {"transportStarted"}},
        {TimeInfoFlag::transportPlaying | TimeInfoFlag::transportRecording | TimeInfoFlag::tempoValid |
             TimeInfoFlag::ppqPosValid,
         90.0,
         9.0,
         0.0,
         90.0,
         9.0,
         {"recordingStarted"}},
        // Tempo and position missing: the default tempo, and the position from the sample position.
        {TimeInfoFlag::transportRecording, 0.0, 0.0, 96000.0, 120.0, 4.0, {"transportStopped"}},
        {0, 300.0, 2.0, 0.0, 120.0, 0.0, {"recordingStopped"}},
        {TimeInfoFlag::tempoValid | TimeInfoFlag::ppqPosValid, NAN, INFINITY, 0.0, 120.0, 0.0, {}},
    };
    // Hooks fire only on edges between consecutive blocks. In the third step, samplePos 96000 at
    // 48000 Hz is 2 seconds, which is 4 beats at the default 120. In the fourth step the tempo of
    // 300 is ignored because tempoValid is unset. In the last step, a NaN tempo and an infinite
    // position fall back to 120 and 0.
    for (const Step& step : steps) {
        host.hasTimeInfo = true;
        host.timeInfo = VstTimeInfo{};
        host.timeInfo.flags = step.flags;
        host.timeInfo.tempo = step.tempo;
        host.timeInfo.ppqPos = step.ppq;
        host.timeInfo.samplePos = step.samplePos;
        host.timeInfo.sampleRate = 48000.0;
        instance->calls.clear();
        instance->blocks.clear();
        e->processReplacing(e, buffers.inPointers.data(), buffers.outPointers.data(), 100);
        ASSERT_EQ(instance->blocks.size(), 1u);
        EXPECT_EQ(instance->blocks[0].tempo, step.expectedTempo);
        EXPECT_EQ(instance->blocks[0].position, step.expectedPosition);
        EXPECT_EQ(instance->tempo, static_cast<float>(step.expectedTempo));
        EXPECT_EQ(instance->calls, step.hooks);
    }
    // The time info was asked for with the audio filter.
    EXPECT_EQ(host.callsOf(HostOpcode::getTime).back().value, 0xff00);
}

// Under bypass, 150 frames run as slices of 64, 64 and 22 on the adapter's own buffers, and each
// slice's position advances by its start time. At 150 bpm, slice 1 starts 64/48000 s later, which
// is 3 + 0.00333 beats. The host's outputs receive the unchanged input.
TEST_F(GenericVSTSynthTest, BypassRunsTheInstanceInSlicesWhileTheHostHearsTheInput) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance));
    AEffect* e = hosted.effect;
    host.hasTimeInfo = true;
    host.timeInfo.flags = TimeInfoFlag::tempoValid | TimeInfoFlag::ppqPosValid;
    host.timeInfo.tempo = 150.0;
    host.timeInfo.ppqPos = 3.0;
    ASSERT_EQ(hosted.dispatch(EffectOpcode::setBypass, 0, 1), 1);

    StereoBuffers buffers(150);
    e->processReplacing(e, buffers.inPointers.data(), buffers.outPointers.data(), 150);
    ASSERT_EQ(instance->blocks.size(), 3u);
    const int32_t frames[] = {64, 64, 22};
    for (size_t s = 0; s < 3; ++s) {
        const AdapterInstance::Block& block = instance->blocks[s];
        EXPECT_EQ(block.frames, frames[s]);
        EXPECT_EQ(block.inputs, block.outputs); // in place, on the adapter's own buffers
        EXPECT_NE(block.inputs, buffers.inPointers.data());
        EXPECT_DOUBLE_EQ(block.position, 3.0 + 64.0 * static_cast<double>(s) / 48000.0 * 150.0 / 60.0);
    }
    EXPECT_EQ(buffers.out, buffers.in);

    // In place, as some hosts call it, the dry signal stays where it is.
    StereoBuffers inPlace(70);
    const std::vector<std::vector<float>> dry = inPlace.in;
    // The same pointers are passed for input and output.
    e->processReplacing(e, inPlace.inPointers.data(), inPlace.inPointers.data(), 70);
    EXPECT_EQ(inPlace.in, dry);

    // Bypass off: processed again.
    instance->blocks.clear();
    hosted.dispatch(EffectOpcode::setBypass, 0, 0);
    e->processReplacing(e, buffers.inPointers.data(), buffers.outPointers.data(), 150);
    ASSERT_EQ(instance->blocks.size(), 1u);
    EXPECT_EQ(buffers.out[0][149], AdapterInstance::kMarker);
}

// A suspended plug-in writes zeros over the -1 outputs and runs no block. processEvents still
// answers 1 but passes nothing to the instance.
TEST_F(GenericVSTSynthTest, ASuspendedPluginAnswersSilenceAndTakesNoEvents) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance));
    AEffect* e = hosted.effect;
    hosted.dispatch(EffectOpcode::mainsChanged, 0, 0);
    StereoBuffers buffers(64);
    e->processReplacing(e, buffers.inPointers.data(), buffers.outPointers.data(), 64);
    EXPECT_TRUE(instance->blocks.empty());
    for (const auto& channel : buffers.out)
        for (float sample : channel) ASSERT_EQ(sample, 0.0f);

    VstMidiEvent note{};
    note.type = VstEventType::midi;
    note.byteSize = sizeof note;
    note.midiData[0] = static_cast<char>(0x90);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    instance->calls.clear();
    EXPECT_EQ(hosted.dispatch(EffectOpcode::processEvents, 0, 0, &events), 1);
    EXPECT_TRUE(instance->calls.empty());
}

// numEvents counts three: a sysex, which is skipped; the note; and a null third pointer in the
// trailing slot. The note arrives as status 0x91 (145), data 60 and 100, then 0, then deltaFrames
// 17.
TEST_F(GenericVSTSynthTest, MidiGoesInAsMessagesAndOutAsHostEvents) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance, 2));
    VstMidiEvent note{};
    note.type = VstEventType::midi;
    note.byteSize = sizeof note;
    note.deltaFrames = 17;
    note.midiData[0] = static_cast<char>(0x91);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstEvent sysex{};
    sysex.type = VstEventType::sysEx;
    sysex.byteSize = sizeof sysex;
    struct {
        VstEvents head;
        VstEvent* more[1];
    } events{};
    events.head.numEvents = 3;
    events.head.events[0] = &sysex;
    events.head.events[1] = reinterpret_cast<VstEvent*>(&note);
    events.more[0] = nullptr;
    instance->calls.clear();
    EXPECT_EQ(hosted.dispatch(EffectOpcode::processEvents, 0, 0, &events), 1);
    EXPECT_EQ(instance->calls, (std::vector<std::string>{"receiveMidi 145 60 100 0 17"}));
    EXPECT_EQ(host.callsOf(HostOpcode::getTime).back().value, 0xffff);

    // Queued MIDI output is sent to the host during the next processReplacing, as one
    // processEvents carrying these four bytes, and the queue is emptied.
    instance->midiOut.push(0xB2, 7, 99, 0);
    StereoBuffers buffers(8);
    hosted.effect->processReplacing(hosted.effect, buffers.inPointers.data(), buffers.outPointers.data(), 8);
    const std::vector<FakeVstHost::Call> sent = host.callsOf(HostOpcode::processEvents);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].midi, (std::vector<uint8_t>{0xB2, 7, 99, 0}));
    EXPECT_TRUE(instance->midiOut.isEmpty());
}

// An instance whose tree holds one saved value.
class SavingInstance : public AdapterInstance {
public:
    // The holder keeps 0.25 under kind kNamedParameterKind and id 42. registerValue puts that
    // value in the saved state, so a restored chunk shows up as a changed value.
    explicit SavingInstance(const char* name = "Saver") : AdapterInstance(name) {
        holder.holdValue(kNamedParameterKind, 42, 0.25f);
        addParameterChild(&holder, true);
        registerValue(kNamedParameterKind, 42);
    }
    // The holder is detached before it is destroyed as a member.
    ~SavingInstance() override { removeParameterChild(&holder); }
    ParameterHolder holder;
};

TEST_F(GenericVSTSynthTest, ChunksRoundTripAndARefusedChunkIsReportedAndChangesNothing) {
    auto* source = new SavingInstance();
    source->holder.holdValue(kNamedParameterKind, 42, 0.875f);
    HostedSynth from(makeSynth(source));
    void* first = nullptr;
    const intptr_t size = from.dispatch(EffectOpcode::getChunk, 0, 0, &first);
    ASSERT_GT(size, 0);
    void* second = nullptr;
    // Hosts ask again and again (bank or program): each answer is a fresh, complete chunk.
    ASSERT_EQ(from.dispatch(EffectOpcode::getChunk, 1, 0, &second), size);
    // The chunk is copied at once, so later cases work from their own bytes.
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(second), static_cast<uint8_t*>(second) + size);

    auto* target = new SavingInstance();
    HostedSynth to(makeSynth(target));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        intptr_t answer;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(chunk.begin(), chunk.end() - 3), 0},
        {"garbage", std::vector<uint8_t>(chunk.size(), 0x5A), 0},
        {"header only", std::vector<uint8_t>(chunk.begin(), chunk.begin() + 16), 0},
        {"empty", {}, 0},
        {"whole", chunk, 1},
    };
    // Every case, refused or not, leaves exactly one "stateApplied" call on the target.
    for (Case& c : cases) {
        target->calls.clear();
        EXPECT_EQ(
            to.dispatch(EffectOpcode::setChunk, 0, static_cast<intptr_t>(c.bytes.size()), c.bytes.data()),
            c.answer)
            << c.what;
        EXPECT_EQ(target->holder.value(kNamedParameterKind, 42), c.answer == 1 ? 0.875f : 0.25f) << c.what;
        // Applied while processing goes on: neither suspended nor resumed around it.
        EXPECT_EQ(target->calls, (std::vector<std::string>{"stateApplied"})) << c.what;
    }

    // Another plug-in's chunk is not ours.
    HostedSynth stranger(makeSynth(new SavingInstance("Someone else")));
    // The stranger's instance is named differently, and that alone makes it refuse this chunk. The
    // const_cast is there only because dispatch takes a writable pointer.
    EXPECT_EQ(stranger.dispatch(EffectOpcode::setChunk, 0, static_cast<intptr_t>(chunk.size()),
                                const_cast<uint8_t*>(chunk.data())),
              0);

    // A host that switched processing off before restoring finds it still off.
    to.dispatch(EffectOpcode::mainsChanged, 0, 0);
    target->calls.clear();
    std::vector<uint8_t> copy = chunk;
    EXPECT_EQ(to.dispatch(EffectOpcode::setChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()), 1);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"stateApplied"}));
    // Applying the state does not resume processing, so suspended stays true.
    EXPECT_TRUE(to.synth->suspended);
}

TEST_F(GenericVSTSynthTest, EveryInstanceGivesAChunkToAHostThatAsksProperly) {
    HostedSynth hosted(makeSynth(new AdapterInstance()));
    // Even an instance without saved values has its name in the state; a chunk is always given.
    void* data = nullptr;
    EXPECT_GT(hosted.dispatch(EffectOpcode::getChunk, 0, 0, &data), 0);
    EXPECT_NE(data, nullptr);
    // Without a place to store the pointer, getChunk answers 0.
    EXPECT_EQ(hosted.dispatch(EffectOpcode::getChunk, 0, 0, nullptr), 0);
}

} // namespace
