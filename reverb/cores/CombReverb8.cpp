/*
 * Sets up the eight-line comb core. The two extra lines get their lengths before start receives
 * the eight comb lengths. Spread, length and recalculation go to SimpleLineCore helpers, while
 * clear and rate changes also reach the extra lines.
 */
#include "reverb/cores/CombReverb8.h"

namespace TESK {

CombReverb8::CombReverb8() : SimpleLineCore(kLines) {
    // Each extra line gets its sample count at 44.1 kHz, then setLength, before start runs.
    const int32_t extraLengths[2] = {556, 441};
    for (int32_t k = 0; k < 2; ++k) {
        extraLines[k].samples44k = extraLengths[k];
        extraLines[k].setLength();
    }
    const float lengths[kLines] = {1005, 1091, 1171, 1311, 1422, 1491, 1557, 1617};
    start(lengths);
}

CombReverb8::~CombReverb8() = default;

void CombReverb8::clear() {
    SimpleLineCore::clear();
    for (SimpleDelayLine& line : extraLines) line.clear();
}

void CombReverb8::setDelaySpread(bool recalculateNow, float seconds) {
    spreadFrom(0, recalculateNow, seconds);
}

void CombReverb8::setSampleRate(bool recalculateNow, float rate) {
    // The extra lines take the rate first. Without recalculateNow only the rate is stored, and
    // their length waits for a later setLength.
    for (SimpleDelayLine& line : extraLines) {
        line.sampleRate = rate;
        if (recalculateNow) line.setLength();
    }
    SimpleLineCore::setSampleRate(recalculateNow, rate);
}

void CombReverb8::setDelayLength(int32_t line, bool recalculateNow, float length) {
    setLineLength(line, recalculateNow, length);
}

void CombReverb8::recalculate() {
    setPairsFrom(SimpleLineBank::combGain);
}

} // namespace TESK
