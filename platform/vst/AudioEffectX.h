#pragma once

#include "platform/vst/AudioEffect.h"

namespace TESK {

// AudioEffect with the rest of the 2.4 interface: events, identity texts, pins, category, bypass,
// capability questions, time info and the edit/automation calls to the host. Requests a subclass does not
// override get the answer that means "not supported" (mostly 0), which hosts accept. Same threads and
// lifetime as AudioEffect; the host calls here allocate nothing.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(AudioMasterCallback audioMaster, std::int32_t numPrograms, std::int32_t numParams)
        : AudioEffect(audioMaster, numPrograms, numParams) {}

    std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                             float opt) override;

    // Asks the host for MIDI (an older host needs this to send any) when the plug-in is a synth or says it
    // receives MIDI events. A subclass that overrides resume calls this one too.
    void resume() override;

    // Events from the host (MIDI), on the audio thread before processReplacing of the same block. Answers 1
    // when the events were taken.
    virtual std::int32_t processEvents(VstEvents* /*events*/) { return 0; }

    virtual bool canParameterBeAutomated(std::int32_t /*index*/) { return true; }
    // Program name by index, for hosts that list programs without switching to them.
    virtual bool getProgramNameIndexed(std::int32_t /*category*/, std::int32_t /*index*/, char* /*text*/) {
        return false;
    }
    // Pin descriptions; the record passed in is zeroed. Texts are cut to the record's field sizes.
    virtual bool getInputProperties(std::int32_t /*index*/, VstPinProperties* /*properties*/) {
        return false;
    }
    virtual bool getOutputProperties(std::int32_t /*index*/, VstPinProperties* /*properties*/) {
        return false;
    }
    // PlugCategory value; by default synth when flagged as one, else unknown.
    virtual std::int32_t getPlugCategory();
    // Soft bypass: the host still calls processReplacing and expects the dry signal.
    virtual bool setBypass(bool /*on*/) { return false; }

    // Identity. Texts are cut to 32 bytes (effect name) and 64 (vendor, product), terminator included.
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual std::int32_t getVendorVersion() { return 0; }
    // Capability question ("receiveVstEvents", ...): 1 yes, -1 no, 0 do not know.
    virtual std::int32_t canDo(const char* /*text*/) { return 0; }
    virtual std::int32_t getVstVersion() { return kVstInterfaceVersion; }
    // A call of the host's own vendor (effVendorSpecific); 0 when not known.
    virtual std::intptr_t vendorSpecific(std::int32_t /*index*/, std::intptr_t /*value*/, void* /*ptr*/,
                                         float /*opt*/) {
        return 0;
    }
    // Optional brackets around a run of processing calls; hosts may or may not send them.
    virtual std::int32_t startProcess() { return 0; }
    virtual std::int32_t stopProcess() { return 0; }

    // Calls to the host.
    // Transport and position for the current block, or null when the host has none. filter: the
    // TimeInfoFlag bits the caller needs. The record belongs to the host and is valid until the next call.
    virtual VstTimeInfo* getTimeInfo(std::int32_t filter);
    // MIDI out to the host; true when taken. Call from processReplacing.
    virtual bool sendVstEventsToHost(VstEvents* events);
    // Tells the host that counts, pins or latency (setInitialDelay) changed; true when it listened.
    virtual bool ioChanged();
    // Asks the host to re-read names, parameter texts and programs.
    virtual bool updateDisplay();
    // Bracket a user gesture on parameter index; indices outside [0, numParams) are refused.
    virtual bool beginEdit(std::int32_t index);
    virtual bool endEdit(std::int32_t index);
    // Asks the host for its sample rate and block size, keeps a positive answer, returns what is kept.
    virtual float updateSampleRate();
    virtual std::int32_t updateBlockSize();

    void isSynth(bool state = true) { setFlag(EffectFlag::isSynth, state); }
};

} // namespace TESK
