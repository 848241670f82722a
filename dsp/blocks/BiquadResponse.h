#pragma once

namespace TESK {

class BiquadFilter;

// Response curves of BiquadFilter designs, for editors that draw what a filter does. Every design here is a
// fresh filter at 96000 Hz with the automatic pass-through rules in force, whatever rate the audio runs at.
// Any thread; no state, no allocation. Magnitudes go through the fast log2, so they carry its small error.

// Magnitude in dB at atFrequency of a filter with these settings.
float biquadMagnitudeDb(int type, float gainDb, float frequency, float q, double atFrequency);

// Magnitude in dB at atFrequency of the coefficients an existing 96000 Hz design holds.
float designedMagnitudeDb(const BiquadFilter& designedAt96k, double atFrequency);

// A three-decade logarithmic frequency axis: values[0] is lo (up to the approximation), the last value lies
// just below hi.
void fillLogFrequencies(float* values, int count, float lo, float hi);

// Adds 0.1 * scale * (magnitude in dB at frequencies[i]) to curve[i]; changes nothing when the design is an
// identity (inactive) or count < 1.
void addBiquadResponse(const float* frequencies, float* curve, int count, int type, double gainDb,
                       double frequency, double q, double scale);

} // namespace TESK
