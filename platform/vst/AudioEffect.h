#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>

namespace TESK {

class AEffEditor;

// The plug-in object behind an effect record (AEffect). It fills the record, turns the host's calls on the
// record's function pointers into virtual calls, and wraps the host callback for the calls a plug-in makes
// back (automation, idle, version). This class handles the core requests (programs, parameter texts,
// sample rate, block size, suspend and resume, editor, chunks); AudioEffectX adds the rest.
//
// Threads: processReplacing, process and processDoubleReplacing come on the host's audio thread, the
// parameter entry points on any thread, everything else through the dispatcher on the host's
// dispatcher (often GUI) thread. The class itself takes no lock and allocates nothing after construction.
// Nothing thrown by a subclass crosses into the host: the entry points catch it and answer 0.
//
// Lifetime: created by the module's entry (startEffectInstance); deleted by the dispatcher when the host
// sends EffectOpcode::close, after which the record is gone. The destructor deletes the editor.
class AudioEffect {
public:
    AudioEffect(AudioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record to hand to the host.
    AEffect* getAeffect() { return &cEffect; }

    // The opcode switch. Text getters receive a scratch buffer of kHostTextScratchSize bytes, which the
    // dispatcher cuts to the host's size afterwards.
    virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                     float opt);

    // Lifetime notices: after the host created the record, before it deletes it.
    virtual void open() {}
    virtual void close() {}

    // Programs. setProgram only sees indices in [0, numPrograms).
    virtual void setProgram(std::int32_t program) { curProgram = program; }
    virtual void setProgramName(const char* /*name*/) {}
    virtual void getProgramName(char* name) { name[0] = '\0'; }
    virtual std::int32_t getProgram() { return curProgram; }

    // Parameters: values are normalised 0..1; indices come from the host unchecked.
    virtual void setParameter(std::int32_t /*index*/, float /*value*/) {}
    virtual float getParameter(std::int32_t /*index*/) { return 0.0f; }
    virtual void getParameterLabel(std::int32_t /*index*/, char* label) { label[0] = '\0'; }
    virtual void getParameterDisplay(std::int32_t /*index*/, char* text) { text[0] = '\0'; }
    virtual void getParameterName(std::int32_t /*index*/, char* text) { text[0] = '\0'; }
    // Sets a parameter and reports it to the host as automation; indices outside [0, numParams) are refused
    // so that the host never hears of a parameter it was not told about.
    virtual void setParameterAutomated(std::int32_t index, float value);

    // Processing set-up. Only finite rates in (0, 10 MHz] and block sizes >= 1 reach these.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(std::int32_t frames) { blockSize = frames; }
    // Host's "mains off" and "mains on"; hosts may send several of either in a row.
    virtual void suspend() {}
    virtual void resume() {}

    // Audio. processReplacing writes every output frame; process (old hosts only) would add to the outputs
    // and does nothing here; processDoubleReplacing writes silence unless overridden.
    virtual void processReplacing(float** inputs, float** outputs, std::int32_t frames) = 0;
    virtual void process(float** /*inputs*/, float** /*outputs*/, std::int32_t /*frames*/) {}
    virtual void processDoubleReplacing(double** inputs, double** outputs, std::int32_t frames);

    // State as one opaque chunk (see programsAreChunks). getChunk stores the address of a buffer the plug-in
    // owns (valid until the next getChunk or the destruction) and answers its size, 0 for nothing; setChunk
    // answers nonzero when it accepted the data. isPreset: one program rather than the whole bank.
    virtual std::int32_t getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual std::int32_t setChunk(void* /*data*/, std::int32_t /*byteSize*/, bool /*isPreset*/) { return 0; }

    // Takes ownership of the editor (deleting a different one held before) and sets or clears the
    // has-editor flag. The editor is deleted with the effect.
    virtual void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    // Calls to the host.
    virtual void masterIdle();
    // The host's interface version (2400 for this one); 0 when there is no host.
    virtual std::int32_t getMasterVersion();

    // Filling the record; call from the subclass constructor.
    void setUniqueID(std::int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(std::int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(std::int32_t outputs) { cEffect.numOutputs = outputs; }
    void canProcessReplacing(bool state = true) { setFlag(EffectFlag::canReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(EffectFlag::programChunks, state); }
    // Latency in frames; tell the host with ioChanged when it changes after start-up.
    void setInitialDelay(std::int32_t frames) { cEffect.initialDelay = frames; }

    float getSampleRate() const { return sampleRate; }
    std::int32_t getBlockSize() const { return blockSize; }
    std::int32_t getNumParams() const { return numParams; }
    std::int32_t getNumPrograms() const { return numPrograms; }

protected:
    void setFlag(std::int32_t flag, bool state) {
        cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
    }
    // One call of the host callback with this effect's record; 0 without a host.
    std::intptr_t callHost(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f);

    AudioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr; // owned
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 1024;
    std::int32_t numPrograms = 0;
    std::int32_t numParams = 0;
    std::int32_t curProgram = 0;
    AEffect cEffect{};

private:
    static std::intptr_t dispatchEntry(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt);
    static void processEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
    static void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
    static void processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                            std::int32_t frames);
    static void setParameterEntry(AEffect* effect, std::int32_t index, float value);
    static float getParameterEntry(AEffect* effect, std::int32_t index);
};

} // namespace TESK
