// A small plug-in module for the offline host's end-to-end tests, built on the platform layer and loaded
// through dlopen like any module. Parameter 0 "Gain": out = in * 2 * value (0.5 is unity). Parameter 1
// "Probe": at 0.5 or more the output reports what the host said instead of audio: left = tempo / 1000,
// right = +1 while the transport plays, -1 while stopped, 0 without time info. State chunk: "TGN1" and the
// two values as floats.

#include "platform/vst/AudioEffectX.h"
#include "platform/vst/HostText.h"
#include "platform/vst/PluginEntry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace TESK {
namespace {

// A two-channel effect that the host tests load as a real module: it scales audio by a gain
// parameter, or, with its probe parameter on, writes the host's tempo and transport state into the
// output instead. Both parameter values live in one two-float array that the parameter calls, the
// audio call and the state-chunk calls all read or write. A saved chunk is the tag "TGN1" followed
// by that array, 12 bytes in all. setChunk takes a chunk back only when the size and tag match.
// The entry point at the bottom hands this class's factory to startEffectInstance, which builds
// one instance per host request.
class GainPlugin : public AudioEffectX {
public:
    explicit GainPlugin(AudioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 2) {
        // Test builds check the id as 'TsGn', shown as 0x5473476E.
        setUniqueID(fourCharacters('T', 's', 'G', 'n'));
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        updateSampleRate();
    }

    void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
        if (values[1] >= 0.5f) {
            // Without time info, both probe outputs are 0. At tempo 120 the left output is 0.12,
            // and the right output is ±1 for playing or stopped.
            const VstTimeInfo* time = getTimeInfo(TimeInfoFlag::tempoValid);
            const float tempo = time ? static_cast<float>(time->tempo) / 1000.0f : 0.0f;
            const float playing =
                time ? ((time->flags & TimeInfoFlag::transportPlaying) ? 1.0f : -1.0f) : 0.0f;
            for (std::int32_t i = 0; i < frames; ++i) {
                outputs[0][i] = tempo;
                outputs[1][i] = playing;
            }
            return;
        }
        // Gain value 0.5 gives a factor of 1.0. Value 0.25 gives 0.5, which the host tests expect
        // exactly. Only two channels are processed, matching setNumInputs and setNumOutputs.
        const float gain = 2.0f * values[0];
        for (int c = 0; c < 2; ++c)
            for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * gain;
    }

    void setParameter(std::int32_t index, float value) override {
        // Writes to indexes outside 0..1 are dropped, and reads from them return 0.
        if (index >= 0 && index < 2) values[index] = value;
    }
    float getParameter(std::int32_t index) override { return index >= 0 && index < 2 ? values[index] : 0.0f; }
    void getParameterName(std::int32_t index, char* text) override {
        copyHostText(text, kHostTextScratchSize, index == 0 ? "Gain" : index == 1 ? "Probe" : "");
    }
    void getParameterDisplay(std::int32_t index, char* text) override {
        // "%.2f" is what produces the "0.50" column in the host's parameter listing.
        std::snprintf(text, kHostTextScratchSize, "%.2f", static_cast<double>(getParameter(index)));
    }
    void getParameterLabel(std::int32_t index, char* text) override {
        copyHostText(text, kHostTextScratchSize, index == 0 ? "x2" : "");
    }

    std::int32_t getChunk(void** data, bool) override {
        std::memcpy(chunk, "TGN1", 4);
        std::memcpy(chunk + 4, values, sizeof(values));
        *data = chunk;
        return sizeof(chunk);
    }
    std::int32_t setChunk(void* data, std::int32_t byteSize, bool) override {
        // The buffer is 4 + 2 × 4 = 12 bytes. A 3-byte "TGN" chunk fails the size check, so the
        // host reports it as not accepted.
        if (byteSize != static_cast<std::int32_t>(sizeof(chunk)) || std::memcmp(data, "TGN1", 4) != 0)
            return 0;
        std::memcpy(values, static_cast<const std::uint8_t*>(data) + 4, sizeof(values));
        return 1;
    }

    bool getEffectName(char* name) override {
        copyHostText(name, kHostTextScratchSize, "Test Gain");
        return true;
    }
    bool getVendorString(char* text) override {
        copyHostText(text, kHostTextScratchSize, "TESK tests");
        return true;
    }
    bool getProductString(char* text) override {
        copyHostText(text, kHostTextScratchSize, "Test Gain Module");
        return true;
    }
    std::int32_t getVendorVersion() override { return 7; }
    std::int32_t getPlugCategory() override { return PlugCategory::effect; }
    std::int32_t canDo(const char* text) override {
        // Only "receiveVstTimeInfo" is claimed. Every other query gets -1.
        return std::string(text) == "receiveVstTimeInfo" ? 1 : -1;
    }

private:
    // The defaults are unity gain with the probe off. The identity test expects them as "0.500000"
    // and "0.000000".
    float values[2] = {0.5f, 0.0f};
    std::uint8_t chunk[4 + 2 * sizeof(float)] = {};
};

AudioEffect* createGainPlugin(AudioMasterCallback audioMaster) {
    return new GainPlugin(audioMaster);
}

} // namespace
} // namespace TESK

TESK_VST_EXPORT TESK::AEffect* VSTPluginMain(TESK::AudioMasterCallback audioMaster) {
    return TESK::startEffectInstance(audioMaster, TESK::createGainPlugin);
}
