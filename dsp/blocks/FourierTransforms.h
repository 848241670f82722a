#pragma once

namespace TESK {

// Discrete Fourier transforms of arrays in polar form (magnitudes and phases, both float), for analysis off
// the audio path (the instrument's pitch estimation uses dftRealForward). X_j = sum x_k e^(-2 pi i jk / n)
// forward; the inverse uses +i and scales by 1/n. Magnitudes come from the fast square root (fast log2 and
// pow2) and are exactly 0 where the squared magnitude is 0.
//
// Any thread; no state. The direct DFT allocates four arrays of n doubles per call, the FFT forms one array
// of 2n floats; all are freed before the call returns. n <= 0 does nothing.

// Direct O(n^2) DFT in place, any n. Inverse: magnitudes receive the real part and phases 0.
void dftPolar(float* magnitudes, float* phases, int n, bool inverse);
void dftPolarForward(float* magnitudes, float* phases, int n);
void dftPolarInverse(float* magnitudes, float* phases, int n);
// Replaces n real values by the magnitudes of their DFT.
void dftRealForward(float* values, int n);

// In-place radix-2 FFT of n complex values stored as (re, im) pairs; sign -1 forward, +1 the unscaled
// inverse. Does nothing unless n is a power of two.
void fftComplex(float* data, int n, int sign);
// The FFT on polar arrays; nothing unless n is a power of two (1 included). The inverse scales by 1/n and,
// unlike dftPolarInverse, answers magnitude and phase.
void fftPolarForward(float* magnitudes, float* phases, int n);
void fftPolarInverse(float* magnitudes, float* phases, int n);
// dftRealForward through the FFT (powers of two only).
void fftRealForward(float* values, int n);

} // namespace TESK
