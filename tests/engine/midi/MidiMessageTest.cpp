/*
 * Checks that MidiMessage turns raw status and data bytes into a typed record, and builds bytes
 * back from that record, using tables of cases that are checked one by one. The record keeps a
 * type, channel, number, a float value and a secondValue. It also keeps analysis fields (length,
 * flags, endVelocity, port), which parse must leave alone. The last tests cover the free helpers
 * for note names and centred values, print's one-line format and MidiLearner's default state.
 * Several cases pin down where information is lost, such as release velocity and the fraction of a
 * pitch bend.
 */
#include "engine/midi/MidiLearner.h"
#include "engine/midi/MidiMessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace TESK;

// The channel is the low nibble of the status even for invalid and system bytes, so 0xF8 gives 8
// and 0xFF gives 15. A pitch bend's value is MSB plus LSB/128, so 0x7F 0x7F gives 127 + 127/128 =
// 127.9921875.
TEST(MidiMessage, BytesBecomeRecordsForEveryKindOfMessage) {
    const struct Case {
        int status, data1, data2;
        int type, channel, number;
        float value, secondValue;
    } cases[] = {
        {0x90, 0x3C, 0x40, MidiMessage::kNoteOn, 0, 60, 64.0f, 0.0f},
        {0x90, 0x3C, 0x00, MidiMessage::kNoteOff, 0, 60, 0.0f, 0.0f}, // note on at velocity 0
        {0x85, 0x3C, 0x22, MidiMessage::kNoteOff, 5, 60, 34.0f, 0.0f},
        {0xA3, 0x3C, 0x50, MidiMessage::kController, 3, 148, 80.0f, 0.0f}, // key of poly pressure dropped
        {0xBF, 0x07, 0x64, MidiMessage::kController, 15, 7, 100.0f, 0.0f},
        {0xC4, 0x05, 0x33, MidiMessage::kController, 4, 144, 5.0f, 0.0f},
        {0xD1, 0x50, 0x11, MidiMessage::kController, 1, 148, 80.0f, 0.0f},
        {0xE0, 0x00, 0x40, MidiMessage::kController, 0, 147, 64.0f, 2.0f},
        {0xE0, 0x7F, 0x7F, MidiMessage::kController, 0, 147, 127.9921875f, 2.0f},
        {0x92, 0xBC, 0xC0, MidiMessage::kNoteOn, 2, 60, 64.0f, 0.0f}, // data bytes taken modulo 128
        {0xF8, 0x3C, 0x40, MidiMessage::kInvalid, 8, 0, 0.0f, 0.0f},
        {0xFF, 0x01, 0x02, MidiMessage::kInvalid, 15, 0, 0.0f, 0.0f},
        {0x40, 0x3C, 0x40, MidiMessage::kInvalid, 0, 0, 0.0f, 0.0f}, // no running status
    };
    for (const Case& c : cases) {
        // The status in hex names the failing row in gtest's output.
        SCOPED_TRACE(testing::Message() << std::hex << "status 0x" << c.status);
        // The timestamp 1234 must come through unchanged, while intValue, flags and length start
        // at zero.
        const MidiMessage m(c.status, c.data1, c.data2, 1234);
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.number, c.number);
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.secondValue, c.secondValue);
        EXPECT_EQ(m.intValue, 0);
        EXPECT_EQ(m.time, 1234);
        EXPECT_EQ(m.flags, 0u);
        EXPECT_EQ(m.length, 0);
    }
}

TEST(MidiMessage, ParseKeepsTheAnalysisFields) {
    MidiMessage m(0x90, 60, 100, 0);
    m.length = 500;
    m.setChannelAndPort(3, 2);
    m.flags |= MidiMessage::kLegato;
    m.endVelocity = 90;
    // parse rewrites type and channel from the new bytes but must keep the length, port, legato
    // flag and endVelocity set before it.
    m.parse(0xB1, 7, 10, 77);
    EXPECT_EQ(m.type, MidiMessage::kController);
    EXPECT_EQ(m.channel, 1);
    EXPECT_EQ(m.length, 500);
    EXPECT_EQ(m.port(), 2);
    EXPECT_TRUE(m.flags & MidiMessage::kLegato);
    EXPECT_EQ(m.endVelocity, 90);
}

TEST(MidiMessage, RecordsBecomeBytesAgain) {
    // Each row: the bytes read, and the bytes the record builds back. What differs is what the record
    // does not keep: release velocities, the key of polyphonic pressure, unused data bytes.
    const struct Case {
        int in[3];
        // The fourth output is dataByte3, which the rows show as 2 only for pitch bend, the same
        // as its secondValue.
        int out[4];
    } cases[] = {
        {{0x93, 0x3C, 0x40}, {0x93, 0x3C, 0x40, 0}}, {{0x93, 0x3C, 0x00}, {0x83, 0x3C, 0x00, 0}},
        {{0x85, 0x3C, 0x22}, {0x85, 0x3C, 0x00, 0}}, {{0xA3, 0x3C, 0x50}, {0xD3, 0x50, 0x00, 0}},
        {{0xB2, 0x07, 0x64}, {0xB2, 0x07, 0x64, 0}}, {{0xC4, 0x05, 0x33}, {0xC4, 0x05, 0x00, 0}},
        {{0xDE, 0x50, 0x11}, {0xDE, 0x50, 0x00, 0}}, {{0xE0, 0x00, 0x40}, {0xE0, 0x00, 0x40, 2}},
        {{0xE7, 0x00, 0x7F}, {0xE7, 0x00, 0x7F, 2}}, {{0xF8, 0x01, 0x02}, {0x08, 0x00, 0x00, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "status 0x" << c.in[0]);
        const MidiMessage m(c.in[0], c.in[1], c.in[2], 0);
        EXPECT_EQ(m.statusByte(), c.out[0]);
        EXPECT_EQ(m.dataByte1(), c.out[1]);
        EXPECT_EQ(m.dataByte2(), c.out[2]);
        EXPECT_EQ(m.dataByte3(), c.out[3]);
    }
}

TEST(MidiMessage, EveryControlChangeAndNoteSurvivesTheRoundTrip) {
    for (int status : {0x90, 0x9F, 0xB0, 0xBA}) {
        for (int d1 = 0; d1 < 128; ++d1) {
            // Velocity starts at 1 because a note on with velocity 0 reads back as a note off
            // (0x93 0x00 builds 0x83 above), so its status would not survive the round trip.
            for (int d2 = 1; d2 < 128; ++d2) {
                const MidiMessage m(status, d1, d2, 0);
                ASSERT_EQ(m.statusByte(), status) << d1 << " " << d2;
                ASSERT_EQ(m.dataByte1(), d1);
                ASSERT_EQ(m.dataByte2(), d2);
            }
        }
    }
}

TEST(MidiMessage, PitchBendBytesUseAFractionBelowOneStep) {
    // The fraction is scaled by 127.99, so a bend read back from bytes loses one from any LSB above 0.
    MidiMessage bend(0, MidiMessage::kController, MidiMessage::kPitchBend, 0, 0, 64.5f, 0.0f);
    EXPECT_EQ(bend.secondValue, 2.0f);
    EXPECT_EQ(bend.statusByte(), 0xE0);
    // 64.5 splits into 64 and a fraction of 0.5, and 0.5 × 127.99 = 63.995 is cut down to 63.
    EXPECT_EQ(bend.dataByte1(), 63);
    EXPECT_EQ(bend.dataByte2(), 64);
    EXPECT_EQ(bend.dataByte3(), 2);
    // For example, LSB 64 reads as 64/128 = 0.5 and builds back as 63.
    for (int lsb = 1; lsb < 128; ++lsb) EXPECT_EQ(MidiMessage(0xE0, lsb, 10, 0).dataByte1(), lsb - 1);
}

TEST(MidiMessage, BuiltMessagesOfOtherNumbersAndTypes) {
    const struct Case {
        int type, channel, number;
        float value;
        int out[3];
    } cases[] = {
        {MidiMessage::kController, 4, 200, 33.7f, {0x04, 200, 33}}, // unknown controller: channel only
        {MidiMessage::kController, 2, 144, 9.9f, {0xC2, 9, 0}},
        {MidiMessage::kController, 2, 148, 99.5f, {0xD2, 99, 0}},
        {MidiMessage::kSystem, 2, 5, 5.0f, {0xFF, 0, 0}},
        {MidiMessage::kInvalid, 6, 5, 5.0f, {0x06, 0, 0}},
        {7, 6, 5, 5.0f, {0x06, 0, 0}},
        {MidiMessage::kNoteOn, 16, 60, 100.0f, {0x90, 60, 100}}, // channel beyond 15 builds channel 0
        {MidiMessage::kNoteOn, -3, 60, 100.0f, {0x90, 60, 100}},
        {MidiMessage::kNoteOn, 1, 60, 1e30f, {0x91, 60, 0xFF}}, // absurd values stay defined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " number " << c.number);
        MidiMessage m;
        m.type = c.type;
        m.channel = c.channel;
        m.number = c.number;
        m.value = c.value;
        EXPECT_EQ(m.statusByte(), c.out[0]);
        EXPECT_EQ(m.dataByte1(), c.out[1]);
        EXPECT_EQ(m.dataByte2(), c.out[2]);
    }
}

TEST(MidiMessage, ConstructorSplitsChannelAndPortAndTurnsSilentNoteOnsIntoNoteOffs) {
    // 18 is port 1 × 16 + channel 2, and channelKey gives back the combined 18. Velocity 0 turns
    // the note on into a note off, while intValue, time and secondValue pass through.
    const MidiMessage silent(18, MidiMessage::kNoteOn, 60, 7, 99, 0.0f, 0.5f);
    EXPECT_EQ(silent.type, MidiMessage::kNoteOff);
    EXPECT_EQ(silent.channel, 2);
    EXPECT_EQ(silent.port(), 1);
    EXPECT_EQ(silent.channelKey(), 18);
    EXPECT_EQ(silent.intValue, 7);
    EXPECT_EQ(silent.time, 99);
    EXPECT_EQ(silent.secondValue, 0.5f);

    const MidiMessage negative(-1, MidiMessage::kNoteOn, 60, 0, 0, 1.0f, 0.0f);
    EXPECT_EQ(negative.type, MidiMessage::kNoteOn);
    EXPECT_EQ(negative.channel, 0);
    EXPECT_EQ(negative.port(), 0);

    // 16 × 17 + 5 = 277 splits into channel 5 and port 17, which is kept as 17 & 15 = 1.
    const MidiMessage highPort(16 * 17 + 5, MidiMessage::kController, 7, 0, 0, 1.0f, 0.0f);
    EXPECT_EQ(highPort.channel, 5);
    EXPECT_EQ(highPort.port(), 1); // only the port's four lowest bits are kept

    const MidiMessage empty;
    EXPECT_EQ(empty.type, MidiMessage::kInvalid);
    EXPECT_EQ(empty.time, 0);
}

TEST(MidiMessage, GlideIntervalIsLimitedAndLeavesTheOtherFlagsAlone) {
    const struct Case {
        int set, get;
    } cases[] = {{-20, -15}, {20, 15}, {-15, -15}, {15, 15}, {-3, -3}, {7, 7}, {0, 0}};
    for (const Case& c : cases) {
        MidiMessage m;
        m.setChannelAndPort(9, 15);
        m.flags |= MidiMessage::kLegato | MidiMessage::kLegatoTarget;
        // Setting -9 first makes each case prove that a later call replaces the interval instead
        // of merging with it. Values clamp to ±15, and port 15, channel 9 and both legato flags
        // must stay as set.
        m.setGlideInterval(-9);
        m.setGlideInterval(c.set);
        EXPECT_EQ(m.glideInterval(), c.get) << c.set;
        EXPECT_EQ(m.port(), 15);
        EXPECT_EQ(m.channel, 9);
        EXPECT_EQ(m.flags & (MidiMessage::kLegato | MidiMessage::kLegatoTarget),
                  MidiMessage::kLegato | MidiMessage::kLegatoTarget);
    }
}

TEST(MidiMessage, NoteNamesAndCentredValues) {
    const struct Case {
        int note;
        bool flats;
        const char* name;
    } names[] = {{60, false, "C4"}, {61, true, "Db4"}, {61, false, "C#4"}, {0, false, "C-1"},
                 {-1, false, ""},   {69, false, "A4"}, {127, true, "G9"},  {70, true, "Bb4"}};
    // The octave is note / 12 − 1, so 60 is C4 and 0 is C-1. Flats pick Db over C#, and a negative
    // note gives an empty name.
    for (const auto& c : names) EXPECT_EQ(std::string(midiNoteName(c.note, c.flats).getText()), c.name);

    const struct {
        float x;
        int midi;
    } centred[] = {{0.0f, 64}, {-64.0f, 0}, {-100.0f, 0}, {63.0f, 127}, {90.0f, 127}, {0.4f, 64}, {0.5f, 65}};
    // centredToMidi adds 64, rounds 0.5 up and clamps to 0..127: 0.4 → 64.4 → 64, 0.5 → 64.5 → 65,
    // 90 → 154 → 127.
    for (const auto& c : centred) EXPECT_EQ(centredToMidi(c.x), c.midi) << c.x;
    // The inverse subtracts 64, so the ends 0 and 127 map to -64 and 63.
    EXPECT_EQ(midiToCentred(0), -64.0f);
    EXPECT_EQ(midiToCentred(127), 63.0f);
}

// The last case prints ch19, which is the combined channel key 16 + 3 and not the channel alone.
// Invalid messages print only the channel, followed by blank fields.
TEST(MidiMessage, PrintWritesOneLinePerMessage) {
    const struct Case {
        MidiMessage message;
        const char* line;
    } cases[] = {
        {MidiMessage(0x91, 60, 100, 0), "- MidiMessage NOTE ON:  ch 1 note 60 vel100 \n"},
        {MidiMessage(0x81, 60, 3, 0), "- MidiMessage NOTE OFF: ch 1 note 60 vel  3 \n"},
        {MidiMessage(0xB2, 7, 90, 0), "- MidiMessage MIDI CC:  ch 2 chan  7 val 90 \n"},
        {MidiMessage(0xF8, 0, 0, 0), "- MidiMessage BAD!!!!!: ch 8              \n"},
        {MidiMessage(16 + 3, MidiMessage::kNoteOn, 5, 0, 0, 9.0f, 0.0f),
         "- MidiMessage NOTE ON:  ch19 note  5 vel  9 \n"},
    };
    for (const Case& c : cases) {
        // Stdout is captured around each print so the whole line, trailing space and newline
        // included, must match exactly.
        testing::internal::CaptureStdout();
        c.message.print();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

// A learner made with the default constructor reports itself as active.
TEST(MidiLearner, AnswersActive) {
    MidiLearner learner;
    EXPECT_TRUE(learner.isActive());
}
