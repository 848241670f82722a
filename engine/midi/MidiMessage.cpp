/*
 * Converts between the engine's MidiMessage record and raw MIDI bytes. The constructors and parse
 * normalise on the way in: a note on with velocity 0 becomes a note off, channels are reduced
 * modulo 16, and status kinds other than notes and control changes become kController with a
 * number above 127. The byte getters turn type and number back into status and data bytes, masking
 * every result to eight bits. Port and glide interval are packed into flags beside the bits the
 * queue's analysis sets. Two local helpers keep float and channel conversions in range.
 */
#include "engine/midi/MidiMessage.h"

#include <cmath>
#include <cstdio>

namespace TESK {

namespace {

// Float to int by truncation without the undefined behaviour of an out-of-range conversion: values from a
// constructor or a caller's field may be anything, NaN included (which gives 0).
int truncated(float x) {
    // Only NaN compares unequal to itself.
    if (!(x == x)) return 0;
    // Floats step by 128 just below 2^31, so 2147483520 is the largest float that fits in an int;
    // it and everything above saturate to the int maximum.
    if (x >= 2147483520.0f) return 2147483647;
    // -2^31 is exact in float; it and everything below give the int minimum.
    if (x <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(x);
}

int channelModulo16(int channel) {
    // The remainder keeps the sign of the dividend, so -3 gives -3, which becomes 0, while 35
    // gives 3.
    const int remainder = channel % 16;
    return remainder < 0 ? 0 : remainder;
}

} // namespace

MidiMessage::MidiMessage(int channelAndPort, int messageType, int messageNumber, int messageIntValue,
                         int64_t messageTime, float messageValue, float messageSecondValue) {
    // 35 stores channel 3 and port 2; setChannelAndPort keeps only the port's four low bits.
    setChannelAndPort(channelModulo16(channelAndPort), channelAndPort / 16);
    type = (messageType == kNoteOn && messageValue == 0.0f) ? kNoteOff : messageType;
    number = messageNumber;
    intValue = messageIntValue;
    value = messageValue;
    secondValue = messageSecondValue;
    time = messageTime;
    if (type == kController && number == kPitchBend) secondValue = 2.0f;
}

MidiMessage::MidiMessage(int status, int data1, int data2, int64_t messageTime) {
    parse(status, data1, data2, messageTime);
}

void MidiMessage::parse(int status, int data1, int data2, int64_t messageTime) {
    channel = status & 0x0F;
    time = messageTime;
    const int d1 = data1 & 0x7F;
    const int d2 = data2 & 0x7F;
    // Only these two are reset; flags, length and the two velocity bytes keep what the record
    // held.
    intValue = 0;
    secondValue = 0.0f;
    // The status high nibble minus 8: 0x80 gives 0 up to 0xE0 giving 6; 0xF0 gives 7 and a data
    // byte used as status gives a negative kind, both handled by default.
    int kind = ((status & 0xF0) - 0x80) >> 4;
    if (kind == 1 && d2 == 0) kind = 0;
    switch (kind) {
        case 0:
            type = kNoteOff;
            number = d1;
            value = static_cast<float>(d2);
            break;
        case 1:
            type = kNoteOn;
            number = d1;
            value = static_cast<float>(d2);
            break;
        case 2:
            type = kController;
            number = kChannelPressure;
            // The key in d1 is dropped; only the pressure in d2 survives.
            value = static_cast<float>(d2);
            break;
        case 3:
            type = kController;
            number = d1;
            value = static_cast<float>(d2);
            break;
        case 4:
            type = kController;
            number = kProgramChange;
            value = static_cast<float>(d1);
            break;
        case 5:
            type = kController;
            number = kChannelPressure;
            value = static_cast<float>(d1);
            break;
        case 6:
            type = kController;
            number = kPitchBend;
            // d2 is the MSB and d1 the LSB, so the centre bytes d1 0, d2 64 give 64.0, and d1 64,
            // d2 64 give 64.5.
            value = static_cast<float>(d2) + static_cast<float>(d1) / 128.0f;
            secondValue = 2.0f;
            break;
        default:
            type = kInvalid;
            number = 0;
            value = 0.0f;
            break;
    }
}

uint8_t MidiMessage::statusByte() const {
    const int ch = (channel >= 0 && channel < 16) ? channel : 0;
    // A type with no case, such as kInvalid, or a controller number outside every range below,
    // leaves the bare channel as status.
    int status = ch;
    switch (type) {
        case kNoteOn:
            status = 0x90 + ch;
            break;
        case kNoteOff:
            status = 0x80 + ch;
            break;
        case kController:
            if (number == kProgramChange)
                status = 0xC0 + ch;
            else if (number == kPitchBend)
                status = 0xE0 + ch;
            else if (number == kChannelPressure)
                status = 0xD0 + ch;
            else if (number >= 0 && number <= 127)
                status = 0xB0 + ch;
            break;
        case kSystem:
            // Always 0xFF; the channel is not added.
            status = 0xFF;
            break;
        default:
            break;
    }
    return static_cast<uint8_t>(status & 0xFF);
}

uint8_t MidiMessage::dataByte1() const {
    int byte = 0;
    switch (type) {
        case kNoteOn:
        case kNoteOff:
            byte = number;
            break;
        case kController:
            if (number == kProgramChange || number == kChannelPressure) {
                // Program and pressure travel in the first data byte, where parse read them from.
                byte = truncated(std::floor(value));
            } else if (number == kPitchBend) {
                // 127.99 rather than 128 keeps a full fraction below the next MSB step.
                byte = truncated((value - std::floor(value)) * 127.99f);
            } else {
                // A plain control change sends its controller number.
                byte = number;
            }
            break;
        default:
            break;
    }
    return static_cast<uint8_t>(byte & 0xFF);
}

uint8_t MidiMessage::dataByte2() const {
    int byte = 0;
    switch (type) {
        case kNoteOn:
            byte = truncated(value);
            break;
        case kController:
            // Pitch bend and plain controllers send the integer part of value, so a bend of 64.5
            // gives MSB 64; note off, program and pressure send 0 here.
            if (number != kProgramChange && number != kChannelPressure) byte = truncated(value);
            break;
        default:
            break;
    }
    return static_cast<uint8_t>(byte & 0xFF);
}

uint8_t MidiMessage::dataByte3() const {
    // Adds 0.5, then truncates towards zero: 2.0 gives 2 and 1.6 gives 2.
    return static_cast<uint8_t>(truncated(secondValue + 0.5f) & 0xFF);
}

void MidiMessage::setChannelAndPort(int newChannel, int newPort) {
    channel = channelModulo16(newChannel);
    // Bits 16 to 19; a port of 17 stores 1 and -1 stores 15.
    flags = (flags & ~kPortBits) | ((static_cast<uint64_t>(newPort) & 0xF) << kPortShift);
}

void MidiMessage::setGlideInterval(int semitones) {
    const int limited = semitones < -15 ? -15 : (semitones > 15 ? 15 : semitones);
    flags &= ~kGlideBits;
    // Sign and magnitude: -3 sets kGlideNegative and stores 3 in bits 22 to 25; 20 is first
    // limited to 15.
    if (limited < 0) flags |= kGlideNegative;
    flags |= static_cast<uint64_t>(limited < 0 ? -limited : limited) << kGlideShift;
}

int MidiMessage::glideInterval() const {
    const int magnitude = static_cast<int>((flags >> kGlideShift) & 0xF);
    return (flags & kGlideNegative) ? -magnitude : magnitude;
}

void MidiMessage::print() const {
    const int key = channelKey();
    // value is truncated for display.
    const int v = truncated(value);
    switch (type) {
        case kNoteOn:
            std::printf("- MidiMessage NOTE ON:  ch%2d note%3d vel%3d \n", key, number, v);
            break;
        case kNoteOff:
            std::printf("- MidiMessage NOTE OFF: ch%2d note%3d vel%3d \n", key, number, v);
            break;
        case kController:
            std::printf("- MidiMessage MIDI CC:  ch%2d chan%3d val%3d \n", key, number, v);
            break;
        default:
            std::printf("- MidiMessage BAD!!!!!: ch%2d              \n", key);
            break;
    }
}

TextHolder midiNoteName(int note, bool flats) {
    static const char* const sharpNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "B"};
    static const char* const flatNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                              "Gb", "G",  "Ab", "A",  "Bb", "B"};
    TextHolder name;
    const int step = note % 12;
    // Only a negative remainder gives the empty name: -1 returns empty, but -12 leaves step 0 and
    // formats as C-2.
    if (step < 0) return name;
    // The octave is note / 12 - 1: 60 gives C4, and 61 with flats gives Db4.
    name.format("%s%d", (flats ? flatNames : sharpNames)[step], note / 12 - 1);
    return name;
}

int centredToMidi(float x) {
    // fmin/fmax rather than comparisons so that NaN ends up inside the range too.
    const float limited = std::fmax(0.0f, std::fmin(127.0f, x + 64.0f));
    // Adding 0.5 before truncation rounds: 0.6 becomes 64.6 and then 65, while -70 is held at 0.
    return static_cast<int>(limited + 0.5f);
}

float midiToCentred(int x) {
    // The inverse for whole values: 64 gives 0 and 127 gives 63.
    return static_cast<float>(x - 64);
}

} // namespace TESK
