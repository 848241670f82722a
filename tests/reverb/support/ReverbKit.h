#pragma once

// The reverb measuring kit, shared by every reverb test. Link `reverb_test_kit` (tests/reverb/support) and
// include this header; tests that drive a script line through the whole engine also include
// ScriptedReverb.h and link engine_vm.
//
// How to use it:
// - Impulse response of an effect driven directly, the way the engine drives it (install, reset, in-place
//   processSample): captureImpulseResponse(effect, rate, seconds). Set the effect's fields first; they stay
//   as set. Through the engine: ScriptedReverb("FDNReverb4Effect(1.0, 0.005, 1, 0.5, 0)", rate).impulse(s).
// - Decay: measureRT60(ir, rate) fits the Schroeder backward integral between -5 and -35 dB and extrapolates
//   to 60 dB (in seconds, NaN when the curve never reaches the lower end). Remove the direct sound first
//   (withoutDirectSound) when dry is not 0, or it weighs on the integral. octaveBandRT60 does the same on
//   the response through an octave band-pass (125 Hz to 8 kHz make sense at 44.1 kHz and above); it fits
//   -5 to -25 dB by default, as band-limited tails are shorter on the noise floor. Expect 10 to 15 % of
//   spread from mixing and line discretisation, more in the lowest band.
// - Stereo: tailCorrelation(left, right, from, to) is the normalised correlation at lag 0 (1 for equal
//   channels, near 0 for decorrelated tails).
// - Robustness: runNoise(effect, rate, seconds, ...) feeds seeded white noise then silence through the
//   effect and reports whether every output was finite and the largest magnitude; the seed is in the report
//   for failure messages.
// - Silence: firstSoundAfterReset(effect, samples) resets and feeds silence; -1 when every output was 0.
// - All reverbs alike: ReverbLineUp.h holds one table line per reverb keyword and builds an effect from a
//   script line as the engine does (effectFromLine), without the rest of the engine; needs engine_vm.
// - Real-time safety: AllocationCounter counts every operator new of the process while it is armed (the kit
//   replaces the global operator new for the test program that links it); wrap the processSample calls.
//
// The measures are independent of the code they check: plain double-precision formulas from the
// definitions, never numbers taken from the reverb under test. Keep renders short (a second or two per
// response): the suites run under sanitizers.

#include "tests/reverb/support/AllocationCounter.h"
#include "tests/reverb/support/DecayMeasures.h"
#include "tests/reverb/support/ResponseCapture.h"
