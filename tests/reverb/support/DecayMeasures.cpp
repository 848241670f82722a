/*
 * Measures a rendered response with double-precision formulas: a backward energy integral in dB, a
 * line fitted to its decay for the reverberation time, the same after an octave band-pass, the
 * lag-0 correlation of two channels, and windowed energy. measureRT60 builds on schroederCurveDb,
 * and octaveBandRT60 chains octaveBand into measureRT60.
 */
#include "tests/reverb/support/DecayMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace TESK::test {

std::vector<double> schroederCurveDb(const std::vector<float>& ir) {
    // The extra trailing zero lets the backward sum start without a special case; remaining[n]
    // ends up as the energy of ir[n..end].
    std::vector<double> remaining(ir.size() + 1, 0.0);
    for (size_t n = ir.size(); n-- > 0;)
        remaining[n] = remaining[n + 1] + static_cast<double>(ir[n]) * static_cast<double>(ir[n]);
    std::vector<double> curve(ir.size());
    const double total = remaining[0];
    // An empty or all-zero response has total 0, so every entry is -inf; samples after the last
    // non-zero one are -inf too.
    for (size_t n = 0; n < ir.size(); ++n)
        curve[n] = remaining[n] > 0.0 && total > 0.0 ? 10.0 * std::log10(remaining[n] / total)
                                                     : -std::numeric_limits<double>::infinity();
    return curve;
}

double measureRT60(const std::vector<float>& ir, double sampleRate, double fromDb, double toDb) {
    const std::vector<double> curve = schroederCurveDb(ir);
    // The fit covers [first, last), where first is the first point at or below fromDb and last is
    // the first point below toDb. NaN results when the curve never drops below toDb or fewer than
    // two points fall in that range.
    size_t first = 0;
    while (first < curve.size() && curve[first] > fromDb) ++first;
    size_t last = first;
    while (last < curve.size() && curve[last] >= toDb) ++last;
    if (last >= curve.size() || last < first + 2) return std::numeric_limits<double>::quiet_NaN();
    // Least squares of dB against seconds.
    double sumT = 0, sumY = 0, sumTT = 0, sumTY = 0;
    const auto count = static_cast<double>(last - first);
    for (size_t n = first; n < last; ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        sumT += t;
        sumY += curve[n];
        sumTT += t * t;
        sumTY += t * curve[n];
    }
    // Least-squares slope in dB per second: a fit falling 100 dB per second gives -60 / -100 = 0.6
    // s.
    const double slope = (count * sumTY - sumT * sumY) / (count * sumTT - sumT * sumT);
    if (!(slope < 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return -60.0 / slope;
}

std::vector<float> octaveBand(const std::vector<float>& ir, double sampleRate, double centreHz) {
    const double w0 = 2.0 * std::numbers::pi * centreHz / sampleRate;
    // One-octave bandwidth (the 1.0 factor) and 0 dB gain at centreHz; coefficients are divided by
    // a0, and b1 is zero.
    const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2.0 * 1.0 * w0 / std::sin(w0));
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> signal(ir.begin(), ir.end());
    // Running the same section twice cascades two sections, which steepens the skirts while the
    // gain at centre stays 1. Each pass starts from zero state.
    for (int pass = 0; pass < 2; ++pass) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : signal) {
            const double y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    return std::vector<float>(signal.begin(), signal.end());
}

double octaveBandRT60(const std::vector<float>& ir, double sampleRate, double centreHz, double fromDb,
                      double toDb) {
    return measureRT60(octaveBand(ir, sampleRate, centreHz), sampleRate, fromDb, toDb);
}

double tailCorrelation(const std::vector<float>& left, const std::vector<float>& right, size_t from,
                       size_t to) {
    // to is clamped to the shorter signal; when from is at or past it, the sums stay 0 and the
    // answer is 0.
    to = std::min({to, left.size(), right.size()});
    double lr = 0, ll = 0, rr = 0;
    for (size_t n = from; n < to; ++n) {
        const double l = left[n], r = right[n];
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    if (ll <= 0.0 || rr <= 0.0) return 0.0;
    return lr / std::sqrt(ll * rr);
}

std::vector<float> withoutDirectSound(std::vector<float> ir, float dry) {
    if (!ir.empty()) ir[0] -= dry;
    return ir;
}

double energy(const std::vector<float>& signal, size_t from, size_t to) {
    double sum = 0;
    for (size_t n = from; n < std::min(to, signal.size()); ++n)
        sum += static_cast<double>(signal[n]) * static_cast<double>(signal[n]);
    return sum;
}

} // namespace TESK::test
