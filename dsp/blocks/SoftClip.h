#pragma once

namespace TESK {

// The saturators' clipping curve: the identity up to the knee, then a tanh shoulder with slope 1 at the knee
// that approaches +-1. A knee of 1 or more clips hard at +-1. Any thread; no state.
float softClip(float x, float knee);

// softClip over count values in place, in vector registers without branches: eight at a time where the
// processor has AVX2, four otherwise, with the same values bit for bit. The shoulder's tanh is within a few
// units in the last place of the library's, so the curve differs from softClip's only by float rounding
// (below 1e-7). The values must be finite (the oversamplers make them so).
void softClipBlock(float* values, int count, float knee);
// The same four at a time on every processor: what softClipBlock gives where AVX2 is missing.
void softClipBlockFourLanes(float* values, int count, float knee);

// The same curve with the shoulder evaluated in double precision, and without the hard clip: a knee above 1
// gives a shoulder that rises from the knee towards 2 * knee - 1.
float softClipDouble(float x, float knee);

} // namespace TESK
