/*
 * Test scaffolding for the VST layer: a FakeHost that answers and records host callbacks, a
 * TestEditor and a two-parameter TestPlugin that report their life into a test-owned Observed
 * record, and helpers that build a plug-in through startEffectInstance and drive it through its
 * dispatcher. The callback finds its host through the static FakeHost::current, and makeTestPlugin
 * reads the global nextConfig, because neither entry point carries a user pointer; a test
 * therefore sets nextConfig and creates its FakeHost before making a plug-in. Instance bundles
 * these steps and closes the plug-in in its destructor unless the test already did.
 */
#pragma once

#include "platform/vst/AEffEditor.h"
#include "platform/vst/AudioEffectX.h"
#include "platform/vst/HostText.h"
#include "platform/vst/PluginEntry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace TESK::vsttest {

// One call a plug-in made to the host.
struct HostCall {
    std::int32_t opcode;
    std::int32_t index;
    std::intptr_t value;
    void* ptr;
    float opt;
};

// The host side: answers like a real host and records every call. One at a time per process, reached
// through `current` because the callback carries no user pointer.
struct FakeHost {
    // Every callback in arrival order, including those made while the entry builds the plug-in.
    std::vector<HostCall> calls;
    VstTimeInfo timeInfo{};
    // When false, getTime answers 0 and the plug-in sees no time info.
    bool hasTimeInfo = true;
    // Answer to the version query; a test sets 0 to make the entry refuse the host.
    std::intptr_t versionAnswer = kVstInterfaceVersion;
    std::intptr_t sampleRateAnswer = 48000;

    // The live host, set by the constructor and cleared by the destructor; a second FakeHost alive
    // at once would take over, and destroying either leaves none registered.
    static inline FakeHost* current = nullptr;

    FakeHost() { current = this; }
    ~FakeHost() { current = nullptr; }

    static std::intptr_t callback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                  void* ptr, float opt) {
        FakeHost* host = current;
        // With no live host the call is neither recorded nor answered with anything but 0.
        if (!host) return 0;
        host->calls.push_back({opcode, index, value, ptr, opt});
        switch (opcode) {
            case HostOpcode::version:
                return host->versionAnswer;
            case HostOpcode::getTime:
                // Returned by address, so later edits to timeInfo are seen through the pointer the
                // plug-in already holds.
                return host->hasTimeInfo ? reinterpret_cast<std::intptr_t>(&host->timeInfo) : 0;
            case HostOpcode::getSampleRate:
                return host->sampleRateAnswer;
            case HostOpcode::automate:
            case HostOpcode::beginEdit:
            case HostOpcode::endEdit:
            case HostOpcode::ioChanged:
            case HostOpcode::updateDisplay:
            case HostOpcode::processEvents:
                // These notices answer 1; any opcode not listed answers 0.
                return 1;
            default:
                return 0;
        }
    }

    // Copies, in recorded order, every call with that opcode; empty when there is none.
    std::vector<HostCall> callsOf(std::int32_t opcode) const {
        std::vector<HostCall> found;
        for (const auto& call : calls)
            if (call.opcode == opcode) found.push_back(call);
        return found;
    }
};

// What the test observes of a plug-in's life, owned by the test so it outlives the plug-in.
struct Observed {
    // Set by the destructors; Instance reads effectDeleted to avoid closing a plug-in twice.
    bool effectDeleted = false;
    bool editorDeleted = false;
    // Counters each incremented by the matching override.
    int opens = 0, closes = 0, suspends = 0, resumes = 0;
    int editorOpens = 0, editorCloses = 0, editorIdles = 0;
    void* editorParent = nullptr;
    int eventsSeen = 0;
};

// How the next plug-in is made.
struct TestConfig {
    bool synth = false;
    bool withEditor = true;
    bool throwing = false; // every overridden call throws
    std::string effectName = "Test Gain";
    std::string vendor = "Test Vendor";
    std::string product = "Test Product";
    std::string paramName = "Gain";
    std::string paramLabel = "x";
    std::string pinLabel = "In";
    // Must point to a live Observed before the plug-in is built: the plug-in and its editor write
    // into it without a null check.
    Observed* observed = nullptr;
};

class TestEditor : public AEffEditor {
public:
    // observed must stay valid for the editor's whole life; the destructor, open, close and idle
    // all write into it.
    TestEditor(AudioEffect* effect, Observed* observed) : AEffEditor(effect), observed(observed) {}
    ~TestEditor() override { observed->editorDeleted = true; }

    // Hands out the address of its own rect, valid only while the editor lives.
    bool getRect(ERect** out) override {
        *out = &rect;
        return true;
    }
    bool open(void* parent) override {
        // Base open runs first so getSystemWindow reports the parent, as the dispatcher test
        // checks.
        AEffEditor::open(parent);
        ++observed->editorOpens;
        observed->editorParent = parent;
        return true;
    }
    void close() override {
        AEffEditor::close();
        ++observed->editorCloses;
    }
    void idle() override { ++observed->editorIdles; }

    // In top, left, bottom, right order: a 740-by-400 area at the origin.
    ERect rect{0, 0, 400, 740};

private:
    Observed* observed;
};

// A two-parameter stereo gain: out = in * 2 * gain. Parameter 1 is kept but unused. State chunk: the two
// parameter values as floats.
class TestPlugin : public AudioEffectX {
public:
    static constexpr std::int32_t kParams = 2;
    static constexpr std::int32_t kPrograms = 2;
    static constexpr std::int32_t kUniqueId = fourCharacters('T', 's', 'G', 'n');

    // Declares two inputs and two outputs, replacing processing and chunk-based programs; the
    // editor is made only when config.withEditor, and setEditor deletes any editor it replaces.
    TestPlugin(AudioMasterCallback audioMaster, const TestConfig& config)
        : AudioEffectX(audioMaster, kPrograms, kParams), config(config) {
        setUniqueID(kUniqueId);
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        isSynth(config.synth);
        if (config.withEditor) setEditor(new TestEditor(this, config.observed));
    }
    // Marks deletion in the test-owned record, which outlives the plug-in.
    ~TestPlugin() override { config.observed->effectDeleted = true; }

    void open() override {
        // open throws before counting and close after, so a throwing close is still counted.
        mayThrow();
        ++config.observed->opens;
    }
    void close() override {
        ++config.observed->closes;
        mayThrow();
    }
    void suspend() override { ++config.observed->suspends; }
    void resume() override {
        ++config.observed->resumes;
        // Counting comes first; the base resume then runs, which the MIDI test expects to ask the
        // host for MIDI only for a synth.
        AudioEffectX::resume();
    }

    void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
        mayThrow();
        // The default values[0] of 0.5 gives gain 1, so output equals input; 0.25 would give 0.5.
        const float gain = 2.0f * values[0];
        // Exactly two channels are written, so both buffer arrays need two channels of at least
        // frames samples.
        for (int c = 0; c < 2; ++c)
            for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * gain;
    }

    void setParameter(std::int32_t index, float value) override {
        mayThrow();
        // Out-of-range indices are ignored, so the automation test's 2, 3 and -1 never write past
        // values.
        if (index >= 0 && index < kParams) values[index] = value;
    }
    float getParameter(std::int32_t index) override {
        mayThrow();
        // An unknown index reads 0.
        return index >= 0 && index < kParams ? values[index] : 0.0f;
    }
    void getParameterName(std::int32_t, char* text) override {
        copyHostText(text, kHostTextScratchSize, config.paramName.c_str());
    }
    void getParameterLabel(std::int32_t, char* text) override {
        copyHostText(text, kHostTextScratchSize, config.paramLabel.c_str());
    }
    void getParameterDisplay(std::int32_t index, char* text) override {
        // Deliberately long: the host buffer holds 8 bytes.
        std::snprintf(text, kHostTextScratchSize, "%.6f units", static_cast<double>(getParameter(index)));
    }

    // curProgram is taken as a valid index into the two programNames.
    void setProgramName(const char* name) override { programNames[curProgram] = name; }
    void getProgramName(char* name) override {
        copyHostText(name, kHostTextScratchSize, programNames[curProgram].c_str());
    }
    bool getProgramNameIndexed(std::int32_t, std::int32_t index, char* text) override {
        // Only programs 0 and 1 exist; any other index answers false and writes nothing.
        if (index < 0 || index >= kPrograms) return false;
        copyHostText(text, kHostTextScratchSize, programNames[index].c_str());
        return true;
    }

    std::int32_t getChunk(void** data, bool) override {
        // Copies the raw bytes of both floats into the member chunk, so the returned pointer stays
        // valid until the next getChunk or destruction; the size is sizeof(values).
        chunk.assign(reinterpret_cast<const std::uint8_t*>(values),
                     reinterpret_cast<const std::uint8_t*>(values) + sizeof(values));
        *data = chunk.data();
        return static_cast<std::int32_t>(chunk.size());
    }
    std::int32_t setChunk(void* data, std::int32_t byteSize, bool) override {
        // Only a buffer of exactly sizeof(values) bytes is accepted; any other size answers 0 and
        // leaves the values as they were.
        if (byteSize != static_cast<std::int32_t>(sizeof(values))) return 0;
        std::memcpy(values, data, sizeof(values));
        return 1;
    }

    std::int32_t processEvents(VstEvents* events) override {
        // Counts the events in the list; the list must be non-null.
        config.observed->eventsSeen += events->numEvents;
        return 1;
    }
    std::int32_t canDo(const char* text) override {
        mayThrow();
        const std::string question = text;
        // Both plug-in kinds accept events and time info; only a synth also accepts MIDI events,
        // and any other question answers -1.
        if (question == "receiveVstEvents" || question == "receiveVstTimeInfo") return 1;
        if (config.synth && question == "receiveVstMidiEvent") return 1;
        return -1;
    }
    bool getEffectName(char* name) override {
        copyHostText(name, kHostTextScratchSize, config.effectName.c_str());
        return true;
    }
    bool getVendorString(char* text) override {
        copyHostText(text, kHostTextScratchSize, config.vendor.c_str());
        return true;
    }
    bool getProductString(char* text) override {
        copyHostText(text, kHostTextScratchSize, config.product.c_str());
        return true;
    }
    std::int32_t getVendorVersion() override { return 1234; }
    bool getInputProperties(std::int32_t index, VstPinProperties* pin) override {
        // Pins 0 and 1 only, matching the two inputs.
        if (index < 0 || index >= 2) return false;
        copyHostText(pin->label, sizeof(pin->label), config.pinLabel.c_str());
        copyHostText(pin->shortLabel, sizeof(pin->shortLabel), config.pinLabel.c_str());
        pin->flags = PinFlag::isActive | PinFlag::isStereo;
        return true;
    }

    // Public so tests can read and set parameter state directly; parameter 0 starts at 0.5, which
    // is unity gain.
    float values[kParams] = {0.5f, 0.0f};

private:
    void mayThrow() const {
        if (config.throwing) throw std::runtime_error("plug-in failure");
    }

    // Held by value; only the observed pointer refers to test-owned state.
    TestConfig config;
    std::string programNames[kPrograms] = {"First", "Second"};
    // Storage behind the pointer the last getChunk handed out.
    std::vector<std::uint8_t> chunk;
};

// Makes plug-ins the way a module entry does, with the configuration the test set.
inline TestConfig nextConfig;
// Reads nextConfig when called, so it must be set before the entry invokes this.
inline AudioEffect* makeTestPlugin(AudioMasterCallback audioMaster) {
    return new TestPlugin(audioMaster, nextConfig);
}

inline TestPlugin* pluginBehind(AEffect* effect) {
    // Casts through AudioEffect*, the type makeTestPlugin returns, then down to TestPlugin; valid
    // only for effects built by makeTestPlugin.
    return static_cast<TestPlugin*>(static_cast<AudioEffect*>(effect->object));
}

inline std::intptr_t dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index = 0,
                              std::intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
    // Arguments not given default to zero or null.
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// One plug-in made through the module entry, closed through the dispatcher unless the test closed it.
struct Instance {
    // Declared before effect and owned here, so the plug-in can report into it up to and including
    // its deletion.
    Observed observed;
    AEffect* effect = nullptr;

    explicit Instance(TestConfig config = {}) {
        // Points the plug-in at this instance's record whatever the caller set.
        config.observed = &observed;
        nextConfig = config;
        // effect is null if the entry refused, and plugin() must not be used then.
        effect = startEffectInstance(&FakeHost::callback, makeTestPlugin);
    }
    ~Instance() {
        // Skipped when the plug-in was already deleted, which avoids closing it twice.
        if (effect && !observed.effectDeleted) dispatch(effect, EffectOpcode::close);
    }
    // Not copyable: two copies would both try to close the same plug-in.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    TestPlugin& plugin() const { return *pluginBehind(effect); }
};

} // namespace TESK::vsttest
