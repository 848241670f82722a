#pragma once

#include "core/text/TextHolder.h"
#include "core/widget/Widget.h"
#include "platform/vst/AudioEffectX.h"

#include <atomic>
#include <cstdint>

namespace TESK {

class GenericVSTEditor;
class PluginInterface;

// The VST 2.4 plug-in object of one instance: it answers every host request by calling the instance core it
// owns (a PluginInterface, in the module a VirtualMachineGUI), and turns the instance's automation and
// latency events into host calls. Its Widget part is only an event listener of the instance.
//
// What the host is told is fixed here: the parameter count is the instance's count at construction (a
// rebuilt script with more parameters never sends the host an index it does not know), 1 program named
// "No name", programs as chunks, the names, vendor, version, unique id and category given.
//
// Threads: processReplacing, processAccumulating and processEvents on the host's audio thread (they
// allocate nothing, take no lock and log nothing); everything else on the host's dispatcher thread. The
// host must not process while it calls setChunk, which suspends the instance around the load; audio that
// arrives while suspended is answered with silence.
//
// Lifetime: created by createEffectInstance; deleted by the dispatcher when the host closes the plug-in.
// Deleting it deletes the instance; the AudioEffect base deletes the editor.
class GenericVSTSynth : public AudioEffectX, public Widget {
public:
    // Frames the soft bypass runs the instance on at a time (the size of each channel buffer).
    static constexpr int32_t kBypassSliceFrames = 64;

    // plugin becomes owned. category: 1 effect, 2 synth.
    GenericVSTSynth(AudioMasterCallback audioMaster, PluginInterface* plugin, const TextHolder& name,
                    const TextHolder& shortName, const TextHolder& vendor, int32_t vendorVersion,
                    int32_t inputs, int32_t outputs, int32_t uniqueId, int32_t category,
                    bool programsAreChunks);
    ~GenericVSTSynth() override;

    void suspend() override;
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void setProgram(int32_t program) override;
    void setProgramName(const char* programName) override;
    void getProgramName(char* text) override;
    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    int32_t getChunk(void** data, bool isPreset) override;
    // Answers 1 when a state in the chunk was applied, 0 when nothing in it was accepted.
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    bool canParameterBeAutomated(int32_t index) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool getInputProperties(int32_t index, VstPinProperties* properties) override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    bool setBypass(bool on) override;
    int32_t processEvents(VstEvents* events) override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t canDo(const char* text) override;
    // The offline editor pixels call (kEditorPixelsCall, ptr an EditorPixels record): handed to the
    // graphics layer while the editor is open; 1 when the layer filled in the record.
    std::intptr_t vendorSpecific(int32_t index, std::intptr_t value, void* ptr, float opt) override;
    int32_t getPlugCategory() override;
    bool updateDisplay() override;

    // Stores both without telling the instance; no host request reaches it.
    virtual void setBlockSizeAndSampleRate(int32_t frames, float rate);
    // The accumulating twin of processReplacing (adds to the outputs); no host entry reaches it.
    virtual void processAccumulating(float** inputs, float** outputs, int32_t frames);
    // The instance's automation and latency events.
    void actionPerformed(const ActionEvent& event) override;

    GenericVSTEditor* getVSTEditor() const;

    PluginInterface* plugin; // owned
    // The editor is the AudioEffect base's `editor`, which owns it.
    TextHolder name; // the effect and product name (hides the Widget name, which this listener never uses)
    TextHolder shortName; // pin labels
    TextHolder vendor;
    bool isSynth;
    // Written on the dispatcher thread, read at the start of every audio call.
    std::atomic<bool> suspended{false};
    int32_t vendorVersion;
    int32_t category;
    int32_t channelCount;             // inputs given at construction
    float** channelBuffers = nullptr; // channelCount arrays of kBypassSliceFrames floats
    uint8_t* chunk = nullptr;         // the buffer the last getChunk handed out
    std::atomic<bool> bypass{false};

private:
    // Reads the host's time info into the instance: tempo and song position, and with transport the
    // playing and recording edges. Answers the tempo and position for the processing call.
    void readTimeInfo(int32_t filter, bool withTransport, double& tempo, double& position);
    // Runs the instance on copies of the input in slices while the outputs carry the dry input.
    void processBypassed(float** inputs, float** outputs, int32_t frames, double tempo, double position,
                         bool accumulate);
    void sendMidiOut();
    bool fillPinProperties(const char* direction, int32_t index, VstPinProperties* properties);
    // The parameter count the host was given; automation beyond it is never sent.
    int32_t hostParameterLimit() const;
};

} // namespace TESK
