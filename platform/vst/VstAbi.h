#pragma once

#include <cstddef>
#include <cstdint>

namespace TESK {

// The binary interface between a VST 2.4 host and a plug-in module on Linux x86-64: the effect record the
// module hands out, the records passed through the two callbacks, and the numbers of every opcode and
// flag. Hosts were compiled against these layouts and numbers, so none of them may change: the record
// sizes and field offsets below are checked at compile time. Both callbacks use the platform's ordinary C
// calling convention. Plain data only; shared by the plug-in side and the offline host, which must not
// pull in anything else of the engine.

struct AEffect;

// The host's callback: (effect or null, opcode from HostOpcode, index, value, pointer, float option).
using AudioMasterCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                              std::intptr_t value, void* ptr, float opt);
// The plug-in's entry points stored in the effect record.
using DispatcherFunction = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                             std::intptr_t value, void* ptr, float opt);
using ProcessFunction = void (*)(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
using ProcessDoubleFunction = void (*)(AEffect* effect, double** inputs, double** outputs,
                                       std::int32_t frames);
using SetParameterFunction = void (*)(AEffect* effect, std::int32_t index, float value);
using GetParameterFunction = float (*)(AEffect* effect, std::int32_t index);
// The symbol a host looks up in the module: "VSTPluginMain".
using PluginEntryFunction = AEffect* (*)(AudioMasterCallback audioMaster);

// Four characters packed the way the interface packs identifiers and magic numbers (first character in
// the most significant byte).
constexpr std::int32_t fourCharacters(char a, char b, char c, char d) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr std::int32_t kVstEffectMagic = fourCharacters('V', 's', 't', 'P'); // 0x56737450
constexpr std::int32_t kVstInterfaceVersion = 2400; // what both sides answer when asked for their version

// The record a module returns from its entry point; the host keeps the pointer until it sends close.
struct AEffect {
    std::int32_t magic; // kVstEffectMagic
    DispatcherFunction dispatcher;
    ProcessFunction process; // old accumulating entry; hosts of this version use processReplacing
    SetParameterFunction setParameter;
    GetParameterFunction getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags; // EffectFlag bits
    std::intptr_t reserved1;
    std::intptr_t reserved2;
    std::int32_t initialDelay;  // latency in frames
    std::int32_t realQualities; // unused since long, kept for the layout
    std::int32_t offQualities;  // unused since long, kept for the layout
    float ioRatio;
    void* object; // the plug-in object behind the record
    void* user;   // free for the host
    std::int32_t uniqueID;
    std::int32_t version; // the plug-in's own version
    ProcessFunction processReplacing;
    ProcessDoubleFunction processDoubleReplacing;
    char future[56];
};

// Editor size handed to the host.
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// Transport and position the host answers to HostOpcode::getTime. Fields are meaningful only where the
// matching TimeInfoFlag bit says so.
struct VstTimeInfo {
    double samplePos;     // frames since the song start
    double sampleRate;    // frames per second
    double nanoSeconds;   // system time
    double ppqPos;        // quarter notes since the song start
    double tempo;         // beats per minute
    double barStartPos;   // quarter-note position of the last bar start
    double cycleStartPos; // loop start, quarter notes
    double cycleEndPos;   // loop end, quarter notes
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags; // TimeInfoFlag bits
};

// The common head of every event; byteSize is the size of the whole event record.
struct VstEvent {
    std::int32_t type; // VstEventType
    std::int32_t byteSize;
    std::int32_t deltaFrames; // offset into the current block
    std::int32_t flags;
    char data[16];
};

// A list of events. The array is declared with two entries but holds numEvents pointers; a sender with
// more events allocates the record larger.
struct VstEvents {
    std::int32_t numEvents;
    std::intptr_t reserved;
    VstEvent* events[2];
};

struct VstMidiEvent {
    std::int32_t type;     // VstEventType::midi
    std::int32_t byteSize; // sizeof(VstMidiEvent)
    std::int32_t deltaFrames;
    std::int32_t flags; // MidiEventFlag bits
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4]; // status and two data bytes, the fourth is zero
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Description of one input or output pin.
struct VstPinProperties {
    char label[64];
    std::int32_t flags; // PinFlag bits
    std::int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

// Requests from the host to the plug-in, the `opcode` of the dispatcher. Names marked "old" belong to
// earlier versions of the interface; hosts may still send them and get 0.
namespace EffectOpcode {
enum : std::int32_t {
    open = 0,
    close = 1, // the plug-in deletes itself; the record is gone afterwards
    setProgram = 2,
    getProgram = 3,
    setProgramName = 4,
    getProgramName = 5,
    getParamLabel = 6,
    getParamDisplay = 7,
    getParamName = 8,
    getVu = 9, // old
    setSampleRate = 10,
    setBlockSize = 11,
    mainsChanged = 12, // value 0: suspend, otherwise resume
    editGetRect = 13,
    editOpen = 14,
    editClose = 15,
    editDraw = 16,  // old
    editMouse = 17, // old
    editKey = 18,   // old
    editIdle = 19,
    editTop = 20,   // old
    editSleep = 21, // old
    identify = 22,  // old
    getChunk = 23,
    setChunk = 24,
    processEvents = 25,
    canBeAutomated = 26,
    string2Parameter = 27,
    getNumProgramCategories = 28, // old
    getProgramNameIndexed = 29,
    copyProgram = 30,   // old
    connectInput = 31,  // old
    connectOutput = 32, // old
    getInputProperties = 33,
    getOutputProperties = 34,
    getPlugCategory = 35,
    getCurrentPosition = 36,   // old
    getDestinationBuffer = 37, // old
    offlineNotify = 38,
    offlinePrepare = 39,
    offlineRun = 40,
    processVarIo = 41,
    setSpeakerArrangement = 42,
    setBlockSizeAndSampleRate = 43, // old
    setBypass = 44,
    getEffectName = 45,
    getErrorText = 46, // old
    getVendorString = 47,
    getProductString = 48,
    getVendorVersion = 49,
    vendorSpecific = 50,
    canDo = 51,
    getTailSize = 52,
    idle = 53,            // old
    getIcon = 54,         // old
    setViewPosition = 55, // old
    getParameterProperties = 56,
    keysRequired = 57, // old
    getVstVersion = 58,
    editKeyDown = 59,
    editKeyUp = 60,
    setEditKnobMode = 61,
    getMidiProgramName = 62,
    getCurrentMidiProgram = 63,
    getMidiProgramCategory = 64,
    hasMidiProgramsChanged = 65,
    getMidiKeyName = 66,
    beginSetProgram = 67,
    endSetProgram = 68,
    getSpeakerArrangement = 69,
    shellGetNextPlugin = 70,
    startProcess = 71,
    stopProcess = 72,
    setTotalSampleToProcess = 73,
    setPanLaw = 74,
    beginLoadBank = 75,
    beginLoadProgram = 76,
    setProcessPrecision = 77,
    getNumMidiInputChannels = 78,
    getNumMidiOutputChannels = 79,
};
} // namespace EffectOpcode

// Requests from the plug-in to the host, the `opcode` of the audioMaster callback.
namespace HostOpcode {
enum : std::int32_t {
    automate = 0, // index = parameter, opt = new value
    version = 1,  // answers 2400 for this interface version; 0 means no usable host
    currentId = 2,
    idle = 3,
    pinConnected = 4,                 // old
    wantMidi = 6,                     // old; value 1 asks for MIDI events
    getTime = 7,                      // value = TimeInfoFlag filter; answers a VstTimeInfo* or 0
    processEvents = 8,                // ptr = VstEvents*
    setTime = 9,                      // old
    tempoAt = 10,                     // old
    getNumAutomatableParameters = 11, // old
    getParameterQuantization = 12,    // old
    ioChanged = 13,                   // pins, latency or counts changed
    needIdle = 14,                    // old
    sizeWindow = 15,
    getSampleRate = 16,
    getBlockSize = 17,
    getInputLatency = 18,
    getOutputLatency = 19,
    getPreviousPlug = 20,         // old
    getNextPlug = 21,             // old
    willReplaceOrAccumulate = 22, // old
    getCurrentProcessLevel = 23,
    getAutomationState = 24,
    offlineStart = 25,
    offlineRead = 26,
    offlineWrite = 27,
    offlineGetCurrentPass = 28,
    offlineGetCurrentMetaPass = 29,
    setOutputSampleRate = 30,         // old
    getOutputSpeakerArrangement = 31, // old
    getVendorString = 32,
    getProductString = 33,
    getVendorVersion = 34,
    vendorSpecific = 35,
    setIcon = 36, // old
    canDo = 37,
    getLanguage = 38,
    openWindow = 39,  // old
    closeWindow = 40, // old
    getDirectory = 41,
    updateDisplay = 42,
    beginEdit = 43, // index = parameter
    endEdit = 44,   // index = parameter
    openFileSelector = 45,
    closeFileSelector = 46,
    editFile = 47,                   // old
    getChunkFile = 48,               // old
    getInputSpeakerArrangement = 49, // old
};
} // namespace HostOpcode

// AEffect::flags.
namespace EffectFlag {
enum : std::int32_t {
    hasEditor = 1 << 0,
    canReplacing = 1 << 4,
    programChunks = 1 << 5, // state travels as opaque chunks
    isSynth = 1 << 8,
    noSoundInStop = 1 << 9,
    canDoubleReplacing = 1 << 12,
};
} // namespace EffectFlag

// VstTimeInfo::flags, and the filter a plug-in passes with HostOpcode::getTime.
namespace TimeInfoFlag {
enum : std::int32_t {
    transportChanged = 1 << 0,
    transportPlaying = 1 << 1,
    transportCycleActive = 1 << 2,
    transportRecording = 1 << 3,
    automationWriting = 1 << 6,
    automationReading = 1 << 7,
    nanosValid = 1 << 8,
    ppqPosValid = 1 << 9,
    tempoValid = 1 << 10,
    barsValid = 1 << 11,
    cyclePosValid = 1 << 12,
    timeSigValid = 1 << 13,
    smpteValid = 1 << 14,
    clockValid = 1 << 15,
};
} // namespace TimeInfoFlag

// VstEvent::type.
namespace VstEventType {
enum : std::int32_t {
    midi = 1,
    sysEx = 6,
};
} // namespace VstEventType

// VstMidiEvent::flags.
namespace MidiEventFlag {
enum : std::int32_t {
    isRealtime = 1 << 0,
};
} // namespace MidiEventFlag

// VstPinProperties::flags.
namespace PinFlag {
enum : std::int32_t {
    isActive = 1 << 0,
    isStereo = 1 << 1,
    useSpeaker = 1 << 2,
};
} // namespace PinFlag

// Answers to EffectOpcode::getPlugCategory.
namespace PlugCategory {
enum : std::int32_t {
    unknown = 0,
    effect = 1,
    synth = 2,
    analysis = 3,
    mastering = 4,
    spacializer = 5,
    roomFx = 6,
    surroundFx = 7,
    restoration = 8,
    offlineProcess = 9,
    shell = 10,
    generator = 11,
};
} // namespace PlugCategory

// Sizes in bytes, terminator included, of the host's text buffers: a plug-in never writes more.
namespace VstTextSize {
constexpr std::size_t paramText = 8;     // parameter name, label and display
constexpr std::size_t programName = 24;  // program names
constexpr std::size_t effectName = 32;   // effect name
constexpr std::size_t vendorString = 64; // vendor string
constexpr std::size_t productString = 64;
constexpr std::size_t pinLabel = sizeof(VstPinProperties::label);
constexpr std::size_t pinShortLabel = sizeof(VstPinProperties::shortLabel);
} // namespace VstTextSize

// Hosts index these records by byte offset; a change here breaks every host.
static_assert(sizeof(void*) == 8, "the layouts below are those of 64-bit hosts");
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, reserved1) == 64);
static_assert(offsetof(AEffect, reserved2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);

static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, left) == 2 && offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6);

static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstEvents) == 32);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);

static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, reserved2) == 31);

static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);

} // namespace TESK
