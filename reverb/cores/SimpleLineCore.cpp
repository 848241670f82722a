/*
 * Stores the shared core settings and passes line lengths, offsets and the rate to the bank,
 * recalculating the core when a setter's flag asks. start gives every line its default length and
 * runs one recalculation once all settings are in place; setPairsFrom lets a core supply its own
 * gain rule.
 */
#include "reverb/cores/SimpleLineCore.h"

namespace TESK {

SimpleLineCore::SimpleLineCore(int32_t lineCount) : bank(lineCount) {}

SimpleLineCore::~SimpleLineCore() = default;

void SimpleLineCore::start(const float* lengths) {
    for (int32_t i = 0; i < bank.count(); ++i) bank.setLength(i, lengths[i], true);
    // Qualified calls run this class's setters rather than any override; false defers the work to
    // the re-size and recalculate below.
    SimpleLineCore::setDecayTime(false, 1.0f);
    SimpleLineCore::setDamping(false, 0.0f);
    SimpleLineCore::setToneDamping(false, 0.0f);
    SimpleLineCore::setSampleRate(false, 44100.0f);
    bank.resizeAll();
    recalculate();
}

void SimpleLineCore::setDecayTime(bool recalculateNow, float seconds) {
    decayTime = seconds;
    if (recalculateNow) recalculate();
}

void SimpleLineCore::clear() {
    bank.clear();
}

void SimpleLineCore::setSampleRate(bool recalculateNow, float rate) {
    sampleRate = rate;
    // The bank re-sizes first, because recalculate reads each line's length and rate.
    bank.setSampleRate(rate, recalculateNow);
    if (recalculateNow) recalculate();
}

void SimpleLineCore::setDamping(bool recalculateNow, float amount) {
    damping = amount;
    if (recalculateNow) recalculate();
}

void SimpleLineCore::setToneDamping(bool recalculateNow, float amount) {
    toneDamping = amount;
    if (recalculateNow) recalculate();
}

void SimpleLineCore::setLineLength(int32_t i, bool recalculateNow, float length) {
    // An index outside the bank is ignored; the flag re-sizes the line but recomputes no gains.
    if (i < 0 || i >= bank.count()) return;
    bank.setLength(i, length, recalculateNow);
}

void SimpleLineCore::spreadFrom(int32_t from, bool recalculateNow, float seconds) {
    for (int32_t j = from; j < bank.count(); ++j)
        bank.setOffset(j, (j & 1) == 0 ? seconds : -seconds, recalculateNow);
    if (recalculateNow) recalculate();
}

void SimpleLineCore::setPairsFrom(float (*gainRule)(int32_t, float, float)) {
    for (int32_t i = 0; i < bank.count(); ++i) {
        const SimpleDelayLine& line = bank.lines[static_cast<size_t>(i)];
        bank.setPairs(i, gainRule(line.length, line.sampleRate, decayTime), damping, toneDamping, sampleRate);
    }
}

} // namespace TESK
