/*
 * Keeps the held pitch classes in a shared twelve-entry table and classifies them by testing
 * interval patterns above each held class, lowest first. The root and kind go into globals that
 * justIntonationFactor reads, so recognizeChord must run after note changes for the factor to
 * follow them.
 */
#include "dsp/blocks/ChordRecognizer.h"

namespace TESK {

bool chordNotes[12] = {};
int32_t chordRootClass = 0;
int32_t chordKind = 0;
bool chordRecognised = false;

namespace {

// Just ratio / 2^(k/12) for k = 0 .. 11: 1, 16/15, 9/8, 6/5, 5/4, 4/3, (tritone) 1, 3/2, 8/5, 5/3, 16/9,
// 15/8.
constexpr float kJustFactors[12] = {1.0f, 1.0067992f, 1.002261f,  1.0090756f,  0.99212563f, 0.9988714f,
                                    1.0f, 1.0011299f, 1.0079368f, 0.99100596f, 0.997744f,   0.9932467f};

int pitchClass(int note) {
    // Adding 12 before the second modulo maps negative notes into 0..11, so -1 gives 11.
    return ((note % 12) + 12) % 12;
}

// The chord kind with root r, or 0 when r roots none.
int32_t kindWithRoot(int r) {
    const auto has = [r](int interval) { return chordNotes[(r + interval) % 12]; };
    // Diminished seventh is tested first and needs no fifth; every later kind needs the perfect
    // fifth at 7.
    if (has(3) && has(6) && has(9)) return 5;
    if (!has(7)) return 0;
    if (has(4) && has(10)) return 3;
    if (has(3)) return has(10) ? 4 : (has(4) ? 1 : 2);
    if (has(4)) return 1;
    if (has(2)) return 6;
    if (has(5)) return 7;
    return 0;
}

} // namespace

void chordNoteOn(int note) {
    chordNotes[pitchClass(note)] = true;
}

void chordNoteOff(int note) {
    chordNotes[pitchClass(note)] = false;
}

void clearChordNotes() {
    for (bool& held : chordNotes) held = false;
}

void recognizeChord() {
    for (int r = 0; r < 12; ++r) {
        // A held class that roots nothing, such as a lone third, is passed over and the scan goes
        // on.
        if (!chordNotes[r]) continue;
        const int32_t kind = kindWithRoot(r);
        if (kind != 0) {
            chordRootClass = r;
            chordKind = kind;
            chordRecognised = true;
            return;
        }
    }
    chordRootClass = 0;
    chordKind = 0;
    chordRecognised = false;
}

int chordRoot() {
    return chordRootClass;
}

int chordType() {
    return chordKind;
}

float justIntonationFactor(int note) {
    if (!chordRecognised) return 1.0f;
    // The interval counts from the root class, so root 0 and note 64 give index 4.
    return kJustFactors[pitchClass(note - chordRootClass)];
}

} // namespace TESK
