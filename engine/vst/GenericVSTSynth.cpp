/*
 * Connects one PluginInterface instance to a VST host as an AudioEffectX and listens to it as a
 * Widget. The constructor reports identity, pins, sample rate and latency to the host, creates the
 * editor, and registers as the instance's listener as its last step. Audio calls read the host's
 * time info, update the instance's transport state, and either run the instance directly or, under
 * bypass, on private slice buffers while the dry input is passed through. MIDI goes both ways,
 * parameters and chunk state are forwarded, and the instance's edit, automation and latency events
 * return to the host through actionPerformed. The destructor closes any open window and removes
 * the listener before it deletes the instance, which this object owns.
 */
#include "engine/vst/GenericVSTSynth.h"

#include "core/os/Log.h"
#include "engine/instance/AutomationParameter.h"
#include "engine/instance/InstanceLifetimeLock.h"
#include "engine/instance/PluginInterface.h"
#include "engine/instance/ScopedCPUFlags.h"
#include "engine/midi/MidiMessage.h"
#include "engine/vst/GenericVSTEditor.h"
#include "platform/vst/HostText.h"
#include "platform/vst/OfflineEditor.h"
#include "widgets/editors/ScriptFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

namespace TESK {

namespace {

// What a parameter shows when its script format is refused.
constexpr const char* kFallbackDisplayFormat = "%.2f";
// Used whenever the host gives no time info or its tempo is missing, not finite, or outside (0,
// 100000).
constexpr float kDefaultTempo = 120.0f;

// Time-info requests: what processReplacing asks for, and what processEvents asks for.
constexpr int32_t kAudioTimeFilter = 0xff00;
constexpr int32_t kEventTimeFilter = 0xffff;

// Zeroes `frames` samples on each of the first `count` channels and skips null channel pointers; a
// null array or a frame count of 0 or less does nothing.
void silence(float** outputs, int32_t count, int32_t frames) {
    if (outputs == nullptr || frames <= 0) return;
    for (int32_t c = 0; c < count; ++c)
        if (outputs[c] != nullptr) std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
}

} // namespace

// The base gets one program and the parameter count the instance has now, which becomes numParams.
// isSynth is true only for category 2, and a negative input count gives no bypass buffers.
GenericVSTSynth::GenericVSTSynth(AudioMasterCallback audioMaster, PluginInterface* plugin,
                                 const TextHolder& name, const TextHolder& shortName,
                                 const TextHolder& vendor, int32_t vendorVersion, int32_t inputs,
                                 int32_t outputs, int32_t uniqueId, int32_t category, bool programsAreChunks)
    : AudioEffectX(audioMaster, 1, plugin->getParameterCount()), Widget(Rect(), nullptr), plugin(plugin),
      name(name), shortName(shortName), vendor(vendor), isSynth(category == 2), vendorVersion(vendorVersion),
      category(category), channelCount(std::max(inputs, 0)) {
    // Used only to tag the log lines of this instance.
    const int32_t n = plugin->instanceNumber;
    logMessage("Synth %d: Calling setUniqueID...", n);
    setUniqueID(uniqueId);
    logMessage("Synth %d: Calling setNumInputs...", n);
    setNumInputs(inputs);
    logMessage("Synth %d: Calling setNumOutputs...", n);
    setNumOutputs(outputs);
    logMessage("Synth %d: Calling canProcessReplacing...", n);
    canProcessReplacing(true);
    logMessage("Synth %d: Calling updateSampleRate...", n);
    updateSampleRate();
    // The instance receives the rate the host now reports, truncated to whole hertz.
    plugin->setSampleRate(static_cast<int32_t>(sampleRate));
    logMessage("Synth %d: Calling isSynth...", n);
    AudioEffectX::isSynth(isSynth);
    logMessage("Synth %d: Calling setInitialDelay...", n);
    // The host learns the instance's latency at start-up; later changes arrive as
    // actionLatencyChanged events.
    setInitialDelay(plugin->latency);
    logMessage("Synth %d: Calling ioChanged...", n);
    ioChanged();
    logMessage("Synth %d: Calling programsAreChunks...", n);
    AudioEffect::programsAreChunks(programsAreChunks);
    logMessage("Synth %d: Creating GenericVSTEditor...", n);
    // Not leaked: the constructor hands itself to setEditor, and from then on the effect owns it.
    new GenericVSTEditor(this, plugin); // registers itself with setEditor
    // One zero-filled buffer of kBypassSliceFrames floats per input channel, used only by
    // processBypassed; with channelCount 0 the array is empty.
    channelBuffers = new float*[static_cast<size_t>(channelCount)];
    for (int32_t c = 0; c < channelCount; ++c) channelBuffers[c] = new float[kBypassSliceFrames]();
    // Last: nothing after it can fail, so a constructor that throws never leaves the instance holding a
    // listener that is gone.
    plugin->addListener(this);
}

// The lifetime lock is held for the entire body, so everything the instance deletes is released
// under it.
GenericVSTSynth::~GenericVSTSynth() {
    // The whole engine goes here, its widgets and effects included, which let go of the shared layers.
    const InstanceLifetimeLock lifetime;
    const int32_t n = plugin->instanceNumber;
    logMessage("Synth %d: Killing VST synth...", n);
    for (int32_t c = 0; c < channelCount; ++c) delete[] channelBuffers[c];
    delete[] channelBuffers;
    channelBuffers = nullptr;
    if (chunk != nullptr) {
        logMessage("Synth %d: Deleting temporary save data...", n);
        delete[] chunk;
        chunk = nullptr;
    }
    // A host may close the plug-in with its editor still open; the view must not outlive the instance.
    if (plugin->isWindowOpen()) {
        try {
            plugin->closeWindow();
        } catch (const std::exception&) {
        }
    }
    plugin->removeListener(this);
    // Owned here: the host adapter is the only place that deletes the instance.
    delete plugin;
    plugin = nullptr;
}

GenericVSTEditor* GenericVSTSynth::getVSTEditor() const {
    return static_cast<GenericVSTEditor*>(getEditor());
}

// The smaller of the instance's current parameter count and the numParams declared at
// construction, so the host never gets an index it was not told about. Example: 10 parameters at
// construction and 12 after a rebuild give a limit of 10.
int32_t GenericVSTSynth::hostParameterLimit() const {
    return std::min(plugin->getParameterCount(), numParams);
}

// --- Lifecycle and set-up ---

void GenericVSTSynth::suspend() {
    // Read by both process calls and by processEvents, which do nothing but silence or drop their
    // input while it is set.
    suspended = true;
    plugin->suspended();
}

void GenericVSTSynth::resume() {
    suspended = false;
    plugin->resumed();
    AudioEffectX::resume();
}

// The log line rounds but the instance gets the truncated rate: 44100.7 logs 44101 and passes
// 44100.
void GenericVSTSynth::setSampleRate(float rate) {
    logMessage("Synth %d: Host called setSampleRate(%d)", plugin->instanceNumber,
               static_cast<int32_t>(rate + 0.5f));
    sampleRate = rate;
    plugin->setSampleRate(static_cast<int32_t>(rate));
}

void GenericVSTSynth::setBlockSize(int32_t frames) {
    if (frames != blockSize)
        logMessage("Synth %d: Host called setBlockSize(%d)", plugin->instanceNumber, frames);
    blockSize = frames;
}

// Stores both values without telling the instance; it logs only when one of them differs from the
// stored value.
void GenericVSTSynth::setBlockSizeAndSampleRate(int32_t frames, float rate) {
    if (frames != blockSize || rate != sampleRate)
        logMessage("Synth %d: Host called setBlockSizeAndSampleRate(%d, %f)", plugin->instanceNumber, frames,
                   static_cast<double>(rate));
    blockSize = frames;
    sampleRate = rate;
}

// --- Audio ---

void GenericVSTSynth::readTimeInfo(int32_t filter, bool withTransport, double& tempo, double& position) {
    // With no time info at all, tempo falls back to the default and the position to 0, and the
    // transport state stays untouched.
    const VstTimeInfo* info = getTimeInfo(filter);
    if (info == nullptr) {
        tempo = kDefaultTempo;
        position = 0.0;
        return;
    }
    // Hosts may leave out tempo or position; they say so in the flags. The sample position is always
    // there, so a missing musical position follows from it.
    float bpm = kDefaultTempo;
    if ((info->flags & TimeInfoFlag::tempoValid) != 0 && std::isfinite(info->tempo) && info->tempo > 0.0 &&
        info->tempo < 100000.0)
        bpm = static_cast<float>(info->tempo);
    float quarterNotes = 0.0f;
    if ((info->flags & TimeInfoFlag::ppqPosValid) != 0 && std::isfinite(info->ppqPos))
        quarterNotes = static_cast<float>(info->ppqPos);
    else if (std::isfinite(info->samplePos) && sampleRate > 0.0f)
        quarterNotes = static_cast<float>(info->samplePos / sampleRate * bpm / 60.0);
    tempo = bpm;
    position = quarterNotes;
    // Accumulating calls pass false, so only replacing calls and processEvents move the instance's
    // tempo, position and transport flags.
    if (!withTransport) return;

    plugin->setTempo(bpm);
    plugin->setSongPosition(quarterNotes);
    const bool hostPlaying = (info->flags & TimeInfoFlag::transportPlaying) != 0;
    // Start and stop callbacks fire only when the host's flag differs from the instance's stored
    // one, so a steady state raises nothing.
    if (hostPlaying && !plugin->playing) {
        plugin->playing = true;
        plugin->transportStarted();
    } else if (!hostPlaying && plugin->playing) {
        plugin->playing = false;
        plugin->transportStopped();
    }
    const bool hostRecording = (info->flags & TimeInfoFlag::transportRecording) != 0;
    if (hostRecording && !plugin->recording) {
        plugin->recording = true;
        plugin->recordingStarted();
    } else if (!hostRecording && plugin->recording) {
        plugin->recording = false;
        plugin->recordingStopped();
    }
}

// Outputs are silenced while suspended, since the host plays whatever they hold. With zero frames
// or a null array nothing is processed, but the transport is still read and queued MIDI is still
// sent.
void GenericVSTSynth::processReplacing(float** inputs, float** outputs, int32_t frames) {
    if (suspended) {
        // Replacing means the host plays whatever is in the outputs afterwards.
        silence(outputs, cEffect.numOutputs, frames);
        return;
    }
    // Kept for the entire call, so the instance and its effects run under the guarded CPU flags.
    ScopedCPUFlags denormalGuard;
    double tempo = kDefaultTempo;
    double position = 0.0;
    readTimeInfo(kAudioTimeFilter, true, tempo, position);
    if (frames > 0 && inputs != nullptr && outputs != nullptr) {
        if (bypass)
            processBypassed(inputs, outputs, frames, tempo, position, false);
        else
            plugin->processReplacing(inputs, cEffect.numInputs, outputs, cEffect.numOutputs, frames, tempo,
                                     position);
    }
    sendMidiOut();
}

void GenericVSTSynth::processAccumulating(float** inputs, float** outputs, int32_t frames) {
    // Accumulating while suspended leaves the outputs as they are, because they already hold what
    // the host mixed in.
    if (suspended) return;
    ScopedCPUFlags denormalGuard;
    double tempo = kDefaultTempo;
    double position = 0.0;
    readTimeInfo(kAudioTimeFilter, false, tempo, position);
    if (frames > 0 && inputs != nullptr && outputs != nullptr) {
        if (bypass)
            processBypassed(inputs, outputs, frames, tempo, position, true);
        else
            plugin->processAccumulating(inputs, cEffect.numInputs, outputs, cEffect.numOutputs, frames, tempo,
                                        position);
    }
    sendMidiOut();
}

// Runs the instance on private copies in slices of at most kBypassSliceFrames frames, then writes
// the dry input to the outputs. Input and output counts are capped at channelCount because only
// that many buffers exist, and channels without host input are fed zeros.
void GenericVSTSynth::processBypassed(float** inputs, float** outputs, int32_t frames, double tempo,
                                      double position, bool accumulate) {
    // The instance keeps running (meters, oscilloscope, effect state) on copies that nobody hears. It may
    // only see as many channels as there are buffers.
    const int32_t inputCount = std::min(cEffect.numInputs, channelCount);
    const int32_t outputCount = std::min(cEffect.numOutputs, channelCount);
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(frames - done, kBypassSliceFrames);
        for (int32_t c = 0; c < channelCount; ++c) {
            if (c < cEffect.numInputs && inputs[c] != nullptr)
                std::memcpy(channelBuffers[c], inputs[c] + done, sizeof(float) * static_cast<size_t>(n));
            else
                std::memset(channelBuffers[c], 0, sizeof(float) * static_cast<size_t>(n));
        }
        plugin->processReplacing(channelBuffers, inputCount, channelBuffers, outputCount, n, tempo, position);
        // Moves the position on by one slice in quarter notes. Example: 64 frames at 48000 Hz and
        // 120 bpm adds 64 / 48000 * 2, about 0.00267.
        position += (static_cast<double>(n) / sampleRate) * (tempo / 60.0);
        done += n;
    }
    // Output c gets input c: added when accumulating; when replacing, copied, or zeroed for an
    // output that has no matching input.
    for (int32_t c = 0; c < cEffect.numOutputs; ++c) {
        float* out = outputs[c];
        if (out == nullptr) continue;
        const float* in = c < cEffect.numInputs ? inputs[c] : nullptr;
        if (accumulate) {
            if (in != nullptr)
                for (int32_t i = 0; i < frames; ++i) out[i] += in[i];
        } else if (in == nullptr) {
            std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames)); // no dry signal for this pin
        } else if (in != out) {
            // memmove, because the host may hand in overlapping input and output memory; identical
            // pointers are skipped above.
            std::memmove(out, in, sizeof(float) * static_cast<size_t>(frames));
        }
    }
}

// Drains the instance's MIDI queue and sends each valid message to the host in a separate call;
// null and invalid entries are dropped.
void GenericVSTSynth::sendMidiOut() {
    while (!plugin->midiOut.isEmpty()) {
        const MidiMessage* message = plugin->midiOut.pop();
        if (message == nullptr || message->type == MidiMessage::kInvalid) continue;
        VstMidiEvent event{};
        event.type = VstEventType::midi;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(message->statusByte());
        event.midiData[1] = static_cast<char>(message->dataByte1());
        event.midiData[2] = static_cast<char>(message->dataByte2());
        event.midiData[3] = static_cast<char>(message->dataByte3());
        // A one-entry list on the stack, so nothing is allocated per message and the host takes
        // each event right away.
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
        sendVstEventsToHost(&list);
    }
}

// Always returns 1. While suspended, events are dropped without reading the time info; otherwise
// only MIDI events go to the instance, each with its delta frames and the current musical
// position.
int32_t GenericVSTSynth::processEvents(VstEvents* events) {
    if (suspended) return 1;
    double tempo = kDefaultTempo;
    double position = 0.0;
    readTimeInfo(kEventTimeFilter, true, tempo, position);
    if (events == nullptr) return 1;
    // Hosts allocate the list longer than its declared two entries; index through a plain pointer so reading
    // entry 2 and on is not an out-of-bounds read of the declared array.
    VstEvent* const* list = events->events;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != VstEventType::midi) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const MidiMessage message(static_cast<uint8_t>(midi->midiData[0]),
                                  static_cast<uint8_t>(midi->midiData[1]),
                                  static_cast<uint8_t>(midi->midiData[2]), midi->deltaFrames);
        plugin->processMidiMessage(message, position);
    }
    return 1;
}

// --- Parameters and programs ---

void GenericVSTSynth::setParameter(int32_t index, float value) {
    // Host values are 0..1 by contract; anything else would be scaled into the editor's range and from
    // there into gains and feedback. A NaN carries no value at all: the parameter keeps the one it has.
    if (std::isnan(value)) return;
    // Example: 1.3 arrives as 1.0 and -0.2 as 0.0.
    plugin->setParameter(index, std::clamp(value, 0.0f, 1.0f));
}

float GenericVSTSynth::getParameter(int32_t index) {
    return plugin->getParameter(index);
}

bool GenericVSTSynth::canParameterBeAutomated(int32_t index) {
    // Checked against the current parameter count, not hostParameterLimit.
    return index >= 0 && index < plugin->getParameterCount();
}

void GenericVSTSynth::getParameterName(int32_t index, char* text) {
    // copyHostText bounds every string to kHostTextScratchSize, whatever the script made the name.
    copyHostText(text, kHostTextScratchSize, plugin->getParameterName(index).getText());
}

void GenericVSTSynth::getParameterLabel(int32_t index, char* text) {
    copyHostText(text, kHostTextScratchSize, plugin->getParameterLabel(index).getText());
}

void GenericVSTSynth::getParameterDisplay(int32_t index, char* text) {
    // An index outside the instance's parameters gives an empty string.
    if (index < 0 || index >= plugin->getParameterCount()) {
        text[0] = '\0';
        return;
    }
    // The format comes from the script: checked as the editors check theirs, never handed to printf as it is.
    const ScriptFormat format(plugin->getParameterDisplay(index), kFallbackDisplayFormat);
    // Prints the current value with the script's format, or with "%.2f" when ScriptFormat refuses
    // it.
    format.print(text, static_cast<int>(kHostTextScratchSize), plugin->getParameter(index));
}

// There is one unnamed program: selecting and renaming are ignored, and every name reads "No
// name".
void GenericVSTSynth::setProgram(int32_t) {}

void GenericVSTSynth::setProgramName(const char*) {}

void GenericVSTSynth::getProgramName(char* text) {
    copyHostText(text, kHostTextScratchSize, "No name");
}

bool GenericVSTSynth::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    // Any index above 0 is refused, so hosts list a single program.
    if (index > 0) return false;
    copyHostText(text, kHostTextScratchSize, "No name");
    return true;
}

// --- State ---

int32_t GenericVSTSynth::getChunk(void** data, bool isPreset) {
    // The previous chunk is freed on every call, so the pointer the host gets stays valid only
    // until the next getChunk or destruction. On any failure it returns 0 and leaves *data
    // untouched.
    logMessage("Synth %d: Host called getChunk(..., %d)", plugin->instanceNumber, isPreset ? 1 : 0);
    delete[] chunk;
    chunk = nullptr;
    plugin->buildStatePackages();
    const uint32_t size = plugin->stateBlobSize();
    // The host's return value is an int32_t, so an empty blob or one larger than its maximum is
    // refused.
    if (size == 0 || size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return 0;
    chunk = new (std::nothrow) uint8_t[size];
    if (chunk == nullptr) return 0;
    // A short write is refused too, so the host never gets a partly filled chunk.
    if (plugin->writeStateBlob(chunk, size) != size) {
        delete[] chunk;
        chunk = nullptr;
        return 0;
    }
    *data = chunk;
    return static_cast<int32_t>(size);
}

int32_t GenericVSTSynth::setChunk(void* data, int32_t byteSize, bool isPreset) {
    logMessage("Synth %d: Host called setChunk(..., %d, %d)", plugin->instanceNumber, byteSize,
               isPreset ? 1 : 0);
    // No suspend around it: that silenced every audio call for as long as the chunk took to read and apply,
    // while the audio side reads each value atomically and needs no pause to take the new ones.
    plugin->loadStateBlob(static_cast<const uint8_t*>(data), byteSize);
    // Returns 1 only when the instance accepts the loaded packages; the byte count is passed on
    // unchecked.
    const bool accepted = plugin->applyStatePackages();
    return accepted ? 1 : 0;
}

// --- Identity ---

bool GenericVSTSynth::fillPinProperties(const char* direction, int32_t index, VstPinProperties* properties) {
    // The direction is told apart by its first letter only: 'I' for inputs, anything else for
    // outputs.
    const int32_t pins = direction[0] == 'I' ? cEffect.numInputs : cEffect.numOutputs;
    if (index < 0 || index >= pins) return false;
    // Pins are labelled in stereo pairs: index 3 rounds down to pair 2 and is labelled " 3/4"
    // after the short name.
    const int32_t pair = index - index % 2;
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, " %1d/%1d", pair + 1, pair + 2);
    TextHolder label(shortName);
    label.append(numbers);
    copyHostText(properties->label, sizeof properties->label, label.getText());
    copyHostText(properties->shortLabel, sizeof properties->shortLabel, label.getText());
    // Every pin, odd counts included, is reported active and stereo.
    properties->flags = PinFlag::isActive | PinFlag::isStereo;
    logMessage("Synth %d: Host called get%sputProperties(%d, ...) = %s", plugin->instanceNumber,
               direction[0] == 'I' ? "In" : "Out", index, label.getText());
    return true;
}

bool GenericVSTSynth::getInputProperties(int32_t index, VstPinProperties* properties) {
    return fillPinProperties("Input", index, properties);
}

bool GenericVSTSynth::getOutputProperties(int32_t index, VstPinProperties* properties) {
    return fillPinProperties("Output", index, properties);
}

bool GenericVSTSynth::setBypass(bool on) {
    // Read by the next process call; the host is always told it was accepted.
    bypass = on;
    return true;
}

bool GenericVSTSynth::getEffectName(char* text) {
    copyHostText(text, kHostTextScratchSize, name.getText());
    logMessage("Synth %d: Host called getEffectName, returning %s", plugin->instanceNumber, name.getText());
    return true;
}

bool GenericVSTSynth::getProductString(char* text) {
    copyHostText(text, kHostTextScratchSize, name.getText());
    logMessage("Synth %d: Host called getProductString, returning %s", plugin->instanceNumber,
               name.getText());
    return true;
}

bool GenericVSTSynth::getVendorString(char* text) {
    copyHostText(text, kHostTextScratchSize, vendor.getText());
    logMessage("Synth %d: Host called getVendorString, returning %s", plugin->instanceNumber,
               vendor.getText());
    return true;
}

int32_t GenericVSTSynth::getVendorVersion() {
    logMessage("Synth %d: Host called getVendorVersion, returning %d", plugin->instanceNumber, vendorVersion);
    return vendorVersion;
}

// Returns 1 for yes and -1 for no; the two MIDI capabilities are claimed only by synths.
int32_t GenericVSTSynth::canDo(const char* text) {
    const bool yes =
        std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstTimeInfo") == 0 ||
        (isSynth &&
         (std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "canDoSendVstMidiEvent") == 0));
    if (yes)
        logMessage("Synth %d: YES, we can [%s]", plugin->instanceNumber, text);
    else
        logMessage("Synth %d: NO, we cannot [%s]", plugin->instanceNumber, text);
    return yes ? 1 : -1;
}

std::intptr_t GenericVSTSynth::vendorSpecific(int32_t index, std::intptr_t, void* ptr, float) {
    // Answers only kEditorPixelsCall with a record whose size matches EditorPixels, so a request
    // of another layout is never written to.
    if (index != kEditorPixelsCall || ptr == nullptr) return 0;
    auto* request = static_cast<EditorPixels*>(ptr);
    if (request->recordSize != static_cast<int32_t>(sizeof(EditorPixels))) return 0;
    // Cleared before forwarding, so the result reflects only what the graphics layer answered for
    // this request.
    request->answered = 0;
    GenericVSTEditor* editorAdapter = getVSTEditor();
    // Needs both an editor and an open window; otherwise the request is left unanswered.
    if (editorAdapter == nullptr || !plugin->isWindowOpen()) return 0;
    editorAdapter->forwardToPlugin(request);
    return request->answered != 0 ? 1 : 0;
}

int32_t GenericVSTSynth::getPlugCategory() {
    return category;
}

bool GenericVSTSynth::updateDisplay() {
    // The instance refreshes before the host is asked to update its display, so the host reads the
    // current values.
    plugin->refresh();
    return AudioEffectX::updateDisplay();
}

// --- Events from the instance ---

void GenericVSTSynth::actionPerformed(const ActionEvent& event) {
    switch (event.type) {
        case actionHostBeginEdit:
            // Every host-bound parameter event is checked against hostParameterLimit, so events
            // for parameters the host never declared are dropped.
            if (event.a >= 0 && event.a < hostParameterLimit()) beginEdit(event.a);
            return;
        case actionHostEndEdit:
            if (event.a >= 0 && event.a < hostParameterLimit()) endEdit(event.a);
            return;
        case actionHostAutomate:
            // event.x carries the new value for the host's automation.
            if (event.a >= 0 && event.a < hostParameterLimit()) setParameterAutomated(event.a, event.x);
            return;
        case actionLatencyChanged: {
            const int32_t n = plugin->instanceNumber;
            logMessage("Synth %d: Plug-in reported a latency change, attempting setInitialDelay(%d)", n,
                       plugin->latency);
            // Reads the latency again at this point, so the host gets the value the instance holds
            // now.
            setInitialDelay(plugin->latency);
            // The record's delay alone is read by nobody after start-up: hosts re-read it on ioChanged.
            ioChanged();
            logMessage("Synth %d: setInitialDelay(%d) returned.", n, plugin->latency);
            return;
        }
        default:
            return;
    }
}

} // namespace TESK
