#pragma once

#include <cstdint>

namespace TESK {

// Recognises a chord from the pitch classes held down and offers, for any note, the factor that retunes it
// from equal temperament to just intonation above the recognised root. Process-wide state without a lock:
// use it from one thread.
//
// Chord kinds: 0 none, 1 major triad, 2 minor triad, 3 dominant seventh, 4 minor seventh, 5 diminished
// seventh, 6 suspended second, 7 suspended fourth. The lowest qualifying pitch class is the root and a fuller
// chord wins over its subsets.

// Pitch class p (0 = C .. 11 = B) is held.
extern bool chordNotes[12];
// Root pitch class and kind of the last recognised chord; 0 when none.
extern int32_t chordRootClass;
extern int32_t chordKind;
// Whether the last recognition found a chord; a chord on C has root class 0 too.
extern bool chordRecognised;

// Note numbers are MIDI notes; the pitch class is taken modulo 12 (negative numbers included).
void chordNoteOn(int note);
void chordNoteOff(int note);
void clearChordNotes();
void recognizeChord();
int chordRoot();
int chordType();
// 1 when no chord is recognised; otherwise the just ratio of the note's interval above the root divided by
// its equal-tempered ratio (1 for the root and the tritone).
float justIntonationFactor(int note);

} // namespace TESK
