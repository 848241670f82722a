#pragma once

#include <cstdint>

namespace TESK {

// The fields of a MIDI channel message that the sampled instrument acts on. The instrument sits below the
// engine, whose MIDI records it may not include, so an embedding caller copies these few fields across
// (from a MidiMessage: type, time, channel, number, value, secondValue and port()).
struct InstrumentMessage {
    static constexpr int32_t kNoteOn = 0;
    static constexpr int32_t kNoteOff = 1; // a note on with velocity 0 arrives as a note off
    static constexpr int32_t kController = 2;

    int32_t type = kNoteOff;
    int64_t time = 0;
    int32_t channel = 0;      // 0 .. 15
    int32_t port = 0;         // 0 .. 15
    int32_t number = 0;       // key or controller number
    float value = 0.0f;       // velocity or controller value
    float secondValue = 0.0f; // tuning offset of a note in semitones

    int32_t extendedChannel() const { return channel + 16 * port; }
};

} // namespace TESK
