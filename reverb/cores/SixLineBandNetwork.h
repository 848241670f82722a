#pragma once

#include "dsp/blocks/Allpass.h"
#include "dsp/blocks/OnePoleFilter.h"
#include "reverb/cores/BandSettings.h"
#include "reverb/cores/EfficientFDNBase.h"

#include <cstdint>

namespace TESK {

// What the two six-line networks share: an EfficientFDNBase of six lines whose lengths are a room-size
// factor times six default lengths (the spread curve is that factor; the plain spread is always 0), a
// three-band decay per line and an all-pass per line. The base's line gains set the mid-band decay; a
// one-pole low-pass per line and band scales the band below the low crossover and above the high crossover
// so that they decay lowDecayFactor and highDecayFactor times as long (correction a^(1/factor) / a on a
// line of gain a, applied as a shelf: high x + (x - lp(x)) * (c - 1), low x + lp(x) * (c - 1)).
//
// Loop safety: factors are used within [kMinBandFactor, kMaxBandFactor] (NaN as 1) and the low crossover is
// the smaller of the two, so a single shelf never lifts a line's loop above its mid gain a^(1/factor) < 1.
// When both bands ring longer than the mid band, the two shelves may overlap; the peak of the cascade is
// then looked up across the band and the line gain lowered so that no frequency loops at or above
// kMaxBandLoopGain.
//
// One owner thread (through the owning effect). Setters on the owner's thread may allocate (line
// re-sizes); the network steps of the derived cores and recalculate() with unchanged rates allocate nothing.
class SixLineBandNetwork : public EfficientFDNBase {
public:
    static constexpr int32_t kLines = 6;
    static constexpr float kMinBandFactor = 0.01f;
    static constexpr float kMaxBandFactor = 100.0f;
    static constexpr float kMaxBandLoopGain = 0.999f;
    // Highest rate the lines are sized for; a higher rate runs the network at this one.
    static constexpr float kMaxSampleRate = 192000.0f;

    // defaultLengths: six lengths in samples at 44.1 kHz, which the room-size factor scales.
    explicit SixLineBandNetwork(const float (&defaultLengths)[kLines]);
    ~SixLineBandNetwork() override;

    // The base clear, then lineOut zeroed; all-pass lines and filter memories keep their contents.
    void clear() override;
    // These lines take no spread: the spread and every offset become 0.
    void setDelaySpread(bool recalculate, float seconds) override;
    // A room-size factor: line k becomes size * its default length.
    void setDelaySpreadCurve(bool recalculate, float size) override;
    // The base operation (a rate that is not above 0 is ignored, rates above kMaxSampleRate run at it), then
    // every band filter's rate.
    void setSampleRate(bool recalculate, float rate) override;
    // Stores the four band settings, then recalculate().
    virtual void setBands(float lowDecayFactor, float highDecayFactor, float lowCrossover,
                          float highCrossover);
    // True when the decay time or one of the four band settings differs from what the network holds.
    bool bandsDiffer(const BandSettings& bands) const;
    // The owning effect's hand-over: the four band settings stored, the decay time set (without
    // recalculating) when it differs, then recalculate().
    void takeBands(const BandSettings& bands);

    // Zeroes every memory of the network (lines, line outputs, all-passes, band filters): what a step does
    // when a value that is not finite turned up, so the network starts again from silence.
    virtual void silence();

    float lineOut[kLines] = {};
    OnePoleFilter highBand[kLines];
    OnePoleFilter lowBand[kLines];
    float highCorrection[kLines] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float lowCorrection[kLines] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    Allpass lineAllpass[kLines];
    float lowDecayFactor = 1.0f;
    float highDecayFactor = 1.0f;
    float lowCrossover = 100.0f;   // Hz
    float highCrossover = 5000.0f; // Hz

protected:
    // After the base recalculation: each line's band filters take the crossovers (line k: lowX[k], highX[k],
    // redesigned only when a cutoff or the rate changed), its corrections follow its gain and the factors,
    // and its gain is lowered where both shelves together would loop too loud.
    void recalculateBands(const float (&lowX)[kLines], const float (&highX)[kLines]);
    // The high-band shelf on x with line k's filter.
    float highShelf(int32_t k, float x) {
        const float lp = highBand[k].process(x, highBand[k].memories[1]);
        return x + (x - lp) * (highCorrection[k] - 1.0f);
    }
    // The low-band shelf on x with line k's filter.
    float lowShelf(int32_t k, float x) {
        return x + lowBand[k].process(x, lowBand[k].memories[1]) * (lowCorrection[k] - 1.0f);
    }
    // Flips the anti-denormal offsets of the filters of the bands that ran this step.
    void stepBandOffsets(bool high, bool low);
    // Line k's all-pass on x: z the delayed sample, x - 0.5 z written, 0.5 (x - 0.5 z) + z returned.
    float allpassStep(int32_t k, float x) {
        EfficientDelayLine& line = lineAllpass[k].line;
        const float z = line.buffer[line.readIndex++ & line.mask];
        const float w = x - 0.5f * z;
        line.buffer[line.writeIndex++ & line.mask] = w;
        return 0.5f * w + z;
    }
    // Writes x * gain into line k and answers the sample its delay delivers.
    float loopStep(int32_t k, float x) {
        EfficientDelayLine& line = lines[static_cast<size_t>(k)];
        line.buffer[line.writeIndex++ & line.mask] = x * lineGain[static_cast<size_t>(k)];
        return line.buffer[line.readIndex++ & line.mask];
    }
    // Line k's sample `behind` samples before the one written last.
    float tapBehind(int32_t k, uint32_t behind) const {
        const EfficientDelayLine& line = lines[static_cast<size_t>(k)];
        return line.buffer[(line.writeIndex - 1u - behind) & line.mask];
    }
    // The whole samples in `seconds` at the network's rate, for the fixed output taps.
    uint32_t samplesAt(float seconds) const;

private:
    // Points of the band-peak search: direct current, then 10 Hz to half the rate evenly in log frequency.
    // First-order shelves change little within a sixth of an octave, so the grid finds the peak within a
    // fraction of a per cent, which kMaxBandLoopGain leaves room for.
    static constexpr int32_t kPeakPoints = 64;

    // The largest magnitude of line k's two shelves in cascade over the grid.
    double bandPeak(int32_t k) const;
    // cos and sin of the grid's angular frequencies at the current rate.
    void tabulatePeakGrid();

    double peakCos[kPeakPoints] = {};
    double peakSin[kPeakPoints] = {};

    float defaultLength[kLines];
};

} // namespace TESK
