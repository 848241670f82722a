/*
 * Runs the stereo feedback delay. For each sample, each channel's loop signal is its tap at
 * delayTime plus its input, times the clamped feedback. The loop signal passes through the shared
 * band-pass and is written at the write index. The output taps at tapDelayL and tapDelayR are then
 * read, and both lines' indices advance. The rings are sized through setHeadroom and
 * setSampleRate. checkFilterSettings copies type, gain, frequency and Q into the filter and
 * designs it on request. The tap delays are refreshed once per 64 samples, counted in
 * updateCounter.
 */
#include "dsp/effects/modulation/Delay1.h"

#include "dsp/effects/modulation/ModulatedRead.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

namespace TESK {

namespace {

// processSample refreshes the tap delays once per this many samples.
constexpr int32_t kRefreshMask = 63;

// NaN gives 0, and anything else is clamped, so a feedback of 1.5 is used as 1.
float usableFeedback(float feedback) {
    if (std::isnan(feedback)) return 0.0f;
    return std::clamp(feedback, -1.0f, 1.0f);
}

// The sample trunc(delay * rate) + 1 behind the next write.
float tapAt(const EfficientDelayLine& line, float seconds) {
    // Example: delayTime 0.5 s at 44.1 kHz gives 22050 + 1 = 22051 samples back from the write
    // index.
    const uint32_t back = wholeDelaySamples(line.sampleRate * seconds) + 1u;
    return line.buffer[(line.writeIndex - back) & line.mask];
}

} // namespace

Delay1::Delay1() : EffectBase("Delay1") {
    lineL.resize();
    lineR.resize();
    setHeadroom(kModulationHeadroom);
    filter.redesignOnRetarget = true;
    // Designed at the base sample rate so the filter has coefficients before the first processed
    // sample.
    checkFilterSettings(static_cast<double>(sampleRate), true);
}

Delay1::Delay1(float initialFeedback, float initialSpread, float initialDelayTime, float initialFrequency,
               float initialQ, float initialDry, float initialWet)
    : Delay1() {
    feedback = initialFeedback;
    spread = initialSpread;
    delayTime = initialDelayTime;
    filterFrequency = initialFrequency;
    filterQ = initialQ;
    dry = initialDry;
    wet = initialWet;
    // The delegated constructor used the default fields, so the taps and the filter are recomputed
    // from the new ones.
    tapDelaysFor(delayTime, spread, tapDelayL, tapDelayR);
    checkFilterSettings(static_cast<double>(sampleRate), true);
}

// Example: time 0.5 and spread -0.1 give left 0.5 - 0.025 = 0.475 and right 0.5; spread 0.4 gives
// right 0.4. NaN spread fails both tests and leaves both taps at time.
void Delay1::tapDelaysFor(float time, float spreadValue, float& left, float& right) {
    const double t = time;
    const double s = spreadValue;
    left = time;
    right = time;
    if (s > 0.0) {
        right = static_cast<float>(t - 0.5 * s * t);
    } else if (s < 0.0) {
        left = static_cast<float>(t + 0.5 * s * t);
    }
}

void Delay1::setHeadroom(float seconds) {
    lineL.modulationHeadroom = seconds;
    lineR.modulationHeadroom = seconds;
    lineL.resize();
    lineR.resize();
}

void Delay1::disableModulation() {
    setHeadroom(0.0f);
}

void Delay1::enableModulation() {
    setHeadroom(kModulationHeadroom);
}

void Delay1::checkFilterSettings(double rate, bool design) {
    // filter.sampleRate is widened to double before it is compared with rate.
    const bool differ = filter.type != kBandPass || filter.gainDb != 0.0f ||
                        filter.frequency != filterFrequency || filter.q != filterQ ||
                        static_cast<double>(filter.sampleRate) != rate;
    if (!differ) return;
    filter.type = kBandPass;
    filter.gainDb = 0.0f;
    filter.frequency = filterFrequency;
    filter.q = filterQ;
    // Without design, only the settings are written and the old coefficients stay.
    if (design) filter.calculateCoefficients(false, rate);
}

void Delay1::setSampleRate(float newRate) {
    EffectBase::setSampleRate(newRate);
    // The base class still receives a NaN rate, but the lines and the filter keep their previous
    // rate.
    if (std::isnan(newRate)) return;
    lineL.sampleRate = newRate;
    lineR.sampleRate = newRate;
    lineL.resize();
    lineR.resize();
    checkFilterSettings(static_cast<double>(newRate), true);
}

void Delay1::processSample(float* outL, float* outR, float inL, float inR) {
    // Frequency and Q are copied every sample without a design call here; only the constructor,
    // setSampleRate and reset design.
    filter.frequency = filterFrequency;
    filter.q = filterQ;
    // updateCounter is set to 1 after a refresh, so the next refresh comes 64 calls later, when it
    // reaches 64.
    if ((updateCounter & kRefreshMask) == 0) {
        if (filter.type != kBandPass || filter.gainDb != 0.0f ||
            filter.sampleRate != static_cast<float>(sampleRate)) {
            filter.type = kBandPass;
            filter.gainDb = 0.0f;
        }
        tapDelaysFor(delayTime, spread, tapDelayL, tapDelayR);
        updateCounter = 1;
    } else {
        ++updateCounter;
    }

    const float gain = usableFeedback(feedback);
    // The feedback path always reads at delayTime; spread only moves the output taps.
    float loopL = (tapAt(lineL, delayTime) + inL) * gain;
    float loopR = (tapAt(lineR, delayTime) + inR) * gain;
    filter.processStereoSample(&loopL, &loopR, loopL, loopR);
    // Written as a negated comparison so that NaN, which fails <=, is caught along with infinity.
    if (!(std::fabs(loopL) <= FLT_MAX && std::fabs(loopR) <= FLT_MAX)) {
        // Non-finite input reached the loop: keep it out of the filter and the rings.
        std::fill(std::begin(filter.memoryL), std::end(filter.memoryL), 0.0f);
        std::fill(std::begin(filter.memoryR), std::end(filter.memoryR), 0.0f);
        loopL = finiteOrZero(loopL);
        loopR = finiteOrZero(loopR);
    }

    // The feedback taps above and the output taps below index from the same writeIndex, so a tap
    // equal to delayTime reads the same sample the loop used.
    lineL.buffer[lineL.writeIndex & lineL.mask] = loopL;
    lineR.buffer[lineR.writeIndex & lineR.mask] = loopR;
    const float tapL = tapAt(lineL, tapDelayL);
    const float tapR = tapAt(lineR, tapDelayR);
    ++lineL.writeIndex;
    ++lineL.readIndex;
    ++lineR.writeIndex;
    ++lineR.readIndex;

    *outL = finiteOrZero(inL * dry + tapL * wet);
    *outR = finiteOrZero(inR * dry + tapR * wet);
}

// The filter is redesigned from the current fields before its state is reset.
void Delay1::reset() {
    lineL.clear();
    lineR.clear();
    checkFilterSettings(static_cast<double>(sampleRate), true);
    filter.reset();
}

bool Delay1::isTransparent() {
    return dry == 1.0f && wet == 0.0f;
}

float* Delay1::argumentField(int32_t position) {
    switch (position) {
        case 0:
            return &feedback;
        case 1:
            return &spread;
        case 2:
            return &delayTime;
        case 3:
            return &filterFrequency;
        case 4:
            return &filterQ;
        case 5:
            return &dry;
        case 6:
            return &wet;
        default:
            return nullptr;
    }
}

int32_t Delay1::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
