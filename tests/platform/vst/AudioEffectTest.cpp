/*
 * Drives a plug-in through its C-style AEffect record the way a host would, using FakeHost,
 * Instance and TestPlugin from the shared test support. Instance builds a TestPlugin from a
 * TestConfig and exposes the record as effect and the plug-in's counters as observed. dispatch
 * sends one opcode with its index, value, pointer and float arguments. Every test creates a
 * FakeHost before any Instance.
 */
#include "tests/platform/vst/VstTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace TESK {
namespace {

using namespace vsttest;

TEST(AudioEffect, RecordIsFilledForTheHost) {
    struct Case {
        bool synth;
        bool withEditor;
        std::int32_t expectedFlags;
    } cases[] = {
        {false, true, EffectFlag::canReplacing | EffectFlag::programChunks | EffectFlag::hasEditor},
        {true, true,
         EffectFlag::canReplacing | EffectFlag::programChunks | EffectFlag::hasEditor | EffectFlag::isSynth},
        {false, false, EffectFlag::canReplacing | EffectFlag::programChunks},
    };
    // In every case canReplacing and programChunks are set; hasEditor follows withEditor, and
    // isSynth follows synth.
    for (const auto& c : cases) {
        FakeHost host;
        TestConfig config;
        config.synth = c.synth;
        config.withEditor = c.withEditor;
        Instance instance(config);
        AEffect* e = instance.effect;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->magic, 0x56737450);
        EXPECT_NE(e->dispatcher, nullptr);
        EXPECT_NE(e->process, nullptr);
        EXPECT_NE(e->setParameter, nullptr);
        EXPECT_NE(e->getParameter, nullptr);
        EXPECT_NE(e->processReplacing, nullptr);
        EXPECT_EQ(e->numPrograms, TestPlugin::kPrograms);
        EXPECT_EQ(e->numParams, TestPlugin::kParams);
        EXPECT_EQ(e->numInputs, 2);
        EXPECT_EQ(e->numOutputs, 2);
        EXPECT_EQ(e->flags, c.expectedFlags) << "synth " << c.synth << " editor " << c.withEditor;
        EXPECT_EQ(e->initialDelay, 0);
        EXPECT_EQ(e->uniqueID, TestPlugin::kUniqueId);
        EXPECT_EQ(e->version, 1);
        // The object field must point at the AudioEffect base of the plug-in, which is why the
        // plug-in is cast before comparing.
        EXPECT_EQ(e->object, static_cast<AudioEffect*>(&instance.plugin()));
        EXPECT_EQ(dispatch(e, EffectOpcode::getPlugCategory),
                  c.synth ? PlugCategory::synth : PlugCategory::unknown);
        EXPECT_EQ(dispatch(e, EffectOpcode::getVstVersion), 2400);
        EXPECT_EQ(dispatch(e, EffectOpcode::getVendorVersion), 1234);
    }
}

// A host's whole session: set-up before and after open, repeated mains-on, audio, parameters, close.
TEST(AudioEffect, HostSessionThroughTheRecord) {
    FakeHost host;
    Instance instance;
    AEffect* e = instance.effect;
    TestPlugin& plugin = instance.plugin();

    // One rate is set before open and another after it; the later 96000 must win, and open must be
    // seen exactly once.
    dispatch(e, EffectOpcode::setSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(e, EffectOpcode::open);
    dispatch(e, EffectOpcode::setSampleRate, 0, 0, nullptr, 96000.0f);
    dispatch(e, EffectOpcode::setBlockSize, 0, 256);
    EXPECT_EQ(instance.observed.opens, 1);
    EXPECT_EQ(plugin.getSampleRate(), 96000.0f);
    EXPECT_EQ(plugin.getBlockSize(), 256);

    // Absurd set-up values never reach the plug-in.
    const float badRates[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), 1.0e9f};
    // Zero, negative, NaN, infinite and huge rates are all dropped, as are zero, negative and 2^40
    // block sizes, so 96000 and 256 remain.
    for (float rate : badRates) dispatch(e, EffectOpcode::setSampleRate, 0, 0, nullptr, rate);
    const std::intptr_t badSizes[] = {0, -64, std::intptr_t(1) << 40};
    for (std::intptr_t size : badSizes) dispatch(e, EffectOpcode::setBlockSize, 0, size);
    EXPECT_EQ(plugin.getSampleRate(), 96000.0f);
    EXPECT_EQ(plugin.getBlockSize(), 256);

    // A repeated resume is passed on each time rather than collapsed into one.
    dispatch(e, EffectOpcode::mainsChanged, 0, 1);
    dispatch(e, EffectOpcode::mainsChanged, 0, 1);
    EXPECT_EQ(instance.observed.resumes, 2);

    e->setParameter(e, 0, 0.25f); // gain 0.5
    // getParameter returns the stored normalised 0.25, not the gain it maps to.
    EXPECT_EQ(e->getParameter(e, 0), 0.25f);
    std::vector<float> left = {1.0f, -0.5f, 0.25f}, right = {2.0f, 4.0f, -8.0f};
    std::vector<float> outLeft(3, 99.0f), outRight(3, 99.0f);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    // Each output sample is its input times 0.5, so left 1.0 becomes 0.5 and right -8.0 becomes
    // -4.0; the 99.0 fill shows that every sample was written.
    e->processReplacing(e, inputs, outputs, 3);
    EXPECT_EQ(outLeft, (std::vector<float>{0.5f, -0.25f, 0.125f}));
    EXPECT_EQ(outRight, (std::vector<float>{1.0f, 2.0f, -4.0f}));

    // The old accumulating entry adds nothing; the double entry writes silence.
    e->process(e, inputs, outputs, 3);
    EXPECT_EQ(outLeft, (std::vector<float>{0.5f, -0.25f, 0.125f}));
    std::vector<double> doubleOut(3, 7.0);
    double* doubleOutputs[] = {doubleOut.data(), doubleOut.data()};
    // Both double outputs share one buffer and the inputs are null; the 7.0 fill turning to zeros
    // shows silence was written.
    e->processDoubleReplacing(e, nullptr, doubleOutputs, 3);
    EXPECT_EQ(doubleOut, (std::vector<double>{0.0, 0.0, 0.0}));

    dispatch(e, EffectOpcode::mainsChanged, 0, 0);
    EXPECT_EQ(instance.observed.suspends, 1);

    // close answers 1, and the observed flags show that both the effect and its editor were
    // destroyed.
    EXPECT_EQ(dispatch(e, EffectOpcode::close), 1);
    EXPECT_EQ(instance.observed.closes, 1);
    EXPECT_TRUE(instance.observed.effectDeleted);
    EXPECT_TRUE(instance.observed.editorDeleted);
}

TEST(AudioEffect, ChunksRoundTripBetweenInstances) {
    FakeHost host;
    Instance first, second;
    first.effect->setParameter(first.effect, 0, 0.75f);
    first.effect->setParameter(first.effect, 1, 0.125f);

    // Value 0 asks for a bank chunk and 1 for a preset chunk; both must carry the two parameters.
    for (std::intptr_t isPreset : {0, 1}) {
        void* data = nullptr;
        // getChunk stores a pointer to the data through its pointer argument and returns the size,
        // which is 8 here; the bytes are then copied into saved.
        const std::intptr_t size = dispatch(first.effect, EffectOpcode::getChunk, int(isPreset), 0, &data);
        ASSERT_EQ(size, 8);
        ASSERT_NE(data, nullptr);
        const std::vector<std::uint8_t> saved(static_cast<std::uint8_t*>(data),
                                              static_cast<std::uint8_t*>(data) + size);

        // Zeroing the second instance first means the 0.75 and 0.125 read afterwards can only come
        // from the chunk.
        second.effect->setParameter(second.effect, 0, 0.0f);
        second.effect->setParameter(second.effect, 1, 0.0f);
        EXPECT_EQ(dispatch(second.effect, EffectOpcode::setChunk, int(isPreset), size,
                           const_cast<std::uint8_t*>(saved.data())),
                  1);
        EXPECT_EQ(second.effect->getParameter(second.effect, 0), 0.75f);
        EXPECT_EQ(second.effect->getParameter(second.effect, 1), 0.125f);
    }

    // Data the plug-in refuses, and calls no plug-in can answer, report failure.
    std::uint8_t shortData[3] = {};
    // A 3-byte chunk, a null pointer and a negative size are refused, and getChunk with nowhere to
    // store the pointer answers 0. Parameter 0 still reads 0.75 afterwards, so none of these calls
    // changed state.
    EXPECT_EQ(dispatch(second.effect, EffectOpcode::setChunk, 0, 3, shortData), 0);
    EXPECT_EQ(dispatch(second.effect, EffectOpcode::setChunk, 0, 8, nullptr), 0);
    EXPECT_EQ(dispatch(second.effect, EffectOpcode::setChunk, 0, -8, shortData), 0);
    EXPECT_EQ(dispatch(second.effect, EffectOpcode::getChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(second.effect->getParameter(second.effect, 0), 0.75f);
}

TEST(AudioEffect, CanDoAnswersThePluginsQuestions) {
    struct Case {
        bool synth;
        const char* question;
        std::intptr_t answer;
    } cases[] = {
        {false, "receiveVstEvents", 1},
        {false, "receiveVstTimeInfo", 1},
        {false, "receiveVstMidiEvent", -1},
        {true, "receiveVstMidiEvent", 1},
        {false, "bypass", -1},
        {true, "", -1},
    };
    // Each case builds its own instance so the synth flag can differ: receiveVstMidiEvent gets 1
    // only from a synth, and the unknown and empty questions get -1.
    for (const auto& c : cases) {
        FakeHost host;
        TestConfig config;
        config.synth = c.synth;
        Instance instance(config);
        EXPECT_EQ(dispatch(instance.effect, EffectOpcode::canDo, 0, 0, const_cast<char*>(c.question)),
                  c.answer)
            << c.question << " synth " << c.synth;
    }
    FakeHost host;
    Instance instance;
    // A null question answers 0, unlike the -1 for an empty string.
    EXPECT_EQ(dispatch(instance.effect, EffectOpcode::canDo, 0, 0, nullptr), 0);
}

// Every text the host receives fits the host's buffer with its terminator, and nothing past it is touched.
TEST(AudioEffect, TextsAreCutToTheHostBuffers) {
    // At 300 bytes, the long text exceeds every buffer used below.
    const std::string longText(300, 'n');
    // 30 ASCII characters then a two-byte character straddling the 32-byte cut.
    const std::string straddling = std::string(30, 'a') + "\xC3\xA9" + "zz";
    // In the straddling case the cut falls inside the two-byte character, and the expected 30 'a's
    // show that the whole character is dropped rather than half of it.
    struct Case {
        std::int32_t opcode;
        std::size_t capacity;
        std::string TestConfig::*field; // text to make long, or null for the program names
        std::string text;
        std::string expected;
    } cases[] = {
        {EffectOpcode::getEffectName, 32, &TestConfig::effectName, longText, std::string(31, 'n')},
        {EffectOpcode::getEffectName, 32, &TestConfig::effectName, straddling, std::string(30, 'a')},
        {EffectOpcode::getEffectName, 32, &TestConfig::effectName, "Short", "Short"},
        {EffectOpcode::getVendorString, 64, &TestConfig::vendor, longText, std::string(63, 'n')},
        {EffectOpcode::getProductString, 64, &TestConfig::product, longText, std::string(63, 'n')},
        {EffectOpcode::getParamName, 8, &TestConfig::paramName, "Frequency", "Frequen"},
        {EffectOpcode::getParamLabel, 8, &TestConfig::paramLabel, longText, std::string(7, 'n')},
        {EffectOpcode::getParamDisplay, 8, nullptr, "", "0.50000"},
        {EffectOpcode::getProgramName, 24, nullptr, "", "First"},
    };
    // Each opcode writes into a 400-byte buffer filled with 0x7F, and the text must end with its
    // terminator inside the capacity. For example, a capacity of 32 leaves 31 characters, and
    // every byte from index 32 on must still be 0x7F.
    for (const auto& c : cases) {
        FakeHost host;
        TestConfig config;
        // A null member leaves the configuration as it is; parameter display and program name come
        // from the plug-in itself.
        if (c.field) config.*(c.field) = c.text;
        Instance instance(config);
        std::vector<char> buffer(400, '\x7F');
        dispatch(instance.effect, c.opcode, 0, 0, buffer.data());
        EXPECT_EQ(std::string(buffer.data()), c.expected) << "opcode " << c.opcode;
        for (std::size_t i = c.capacity; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '\x7F') << "opcode " << c.opcode << " wrote byte " << i;
    }

    // A long program name set by the host comes back cut to the 24-byte buffer.
    FakeHost host;
    Instance instance;
    std::string name(40, 'p');
    // After setProgramName is given 40 characters, getProgramNameIndexed writes 23 characters and
    // a terminator and leaves byte 24 untouched.
    dispatch(instance.effect, EffectOpcode::setProgramName, 0, 0, name.data());
    std::vector<char> buffer(64, '\x7F');
    EXPECT_EQ(dispatch(instance.effect, EffectOpcode::getProgramNameIndexed, 0, 0, buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.data()), std::string(23, 'p'));
    EXPECT_EQ(buffer[24], '\x7F');
    // Index 5 is past the programs and answers 0, and a null buffer for the effect name also
    // answers 0.
    EXPECT_EQ(dispatch(instance.effect, EffectOpcode::getProgramNameIndexed, 5, 0, buffer.data()), 0);
    EXPECT_EQ(dispatch(instance.effect, EffectOpcode::getEffectName, 0, 0, nullptr), 0);
}

TEST(AudioEffect, PinPropertiesAreTerminatedCopies) {
    FakeHost host;
    TestConfig config;
    config.pinLabel = std::string(100, 'L');
    Instance instance(config);

    VstPinProperties pin;
    // Filling the record with 0x7F makes any unterminated field, or any field left untouched,
    // visible.
    std::memset(&pin, 0x7F, sizeof(pin));
    // The 100-character label is cut per field, to 63 characters in label and 7 in shortLabel,
    // each terminated; the flags mark the pin as active and stereo.
    EXPECT_EQ(dispatch(instance.effect, EffectOpcode::getInputProperties, 1, 0, &pin), 1);
    EXPECT_EQ(std::string(pin.label), std::string(63, 'L'));
    EXPECT_EQ(std::string(pin.shortLabel), std::string(7, 'L'));
    EXPECT_EQ(pin.flags, PinFlag::isActive | PinFlag::isStereo);

    // A pin the plug-in does not describe leaves the host's record alone.
    std::memset(&pin, 0x7F, sizeof(pin));
    // Input 2 is past the two inputs, and output 0 is not described by the plug-in; both calls
    // answer 0 and leave the label's 0x7F in place.
    EXPECT_EQ(dispatch(instance.effect, EffectOpcode::getInputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(dispatch(instance.effect, EffectOpcode::getOutputProperties, 0, 0, &pin), 0);
    EXPECT_EQ(pin.label[0], '\x7F');
}

TEST(AudioEffect, ProgramsAndEvents) {
    FakeHost host;
    Instance instance;
    AEffect* e = instance.effect;
    dispatch(e, EffectOpcode::setProgram, 0, 1);
    EXPECT_EQ(dispatch(e, EffectOpcode::getProgram), 1);
    dispatch(e, EffectOpcode::setProgram, 0, 2); // past the last program: ignored
    // setProgram takes the index in its value argument; -1 is refused just like 2, so program 1
    // stays current.
    dispatch(e, EffectOpcode::setProgram, 0, -1);
    EXPECT_EQ(dispatch(e, EffectOpcode::getProgram), 1);
    char name[24];
    // The current program is 1, which this configuration names Second.
    dispatch(e, EffectOpcode::getProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Second");

    // A note-on for key 60 at velocity 100, wrapped in a one-event list whose second pointer slot
    // is null.
    VstMidiEvent note{VstEventType::midi, sizeof(VstMidiEvent), 0, 0, 0, 0, {'\x90', 60, 100, 0}, 0, 0, 0, 0};
    VstEvents events{1, 0, {reinterpret_cast<VstEvent*>(&note), nullptr}};
    EXPECT_EQ(dispatch(e, EffectOpcode::processEvents, 0, 0, &events), 1);
    // A null event list answers 0 and is not counted, so eventsSeen stays 1.
    EXPECT_EQ(dispatch(e, EffectOpcode::processEvents, 0, 0, nullptr), 0);
    EXPECT_EQ(instance.observed.eventsSeen, 1);
}

// Requests the layer does not route answer 0 (or the value meaning "not supported") and change nothing.
TEST(AudioEffect, UnroutedRequestsAnswerSafely) {
    FakeHost host;
    Instance instance;
    AEffect* e = instance.effect;
    dispatch(e, EffectOpcode::setSampleRate, 0, 0, nullptr, 48000.0f);
    // After 48000 has been set, each call also carries 512, a scratch buffer and 22050. A call
    // routed by mistake would take these as a block size or sample rate, which the checks below
    // would catch.
    char scratch[512] = {};
    // The list ends with the raw numbers 80, 1000 and -1, which must also answer 0.
    const std::int32_t zeroAnswers[] = {EffectOpcode::getVu,
                                        EffectOpcode::editDraw,
                                        EffectOpcode::editMouse,
                                        EffectOpcode::editKey,
                                        EffectOpcode::editTop,
                                        EffectOpcode::editSleep,
                                        EffectOpcode::identify,
                                        EffectOpcode::string2Parameter,
                                        EffectOpcode::getNumProgramCategories,
                                        EffectOpcode::copyProgram,
                                        EffectOpcode::connectInput,
                                        EffectOpcode::connectOutput,
                                        EffectOpcode::getCurrentPosition,
                                        EffectOpcode::getDestinationBuffer,
                                        EffectOpcode::offlineNotify,
                                        EffectOpcode::offlinePrepare,
                                        EffectOpcode::offlineRun,
                                        EffectOpcode::processVarIo,
                                        EffectOpcode::setSpeakerArrangement,
                                        EffectOpcode::setBlockSizeAndSampleRate,
                                        EffectOpcode::getErrorText,
                                        EffectOpcode::vendorSpecific,
                                        EffectOpcode::getTailSize,
                                        EffectOpcode::idle,
                                        EffectOpcode::getIcon,
                                        EffectOpcode::setViewPosition,
                                        EffectOpcode::getParameterProperties,
                                        EffectOpcode::keysRequired,
                                        EffectOpcode::editKeyDown,
                                        EffectOpcode::editKeyUp,
                                        EffectOpcode::setEditKnobMode,
                                        EffectOpcode::getMidiProgramName,
                                        EffectOpcode::getMidiProgramCategory,
                                        EffectOpcode::hasMidiProgramsChanged,
                                        EffectOpcode::getMidiKeyName,
                                        EffectOpcode::beginSetProgram,
                                        EffectOpcode::endSetProgram,
                                        EffectOpcode::getSpeakerArrangement,
                                        EffectOpcode::shellGetNextPlugin,
                                        EffectOpcode::startProcess,
                                        EffectOpcode::stopProcess,
                                        EffectOpcode::setPanLaw,
                                        EffectOpcode::beginLoadBank,
                                        EffectOpcode::beginLoadProgram,
                                        EffectOpcode::setProcessPrecision,
                                        EffectOpcode::getNumMidiInputChannels,
                                        EffectOpcode::getNumMidiOutputChannels,
                                        80,
                                        1000,
                                        -1};
    for (std::int32_t opcode : zeroAnswers)
        EXPECT_EQ(dispatch(e, opcode, 0, 512, scratch, 22050.0f), 0) << "opcode " << opcode;
    // The block size is never set in this test, so it keeps 1024; the sample rate stays 48000,
    // showing that none of the stray arguments reached the plug-in.
    EXPECT_EQ(instance.plugin().getSampleRate(), 48000.0f);
    EXPECT_EQ(instance.plugin().getBlockSize(), 1024);
    // The routed defaults: no current MIDI program gives -1, setTotalSampleToProcess echoes its
    // value, setBypass declines with 0, and canBeAutomated answers 1 for parameter 1.
    EXPECT_EQ(dispatch(e, EffectOpcode::getCurrentMidiProgram), -1);
    EXPECT_EQ(dispatch(e, EffectOpcode::setTotalSampleToProcess, 0, 4096), 4096);
    EXPECT_EQ(dispatch(e, EffectOpcode::setBypass, 0, 1), 0);
    EXPECT_EQ(dispatch(e, EffectOpcode::canBeAutomated, 1), 1);
}

} // namespace
} // namespace TESK
