#pragma once

#include "core/text/TextHolder.h"

#include <cstdint>

namespace TESK {

// One MIDI channel message as the engine keeps it: a plain 64-byte record, copied member by member, with
// the time in frames, the channel and port, and the fields the queue's note analysis fills in (length,
// legato marks, glide interval, end velocity). Converts raw MIDI bytes into the record and back.
//
// Any thread; a record belongs to whoever holds it. Nothing here allocates except midiNoteName.
// There is no running status: every message needs its status byte.
class MidiMessage {
public:
    // type
    static constexpr int32_t kNoteOn = 0;
    static constexpr int32_t kNoteOff = 1;
    static constexpr int32_t kController = 2; // the kind is in number
    static constexpr int32_t kSystem = 3;     // status 0xFF
    static constexpr int32_t kInvalid = 4;    // fills empty queue slots

    // number of a kController message beyond the 128 control changes
    static constexpr int32_t kProgramChange = 144;
    static constexpr int32_t kPitchBend = 147;
    static constexpr int32_t kChannelPressure = 148;

    // flags
    static constexpr uint64_t kLegato = 1ull << 1;
    static constexpr uint64_t kDetached = 1ull << 2;
    static constexpr uint64_t kLegatoTarget = 1ull << 15;
    static constexpr int kPortShift = 16; // four bits
    static constexpr uint64_t kPortBits = 0xFull << kPortShift;
    static constexpr uint64_t kGlideNegative = 1ull << 21;
    static constexpr int kGlideShift = 22; // four bits of magnitude
    static constexpr uint64_t kGlideBits = kGlideNegative | (0xFull << kGlideShift);

    // The invalid message: type 4, every other field 0.
    MidiMessage() = default;
    // channelAndPort = port x 16 + channel. A note on with value 0 is stored as a note off; a pitch bend
    // (kController, kPitchBend) always gets secondValue 2.
    MidiMessage(int channelAndPort, int type, int number, int intValue, int64_t time, float value,
                float secondValue);
    // From raw bytes: the invalid message, then parse.
    MidiMessage(int status, int data1, int data2, int64_t time);

    // Fills channel, time, type, number, intValue, value and secondValue from the bytes; flags, length and
    // the velocity bytes stay as they are. Data bytes are taken modulo 128. Polyphonic pressure is kept
    // as channel pressure without its key; system and stray data bytes give the invalid type.
    void parse(int status, int data1, int data2, int64_t time);

    // The record as MIDI bytes, each the low eight bits of the result. dataByte3 is secondValue rounded
    // (2 for a pitch bend). A channel outside 0..15 builds channel 0.
    uint8_t statusByte() const;
    uint8_t dataByte1() const;
    uint8_t dataByte2() const;
    uint8_t dataByte3() const;

    // channel modulo 16 (a negative remainder gives 0); the port's four lowest bits go to the flags.
    void setChannelAndPort(int channel, int port);
    int port() const { return static_cast<int>((flags & kPortBits) >> kPortShift); }
    // port x 16 + channel: what the queue's queries compare.
    int channelKey() const { return port() * 16 + channel; }

    // Semitones to the next note, limited to -15..15.
    void setGlideInterval(int semitones);
    int glideInterval() const;

    bool isEarlierThan(const MidiMessage& other) const { return time < other.time; }
    bool isLaterThan(const MidiMessage& other) const { return time > other.time; }

    // One line on standard output, for debugging.
    void print() const;

    int32_t type = kInvalid;
    int64_t time = 0; // frames: the host's delta frames, or whatever time base the queue's user chooses
    int32_t channel = 0;
    int32_t number = 0; // note number, controller number 0..127, or 144, 147, 148
    int32_t intValue = 0;
    float value = 0.0f;       // velocity, controller value, program, pressure, or bend as MSB + LSB / 128
    float secondValue = 0.0f; // 2 for a pitch bend
    uint64_t flags = 0;
    int64_t length = 0; // note length in frames, from the note analysis
    int8_t endVelocity = 0;
    int8_t startVelocity = 0;
};

static_assert(sizeof(MidiMessage) == 64, "MidiMessage is a 64-byte record");

// "C4" for 60, "Db4" for 61 with flats; empty for a negative note.
TextHolder midiNoteName(int note, bool flats);
// Centre 0 maps to 64; the result is limited to 0..127.
int centredToMidi(float x);
float midiToCentred(int x);

} // namespace TESK
