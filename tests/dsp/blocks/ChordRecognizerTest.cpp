#include "dsp/blocks/ChordRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace TESK {
namespace {

void hold(std::initializer_list<int> notes) {
    clearChordNotes();
    for (int note : notes) chordNoteOn(note);
    recognizeChord();
}

TEST(ChordRecognizer, RecognisesRootAndKind) {
    struct Case {
        const char* what;
        std::initializer_list<int> notes;
        int root;
        int kind;
    };
    const Case cases[] = {
        {"C major", {60, 64, 67}, 0, 1},
        {"D minor", {62, 65, 69}, 2, 2},
        {"C diminished seventh: the first of four candidates", {60, 63, 66, 69}, 0, 5},
        {"C dominant seventh wins over the triad", {60, 64, 67, 70}, 0, 3},
        {"C minor seventh", {48, 63, 67, 70}, 0, 4},
        {"C suspended second", {60, 62, 67}, 0, 6},
        {"C suspended fourth, tried before F suspended second", {60, 65, 67}, 0, 7},
        {"an inversion keeps its root", {64, 67, 72}, 0, 1},
        {"A minor over several octaves", {33, 72, 88}, 9, 2},
        {"a fifth alone is no chord", {60, 67}, 0, 0},
        {"nothing held", {}, 0, 0},
    };
    for (const Case& c : cases) {
        hold(c.notes);
        EXPECT_EQ(chordRoot(), c.root) << c.what;
        EXPECT_EQ(chordType(), c.kind) << c.what;
    }
    // A note off takes the pitch class out again.
    hold({60, 64, 67});
    chordNoteOff(76);
    recognizeChord();
    EXPECT_EQ(chordType(), 0);
}

TEST(ChordRecognizer, JustIntonationAboveTheRoot) {
    hold({62, 65, 69});                                    // D minor
    EXPECT_FLOAT_EQ(justIntonationFactor(65), 1.0090756f); // minor third, 6/5
    EXPECT_FLOAT_EQ(justIntonationFactor(69), 1.0011299f); // fifth, 3/2
    EXPECT_FLOAT_EQ(justIntonationFactor(62), 1.0f);
    EXPECT_FLOAT_EQ(justIntonationFactor(68), 1.0f); // tritone

    // Every factor is the just ratio over the equal-tempered one.
    const double ratios[12] = {1, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4,  4.0 / 3,
                               1, 3.0 / 2,   8.0 / 5, 5.0 / 3, 16.0 / 9, 15.0 / 8};
    for (int k = 0; k < 12; ++k) {
        const double expected = k == 6 ? 1.0 : ratios[k] / std::pow(2.0, k / 12.0);
        EXPECT_NEAR(justIntonationFactor(62 + k), expected, 1e-6) << k;
    }

    // A chord on C retunes too: its root class is 0, but it is recognised.
    hold({60, 64, 67});
    EXPECT_FLOAT_EQ(justIntonationFactor(64), 0.99212563f);
    // Without a chord every note keeps equal temperament.
    hold({60, 67});
    EXPECT_EQ(justIntonationFactor(64), 1.0f);
}

TEST(ChordRecognizer, NegativeNotesStayInsideTheTable) {
    clearChordNotes();
    chordNoteOn(-8); // pitch class 4
    chordNoteOn(-12);
    chordNoteOn(-5);
    recognizeChord();
    EXPECT_EQ(chordType(), 1);
    EXPECT_FLOAT_EQ(justIntonationFactor(-8), 0.99212563f);
}

} // namespace
} // namespace TESK
