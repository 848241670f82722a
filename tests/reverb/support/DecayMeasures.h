#pragma once

#include <cstddef>
#include <vector>

namespace TESK::test {

// Schroeder's backward integral of the squared response in dB relative to the total energy: entry n is
// 10 log10(sum of ir[k]^2 for k >= n / total). -inf where nothing is left.
std::vector<double> schroederCurveDb(const std::vector<float>& ir);

// Reverberation time in seconds: a least-squares line through the Schroeder curve between fromDb and
// toDb (both negative, fromDb above toDb), extrapolated to -60 dB. NaN when the curve does not reach toDb
// or the fit has no downward slope.
double measureRT60(const std::vector<float>& ir, double sampleRate, double fromDb = -5.0,
                   double toDb = -35.0);

// The response through an octave-wide band-pass around centreHz (two cascaded second-order sections of
// constant 0 dB peak gain), the same design at any rate.
std::vector<float> octaveBand(const std::vector<float>& ir, double sampleRate, double centreHz);

// measureRT60 of octaveBand(ir, rate, centreHz).
double octaveBandRT60(const std::vector<float>& ir, double sampleRate, double centreHz, double fromDb = -5.0,
                      double toDb = -25.0);

// Normalised correlation at lag 0 of samples [from, to) of two signals: 1 for equal ones, -1 for inverted,
// near 0 for unrelated; 0 when either is silent there.
double tailCorrelation(const std::vector<float>& left, const std::vector<float>& right, size_t from,
                       size_t to);

// The response with its first sample reduced by the dry gain: what is left when the direct path of an
// impulse of 1 through gain `dry` is taken out.
std::vector<float> withoutDirectSound(std::vector<float> ir, float dry);

// Sum of squares of samples [from, to).
double energy(const std::vector<float>& signal, size_t from, size_t to);

} // namespace TESK::test
