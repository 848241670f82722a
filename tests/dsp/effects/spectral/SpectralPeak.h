#pragma once

// Where a signal's strongest component lies, for the pitch tests: the magnitude of its Hann-windowed
// discrete-time Fourier transform evaluated directly on a fine frequency grid, so the answer is not tied to
// FFT bins.

#include <cmath>
#include <complex>
#include <vector>

namespace TESK::test {

// |sum w[n] x[n] e^(-j 2 pi f n / rate)| over the whole of x, with a Hann window w.
inline double windowedMagnitude(const std::vector<float>& x, double frequency, double rate) {
    const double pi = 3.141592653589793238;
    const size_t n = x.size();
    std::complex<double> sum = 0.0;
    const std::complex<double> rotation = std::polar(1.0, -2.0 * pi * frequency / rate);
    std::complex<double> phasor = 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n));
        sum += window * static_cast<double>(x[i]) * phasor;
        phasor *= rotation;
        if (i % 1024 == 1023) phasor /= std::abs(phasor); // keep the rotation on the unit circle
    }
    return std::abs(sum) / static_cast<double>(n);
}

// The frequency between low and high where that magnitude is largest: searched in steps of step Hz, then
// around the best step in sixteenths of it.
inline double peakFrequency(const std::vector<float>& x, double rate, double low, double high, double step) {
    double best = low, largest = -1.0;
    for (double f = low; f <= high; f += step) {
        const double m = windowedMagnitude(x, f, rate);
        if (m > largest) largest = m, best = f;
    }
    const double coarse = best;
    for (double f = coarse - step; f <= coarse + step; f += step / 16.0) {
        const double m = windowedMagnitude(x, f, rate);
        if (m > largest) largest = m, best = f;
    }
    return best;
}

} // namespace TESK::test
