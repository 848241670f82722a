#pragma once

// Steady-state measurement on sines for the block tests: the amplitude of a signal's component at a known
// frequency by a least-squares fit of a sine and a cosine, which needs no whole number of periods and
// ignores any other component only as far as it is orthogonal over the window.

#include <cmath>
#include <functional>
#include <vector>

namespace TESK::test {

constexpr double kTwoPi = 6.283185307179586477;

// Amplitude at w radians per sample of sample(n) over n = from .. from + count - 1.
inline double fittedAmplitude(const std::function<double(int)>& sample, double w, int from, int count) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int n = from; n < from + count; ++n) {
        const double s = std::sin(w * n), c = std::cos(w * n), y = sample(n);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return std::hypot(a, b);
}

// Steady-state gain of a per-sample process on a unit sine at w radians per sample: settle samples are run
// and dropped, then the output amplitude is fitted over measure samples.
template <typename Process>
double sineGain(Process&& process, double w, int settle = 20000, int measure = 20000) {
    std::vector<double> out(static_cast<size_t>(settle + measure));
    for (int n = 0; n < settle + measure; ++n) out[n] = process(static_cast<float>(std::sin(w * n)));
    return fittedAmplitude([&](int n) { return out[n]; }, w, settle, measure);
}

} // namespace TESK::test
