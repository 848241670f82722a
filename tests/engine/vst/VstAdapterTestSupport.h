#pragma once

#include "engine/instance/PluginInterface.h"
#include "engine/vst/GenericVSTSynth.h"
#include "tests/engine/instance/InstanceTestSupport.h"
#include "tests/engine/vst/FakeVstHost.h"

#include <cstring>
#include <string>
#include <vector>

namespace TESK {

// An instance for adapter tests: it records its hooks (RecordingInstance) and every processing call with
// its raw arguments, and writes a marker into the outputs it is given, so a test can tell processed samples
// from the dry signal.
class AdapterInstance : public RecordingInstance {
public:
    static constexpr float kMarker = 0.125f;

    struct Block {
        int32_t inputCount, outputCount, frames;
        double tempo, position;
        bool replacing;
        float** inputs;
        float** outputs;
    };

    explicit AdapterInstance(const char* name = "Adapter test", const Rect& rect = Rect(0, 0, 740, 400))
        : RecordingInstance(name, rect) {}
    ~AdapterInstance() override {
        if (destroyed != nullptr) *destroyed = true;
    }

    void processAudio(float** inputs, int32_t inputCount, float** outputs, int32_t outputCount,
                      int32_t frames, double tempoNow, double position, bool replacing) override {
        blocks.push_back(
            Block{inputCount, outputCount, frames, tempoNow, position, replacing, inputs, outputs});
        for (int32_t c = 0; c < outputCount; ++c)
            for (int32_t i = 0; i < frames; ++i) outputs[c][i] = kMarker;
    }
    void suspended() override { calls.push_back("suspended"); }
    void resumed() override { calls.push_back("resumed"); }
    void transportStarted() override { calls.push_back("transportStarted"); }
    void transportStopped() override { calls.push_back("transportStopped"); }
    void recordingStarted() override { calls.push_back("recordingStarted"); }
    void recordingStopped() override { calls.push_back("recordingStopped"); }

    std::vector<Block> blocks;
    bool* destroyed = nullptr;
};

// The host's view of one adapter: its effect record and the calls a host makes through it.
class HostedSynth {
public:
    explicit HostedSynth(GenericVSTSynth* synth) : synth(synth), effect(synth->getAeffect()) {}
    ~HostedSynth() { close(); }
    HostedSynth(const HostedSynth&) = delete;
    HostedSynth& operator=(const HostedSynth&) = delete;

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // A text request into a roomy buffer filled with 0x7F: the answer, and whether the plug-in kept to the
    // capacity (terminated inside it, nothing written behind it).
    std::string text(int32_t opcode, int32_t index, size_t capacity, bool* keptToCapacity = nullptr,
                     intptr_t value = 0) {
        char buffer[512];
        std::memset(buffer, 0x7F, sizeof buffer);
        dispatch(opcode, index, value, buffer);
        bool kept = std::memchr(buffer, 0, capacity) != nullptr;
        for (size_t i = capacity; i < sizeof buffer; ++i) kept = kept && buffer[i] == 0x7F;
        if (keptToCapacity != nullptr) *keptToCapacity = kept;
        buffer[sizeof buffer - 1] = 0;
        return std::string(buffer, strnlen(buffer, capacity));
    }
    void close() {
        if (effect != nullptr) dispatch(EffectOpcode::close);
        effect = nullptr;
        synth = nullptr;
    }

    GenericVSTSynth* synth;
    AEffect* effect;
};

// Adds a host parameter without an editor, whichever form the instance's call has (with or without the
// editor argument).
template <class Instance>
void addHostParameter(Instance* instance, uint32_t index, const char* name, const char* label = "",
                      const char* format = "") {
    if constexpr (requires {
                      instance->addAutomationParameter(0u, 0u, nullptr, TextHolder(), TextHolder(),
                                                       TextHolder());
                  })
        instance->addAutomationParameter(0xEF9D8E66u, index, nullptr, TextHolder(name), TextHolder(label),
                                         TextHolder(format));
    else
        instance->addAutomationParameter(0xEF9D8E66u, index, TextHolder(name), TextHolder(label),
                                         TextHolder(format));
}

// An adapter as start-up builds it, with 2 inputs and 2 outputs unless told otherwise.
inline GenericVSTSynth* makeSynth(PluginInterface* instance, int32_t category = 1, int32_t pins = 2,
                                  const char* name = "Test Plugin", const char* shortName = "Short",
                                  const char* vendor = "Test Vendor") {
    return new GenericVSTSynth(&FakeVstHost::callback, instance, TextHolder(name), TextHolder(shortName),
                               TextHolder(vendor), 7, pins, pins, 0x54657374, category, true);
}

} // namespace TESK
