#pragma once

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// The host side of the callback for adapter tests: it answers the version, the sample rate and (when
// `hasTimeInfo`) a time-info record the test fills, and records every call the plug-in makes. The callback
// reaches the one live FakeVstHost through a process-wide pointer, as a real host would through its own
// globals.
class FakeVstHost {
public:
    struct Call {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        float opt;
        std::vector<uint8_t> midi; // the bytes of a processEvents call's single MIDI event
    };

    FakeVstHost() { active() = this; }
    ~FakeVstHost() { active() = nullptr; }
    FakeVstHost(const FakeVstHost&) = delete;
    FakeVstHost& operator=(const FakeVstHost&) = delete;

    static intptr_t callback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        FakeVstHost* host = active();
        if (host == nullptr) return 0;
        Call call{opcode, index, value, opt, {}};
        if (opcode == HostOpcode::processEvents && ptr != nullptr) {
            const auto* events = static_cast<const VstEvents*>(ptr);
            if (events->numEvents > 0 && events->events[0]->type == VstEventType::midi) {
                const auto* midi = reinterpret_cast<const VstMidiEvent*>(events->events[0]);
                for (char byte : midi->midiData) call.midi.push_back(static_cast<uint8_t>(byte));
            }
        }
        host->calls.push_back(call);
        switch (opcode) {
            case HostOpcode::version:
                return host->version;
            case HostOpcode::getSampleRate:
                return host->sampleRate;
            case HostOpcode::getTime:
                return host->hasTimeInfo ? reinterpret_cast<intptr_t>(&host->timeInfo) : 0;
            case HostOpcode::ioChanged:
            case HostOpcode::beginEdit:
            case HostOpcode::endEdit:
            case HostOpcode::processEvents:
                return 1;
            default:
                return 0;
        }
    }

    // The calls with the given opcode, in order.
    std::vector<Call> callsOf(int32_t opcode) const {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.opcode == opcode) found.push_back(call);
        return found;
    }
    // Opcodes of the edit and automation calls as "begin 0", "automate 0 0.5", "end 0".
    std::vector<std::string> automation() const {
        std::vector<std::string> found;
        for (const Call& call : calls) {
            if (call.opcode == HostOpcode::beginEdit) found.push_back("begin " + std::to_string(call.index));
            if (call.opcode == HostOpcode::endEdit) found.push_back("end " + std::to_string(call.index));
            if (call.opcode == HostOpcode::automate)
                found.push_back("automate " + std::to_string(call.index) + " " + std::to_string(call.opt));
        }
        return found;
    }

    intptr_t version = kVstInterfaceVersion;
    intptr_t sampleRate = 48000;
    bool hasTimeInfo = false;
    VstTimeInfo timeInfo{};
    std::vector<Call> calls;

private:
    static FakeVstHost*& active() {
        static FakeVstHost* host = nullptr;
        return host;
    }
};

} // namespace TESK
