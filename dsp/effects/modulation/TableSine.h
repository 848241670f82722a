#pragma once

#include <cmath>
#include <cstdint>

namespace TESK {

// The sine oscillator the flanger and phaser read: a 1024-point table of one period (entry i is
// sinf(i * w), w = 2 pi / 1024 rounded to float, the product in single precision: the same entries as the
// process-wide 1024-point table) with linear interpolation, and phase accumulators kept within one period.
//
// The table is the module's own copy, built on first use by tableSine1024 (call it at construction, on the
// GUI thread); reading it needs no OS layer, so an effect works whether or not one exists.

constexpr double kTwoPi = 6.283185307179586;
// Table entries per radian: 1024 / 2 pi.
constexpr double kTableSineScale = 162.97466144647606;

// The 1024 entries; built once, thread-safe, never freed.
const float* tableSine1024();

// Linear interpolation in table at phase radians; the phase should lie within [0, 2 pi).
inline float tableSine(const float* table, double phase) {
    const double x = phase * kTableSineScale;
    const int32_t i = static_cast<int32_t>(x);
    const float a = table[i & 1023];
    const float b = table[(i + 1) & 1023];
    return a + (b - a) * static_cast<float>(x - static_cast<double>(i));
}

// phase + increment brought into [0, 2 pi). Float phases that grow without bound stop moving at slow rates
// once an increment falls below half their spacing; wrapping every step keeps the rate exact for hours. A
// non-finite result restarts at 0.
inline double advancePhase(double phase, double increment) {
    double next = phase + increment;
    if (next >= 0.0 && next < kTwoPi) return next;
    if (!std::isfinite(next)) return 0.0;
    if (next >= kTwoPi && next < 2.0 * kTwoPi) return next - kTwoPi;
    if (next < 0.0 && next >= -kTwoPi)
        next += kTwoPi;
    else
        next = std::fmod(next, kTwoPi) + (next < 0.0 ? kTwoPi : 0.0);
    return next < kTwoPi ? next : 0.0;
}

// Radians per sample of an oscillator at hz cycles per second times factor (1 for the plain rate) at an
// integer sample rate; 0 when either is unusable.
inline double phaseIncrement(float hz, double factorTimesTwoPi, int32_t sampleRate) {
    if (sampleRate <= 0) return 0.0;
    const double increment = static_cast<double>(hz) * factorTimesTwoPi / static_cast<double>(sampleRate);
    return std::isfinite(increment) ? increment : 0.0;
}

// The flanger's and phaser's sweep LFO one sample on at hz: 2 pi taken as 6.2832 per cycle, so it runs a
// hair fast; their sound depends on it.
inline double advanceSweepPhase(double phase, float hz, int32_t sampleRate) {
    return advancePhase(phase, phaseIncrement(hz, 6.2832, sampleRate));
}

} // namespace TESK
