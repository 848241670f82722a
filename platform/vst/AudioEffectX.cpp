/*
 * Extends the base opcode switch: the 2.4 requests are answered here and every other opcode falls
 * through to AudioEffect::dispatcher, so open, close, editor and chunk handling stay in one place.
 * Text and pin requests let the plug-in fill a buffer of ours and copy only a terminated result
 * into the host's memory. The calls back to the host check indices before sending, and keep the
 * host's answers only when they are in range.
 */
#include "platform/vst/AudioEffectX.h"

#include "platform/vst/HostText.h"

#include <cstring>
#include <limits>

namespace TESK {

namespace {

// The plug-in fills a zeroed record of ours; only a terminated copy reaches the host's record.
template <typename Fill> std::intptr_t fillPinProperties(void* hostRecord, Fill&& fill) {
    // Without a host record, fill is never called and the answer is 0.
    if (!hostRecord) return 0;
    VstPinProperties pin{};
    if (!fill(&pin)) return 0;
    // Forcing the last byte means a label written to full length still reaches the host
    // terminated.
    pin.label[sizeof(pin.label) - 1] = '\0';
    pin.shortLabel[sizeof(pin.shortLabel) - 1] = '\0';
    // Copies the whole record, so the host's memory must hold a full VstPinProperties.
    std::memcpy(hostRecord, &pin, sizeof(pin));
    return 1;
}

} // namespace

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt) {
    switch (opcode) {
        case EffectOpcode::processEvents:
            // Without an event list the plug-in is not called and the host gets 0.
            return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
        case EffectOpcode::canBeAutomated:
            return canParameterBeAutomated(index) ? 1 : 0;
        case EffectOpcode::getProgramNameIndexed:
            return fillHostText(ptr, VstTextSize::programName, [&](char* text) {
                // The host's value is the category and index the program index; value is cut to 32
                // bits.
                return getProgramNameIndexed(static_cast<std::int32_t>(value), index, text) ? 1 : 0;
            });
        case EffectOpcode::getInputProperties:
            return fillPinProperties(ptr,
                                     [&](VstPinProperties* pin) { return getInputProperties(index, pin); });
        case EffectOpcode::getOutputProperties:
            return fillPinProperties(ptr,
                                     [&](VstPinProperties* pin) { return getOutputProperties(index, pin); });
        case EffectOpcode::getPlugCategory:
            return getPlugCategory();
        case EffectOpcode::setBypass:
            // Any nonzero value turns bypass on.
            return setBypass(value != 0) ? 1 : 0;
        case EffectOpcode::getEffectName:
            return fillHostText(ptr, VstTextSize::effectName,
                                [&](char* text) { return getEffectName(text) ? 1 : 0; });
        case EffectOpcode::getVendorString:
            return fillHostText(ptr, VstTextSize::vendorString,
                                [&](char* text) { return getVendorString(text) ? 1 : 0; });
        case EffectOpcode::getProductString:
            return fillHostText(ptr, VstTextSize::productString,
                                [&](char* text) { return getProductString(text) ? 1 : 0; });
        case EffectOpcode::getVendorVersion:
            return getVendorVersion();
        case EffectOpcode::vendorSpecific:
            return vendorSpecific(index, value, ptr, opt);
        case EffectOpcode::canDo:
            // A null question answers 0, meaning "do not know".
            return ptr ? canDo(static_cast<const char*>(ptr)) : 0;
        case EffectOpcode::getVstVersion:
            return getVstVersion();
        case EffectOpcode::startProcess:
            return startProcess();
        case EffectOpcode::stopProcess:
            return stopProcess();
        case EffectOpcode::setTotalSampleToProcess:
            return value; // "as many as you like": offline hosts read the echo as agreement
        case EffectOpcode::getCurrentMidiProgram:
            return -1; // no MIDI programs
        default:
            // Opcodes not handled above go to the base switch, which answers 0 for unknown ones.
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

void AudioEffectX::resume() {
    // Only an answer of exactly 1 counts; -1 and 0 do not request MIDI.
    if ((cEffect.flags & EffectFlag::isSynth) || canDo("receiveVstMidiEvent") == 1)
        callHost(HostOpcode::wantMidi, 0, 1);
}

std::int32_t AudioEffectX::getPlugCategory() {
    return (cEffect.flags & EffectFlag::isSynth) ? PlugCategory::synth : PlugCategory::unknown;
}

VstTimeInfo* AudioEffectX::getTimeInfo(std::int32_t filter) {
    // The host answers with an address as an integer; 0 becomes null.
    return reinterpret_cast<VstTimeInfo*>(callHost(HostOpcode::getTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    // A null list is never sent to the host.
    return events && callHost(HostOpcode::processEvents, 0, 0, events) != 0;
}

bool AudioEffectX::ioChanged() {
    return callHost(HostOpcode::ioChanged) != 0;
}

bool AudioEffectX::updateDisplay() {
    return callHost(HostOpcode::updateDisplay) != 0;
}

bool AudioEffectX::beginEdit(std::int32_t index) {
    // Same range rule as setParameterAutomated, so the host hears only of parameters it was told
    // about.
    if (index < 0 || index >= numParams) return false;
    return callHost(HostOpcode::beginEdit, index) != 0;
}

bool AudioEffectX::endEdit(std::int32_t index) {
    if (index < 0 || index >= numParams) return false;
    return callHost(HostOpcode::endEdit, index) != 0;
}

float AudioEffectX::updateSampleRate() {
    const std::intptr_t answer = callHost(HostOpcode::getSampleRate);
    // The host answers an integer. Example: 0, which is also the answer without a host, keeps the
    // current rate (44100 by default); 48000 replaces it.
    if (answer > 0 && answer <= 10'000'000) sampleRate = static_cast<float>(answer);
    return sampleRate;
}

std::int32_t AudioEffectX::updateBlockSize() {
    const std::intptr_t answer = callHost(HostOpcode::getBlockSize);
    // Zero, negative or oversized answers leave blockSize as it was, 1024 by default.
    if (answer > 0 && answer <= std::numeric_limits<std::int32_t>::max())
        blockSize = static_cast<std::int32_t>(answer);
    return blockSize;
}

} // namespace TESK
