/*
 * Four-line comb core over SimpleLineCore: it starts from fixed lengths and forwards length and
 * spread changes to the base. recalculate gives each line a comb gain from its length, rate and
 * decay time, then sets its damping pairs and output normaliser.
 */
#include "reverb/cores/CombReverb4.h"

namespace TESK {

CombReverb4::CombReverb4() : SimpleLineCore(kLines) {
    const float lengths[kLines] = {801, 1171, 1317, 1801};
    start(lengths);
}

CombReverb4::~CombReverb4() = default;

void CombReverb4::setDelaySpread(bool recalculateNow, float seconds) {
    spreadFrom(1, recalculateNow, seconds);
}

void CombReverb4::setDelayLength(int32_t line, bool recalculateNow, float length) {
    setLineLength(line, recalculateNow, length);
}

void CombReverb4::recalculate() {
    for (int32_t i = 0; i < kLines; ++i) {
        const SimpleDelayLine& line = bank.lines[static_cast<size_t>(i)];
        const float gain = SimpleLineBank::combGain(line.length, line.sampleRate, decayTime);
        bank.setPairs(i, gain, damping, toneDamping, sampleRate);
        // With normalise on, a gain of 0.5 gives a normaliser of 2. A gain of 0, or normalise off,
        // gives 1, which avoids division by zero.
        normalisers[i] = normalise && gain > 0.0f ? 1.0f / gain : 1.0f;
    }
}

} // namespace TESK
