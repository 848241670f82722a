/*
 * Implements the automatic equaliser for both band counts. The constructor lays out geometric band
 * edges from 20 Hz, designs the band-splitting sections and the shelves, and fills a table of each
 * shelf's per-dB effect at every band centre. processSample splits each channel into bands and
 * follows each band's level, and every kControlInterval samples it runs controlStep. controlStep
 * turns the levels into wanted per-band gains and uses the table to solve for shelf gains. The
 * audio passes only through the shelf cascade; the band sections serve only measurement.
 */
#include "dsp/effects/spectral/MultibandClass.h"

#include "engine/script/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace TESK {

namespace {

constexpr double kPi = 3.141592653589793;
// Octaves between successive band edges and centres.
constexpr float kStep16 = 0.32137978f;
// Centres sit on every second edge, so centres are twice this apart: about 0.33 octave for 31
// bands, and about 0.64 octave with kStep16.
constexpr float kStep31 = 0.16316449642181396f;

// The default per-band targets in dB, band 0 first. The constructor copies them into targetLevel,
// and controlStep falls back on them when a level is NaN.
constexpr float kTargets16[16] = {-37.3f, -30.6f, -25.4f, -22.5f, -21.3f, -20.1f, -18.9f, -18.6f,
                                  -19.5f, -20.8f, -22.0f, -23.6f, -26.1f, -29.8f, -34.4f, -40.3f};
constexpr float kTargets31[31] = {-48.0f, -44.6f, -41.2f, -38.2f, -35.5f, -33.2f, -31.2f, -29.6f,
                                  -28.1f, -26.7f, -25.4f, -24.1f, -22.9f, -21.9f, -21.3f, -21.0f,
                                  -20.9f, -21.0f, -21.2f, -21.6f, -22.0f, -22.7f, -24.0f, -25.6f,
                                  -27.5f, -29.7f, -31.9f, -34.3f, -36.7f, -39.5f, -43.2f};

// 20 log10(2): dB per octave of amplitude.
constexpr float kDbPerOctave = 6.0206003f;
// A threshold of 0 would divide by zero in the gain computer; below this it makes no audible difference.
constexpr float kMinimumThreshold = 1.0e-6f;
// Input samples after the input gain are held within this (80 dB over full scale), so that a moment of
// absurd gain leaves nothing in the filters that takes seconds to die away.
constexpr float kInputLimit = 1.0e4f;
// Outputs are held within this, finite in any case.
constexpr float kOutputLimit = 1.0e20f;
// Shelf gains stay within +-this many dB. Past about 30 dB a sloped shelf spreads over most of the band
// range, the table's columns become nearly alike and the solver, chasing a wanted curve the shelves
// cannot reach (one hot band among quiet ones, or a band 40 dB over its target), runs the shelves away to
// thousands of dB until the output overflows. Within the bound it settles, on both forms.
constexpr float kMaxShelfDb = 24.0f;
// Past an exponent of 127 the fast power approximation returns meaningless bits.
constexpr float kMaxExponent = 127.0f;

constexpr int kLowPassType = 1;
constexpr int kHighPassType = 2;
constexpr int kLowShelfType = 10;
constexpr int kHighShelfType = 11;
constexpr double kShelfSlope = 8.0;
constexpr double kMinimumFrequency = 5.0; // Hz

// NaN becomes 0, and infinities are clamped to the limit like any other out-of-range value.
float boundedSample(float x, float limit) {
    if (std::isnan(x)) return 0.0f;
    return std::clamp(x, -limit, limit);
}

float boundedPow2(float exponent) {
    return fastPow2(std::min(exponent, kMaxExponent));
}

// Only NaN is replaced; an infinite value passes through, so callers clamp it afterwards where
// they need a finite one.
float finiteOr(float value, float fallback) {
    return std::isnan(value) ? fallback : value;
}

// The magnitude in dB of a designed section at phi = sin^2(pi f / rate): the same single-precision formula
// on the unnormalised coefficients that doubleBiquadMagnitudeDb evaluates, so the table built from one
// design per shelf and gain holds exactly the numbers that one design per table entry would give.
double sectionMagnitudeDb(const DoubleBiquadFilter& s, double phi) {
    const float p = static_cast<float>(phi);
    const float b0 = static_cast<float>(s.b0), b1 = static_cast<float>(s.b1), b2 = static_cast<float>(s.b2);
    const float a0 = static_cast<float>(s.a0), a1 = static_cast<float>(s.a1), a2 = static_cast<float>(s.a2);
    // This is the squared numerator magnitude as a polynomial in p. At p = 0 (DC) it is (b0 + b1 +
    // b2)^2, and at p = 1 (Nyquist) it reduces to (b0 - b1 + b2)^2. The denominator has the same
    // form in the a coefficients.
    const float n = (b0 + b1 + b2) * (b0 + b1 + b2) - 4.0f * p * (b0 * b1 + 4.0f * b0 * b2 + b1 * b2) +
                    16.0f * b0 * b2 * p * p;
    const float d = (a0 + a1 + a2) * (a0 + a1 + a2) - 4.0f * p * (a0 * a1 + 4.0f * a0 * a2 + a1 * a2) +
                    16.0f * a0 * a2 * p * p;
    // n and d are squared magnitudes, so 10 log10(n / d) = 3.0103 x (log2 n - log2 d) is the
    // amplitude response in dB.
    return 3.0103002f * (fastLog2(n) - fastLog2(d));
}

// A section designed the way doubleBiquadMagnitudeDb designs its local one: a freshly constructed section
// (copied, which is the same state) given the shelf's type, frequency and Q and the gain.
DoubleBiquadFilter measuringSection(const DoubleBiquadFilter& fresh, const DoubleBiquadFilter& shelf,
                                    double gainDb, double rate) {
    // Only type, frequency and q are taken from the shelf, so the live shelf's state and current
    // gain never enter the measurement.
    DoubleBiquadFilter section = fresh;
    section.type = shelf.type;
    section.gainDb = gainDb;
    section.frequency = shelf.frequency;
    section.q = shelf.q;
    section.calculateCoefficients(false, rate);
    return section;
}

} // namespace

template <int N> const float* MultibandClass<N>::defaultTargetLevels() {
    if constexpr (N == 16) {
        return kTargets16;
    } else {
        return kTargets31;
    }
}

template <int N>
MultibandClass<N>::MultibandClass()
    : EffectBase("MultibandClass<>"),
      interactionTable(new double[static_cast<size_t>(N) * N * kGainSteps]()) {
    std::fill(std::begin(bandGainL), std::end(bandGainL), 1.0);
    std::fill(std::begin(bandGainR), std::end(bandGainR), 1.0);
    std::copy(defaultTargetLevels(), defaultTargetLevels() + N, targetLevel);

    const float step = N == 16 ? kStep16 : kStep31;
    double edges[2 * N + 2];
    for (int i = 0; i < 2 * N + 2; ++i) {
        // Edge i lies at 20 x 2^((i - 1) x step) Hz, so edges[1] = 20 Hz is centre[0]. For N = 16,
        // band 0 spans about 16 to 25 Hz and centre[15] is near 16 kHz; for N = 31, centre[30] is
        // near 17.7 kHz.
        edges[i] = 20.0 * static_cast<double>(fastPow2(static_cast<float>(i - 1) * step));
    }
    for (int j = 0; j < N; ++j) {
        // Each band takes three consecutive edges and shares its upper edge with the next band's
        // lower edge, so the bands tile the range without gaps.
        lowerEdge[j] = edges[2 * j];
        centre[j] = edges[2 * j + 1];
        upperEdge[j] = edges[2 * j + 2];
    }

    const double rate = sampleRate;
    for (int j = 0; j < N; ++j) {
        DoubleBiquadFilter* sections[] = {&bandHighPass[j], &bandLowPass[j], &shelvesL[j], &shelvesR[j]};
        for (DoubleBiquadFilter* f : sections) f->minimumFrequency = kMinimumFrequency;

        bandHighPass[j].type = kHighPassType;
        bandHighPass[j].frequency = lowerEdge[j];
        bandLowPass[j].type = kLowPassType;
        bandLowPass[j].frequency = upperEdge[j];
        for (DoubleBiquadFilter* f : {&bandHighPass[j], &bandLowPass[j]}) {
            f->gainDb = 0.0;
            f->q = 0.0;
            f->calculateCoefficients(false, rate);
        }
        // Both channels get identical flat shelves. Each is designed with false and then true, the
        // same pair of calls that designFilters makes after a rate change.
        for (DoubleBiquadFilter* f : {&shelvesL[j], &shelvesR[j]}) {
            f->type = j == 0 ? kLowShelfType : kHighShelfType;
            f->frequency = j == 0 ? upperEdge[0] : lowerEdge[j];
            f->q = kShelfSlope;
            f->gainDb = 0.0;
            f->calculateCoefficients(false, rate);
            f->calculateCoefficients(true, rate);
        }
    }
    // The table has to exist before the first control step reads it. reset runs last, so
    // processing starts from cleared filters and zero gains.
    rebuildInteractionTable();
    printInteractionTable();
    reset();
}

template <int N> MultibandClass<N>::~MultibandClass() = default;

template <int N> void MultibandClass<N>::designFilters(double rate) {
    for (int j = 0; j < N; ++j) {
        if (bandLowPass[j].sampleRate != rate) bandLowPass[j].calculateCoefficients(false, rate);
        if (bandHighPass[j].sampleRate != rate) bandHighPass[j].calculateCoefficients(false, rate);
        // The shelves' next retarget would redesign them without the identity checks; do it now.
        for (DoubleBiquadFilter* shelf : {&shelvesL[j], &shelvesR[j]}) {
            if (shelf->sampleRate == rate) continue;
            shelf->calculateCoefficients(false, rate);
            shelf->calculateCoefficients(true, shelf->sampleRate);
        }
    }
}

template <int N> void MultibandClass<N>::setSampleRate(float rate) {
    const int32_t previous = sampleRate;
    EffectBase::setSampleRate(rate);
    // previous is the integer rate from before the call. An unchanged rate skips the redesign and
    // the rebuild, which takes N x 300 shelf designs.
    if (static_cast<float>(previous) == rate) return;
    designFilters(sampleRate);
    rebuildInteractionTable();
}

template <int N> void MultibandClass<N>::rebuildInteractionTable() {
    const double rate = sampleRate;
    // The negated comparison also returns on a NaN rate.
    if (!(rate >= 1.0)) return; // no rate to measure at; the last table stays
    double phi[N];
    for (int l = 0; l < N; ++l) {
        const double s = std::sin(kPi * centre[l] / rate);
        phi[l] = s * s;
    }
    const DoubleBiquadFilter fresh;
    for (int j = 0; j < N; ++j) {
        for (int g = 0; g < kGainSteps; ++g) {
            const int a = std::max(g, 1);
            // The left and right shelves share type, frequency and q, so one table serves both
            // channels. Step 0 repeats the 1 dB design, so no entry divides by zero.
            const DoubleBiquadFilter section = measuringSection(fresh, shelvesL[j], a, rate);
            double* row = &interactionTable[(static_cast<size_t>(j) * kGainSteps + g) * N];
            for (int l = 0; l < N; ++l) {
                // Each entry is dB of response per dB of shelf gain: a shelf at 12 dB that gives 6
                // dB at a centre stores 0.5 in its 12 dB row. A non-finite value is stored as 0.
                const double value = sectionMagnitudeDb(section, phi[l]) / a;
                row[l] = std::isfinite(value) ? value : 0.0;
            }
        }
    }
}

template <int N> void MultibandClass<N>::printInteractionTable() const {
    const double rate = sampleRate;
    const DoubleBiquadFilter fresh;
    std::string text;
    text.reserve(static_cast<size_t>(N) * (N * 72 + 16));
    char line[160];
    for (int l = 0; l < N; ++l) {
        // The printout is computed from a fresh 6 dB design per shelf rather than read from the
        // table, divided by 6 to give dB per dB.
        const DoubleBiquadFilter section = measuringSection(fresh, shelvesL[l], 6.0, rate);
        for (int m = 0; m < N; ++m) {
            const double s = std::sin(kPi * centre[m] / rate);
            const double gain = sectionMagnitudeDb(section, s * s) * (1.0 / 6.0);
            std::snprintf(line, sizeof line, "Band(%d): %f, Filter(%d): %f, Gain: %f\n", l, centre[l], m,
                          centre[m], gain);
            text += line;
        }
        text += "-----------\n";
    }
    std::fputs(text.c_str(), stdout);
}

template <int N> void MultibandClass<N>::processSample(float* outL, float* outR, float inL, float inR) {
    // kControlInterval is a power of two, so the mask picks out multiples of 64. The counter
    // starts at 0, so a control step runs before the very first sample.
    if ((sampleCounter & (kControlInterval - 1)) == 0) controlStep();
    // Counted in unsigned arithmetic: the counter wraps after 13 hours at 44.1 kHz instead of overflowing.
    sampleCounter = static_cast<int32_t>(static_cast<uint32_t>(sampleCounter) + 1u);

    // The gain is applied in float: a NaN product becomes 0 and an infinite one is clamped to
    // +-1e4.
    const double xL = boundedSample(inL * inputGain, kInputLimit);
    const double xR = boundedSample(inR * inputGain, kInputLimit);

    auto follow = [this](int band, double bandL, double bandR) {
        rectifiedL[band] = std::fabs(static_cast<float>(bandL));
        rectifiedR[band] = std::fabs(static_cast<float>(bandR));
        double& eL = envelopeL[band];
        double& eR = envelopeR[band];
        // This is a one-pole follower: it uses the attack coefficient while the band level rises
        // and the release coefficient while it falls. A coefficient of 0 makes the envelope equal
        // the rectified level.
        const double kL = rectifiedL[band] > eL ? attackCoefficient[band] : releaseCoefficient[band];
        const double kR = rectifiedR[band] > eR ? attackCoefficient[band] : releaseCoefficient[band];
        eL = eL * kL + (1.0 - kL) * rectifiedL[band];
        eR = eR * kR + (1.0 - kR) * rectifiedR[band];
        if (eL > -1e-50 && eL < 1e-50) eL = 0.0;
        if (eR > -1e-50 && eR < 1e-50) eR = 0.0;
    };
    {
        // Band 0 uses only its low-pass and band N - 1 only its high-pass, so the outer bands take
        // everything below upperEdge[0] and above lowerEdge[N - 1]. The middle bands run the
        // low-pass and then the high-pass.
        const auto [bL, bR] = bandLowPass[0].processTarget(xL, xR);
        follow(0, bL, bR);
    }
    for (int j = 1; j < N - 1; ++j) {
        const auto [lL, lR] = bandLowPass[j].processTarget(xL, xR);
        const auto [bL, bR] = bandHighPass[j].processTarget(lL, lR);
        follow(j, bL, bR);
    }
    {
        const auto [bL, bR] = bandHighPass[N - 1].processTarget(xL, xR);
        follow(N - 1, bL, bR);
    }

    auto equalise = [](DoubleBiquadFilter* shelves, double x) {
        double y = x;
        for (int j = 0; j < N; ++j) y = shelves[j].processInterpolated(y);
        // Clearing every shelf's memory1 and outputting 0 lets the cascade start again from
        // silence on the next sample.
        if (!std::isfinite(y)) {
            // Only a cascade of extreme shelves overflows; start its memories afresh.
            for (int j = 0; j < N; ++j)
                std::fill(std::begin(shelves[j].memory1), std::end(shelves[j].memory1), 0.0);
            y = 0.0;
        }
        return y;
    };
    const double yL = equalise(shelvesL, xL);
    const double yR = equalise(shelvesR, xR);

    // Only a NaN gain falls back to 1. An infinite gain gives an infinite product, which
    // boundedSample clamps; infinity times a zero signal gives NaN, which is output as 0.
    const double gain = finiteOr(outputGain, 1.0f);
    *outL = boundedSample(static_cast<float>(gain * yL), kOutputLimit);
    *outR = boundedSample(static_cast<float>(gain * yR), kOutputLimit);
}

template <int N> void MultibandClass<N>::controlStep() {
    float targetAmplitude[N];
    for (int l = 0; l < N; ++l) {
        // Clamping to +-600 dB keeps the exponent level x 0.05 x 3.321928 (log2 10 / 20) within
        // about +-100, below the fast power's limit of 127. Example: -20 dB gives 2^-3.32, an
        // amplitude of 0.1.
        const float level = std::clamp(finiteOr(targetLevel[l], defaultTargetLevels()[l]), -600.0f, 600.0f);
        targetAmplitude[l] = fastPow2(level * 0.05f * 3.321928f);
    }
    for (int k = 0; k < N; ++k) {
        for (DoubleBiquadFilter* shelf : {&shelvesL[k], &shelvesR[k]}) {
            shelf->fixedRetargetInterval = kControlInterval;
            shelf->retargetCountdown = 0;
        }
    }
    const float slew = std::max(finiteOr(slewRate, 0.5f), 0.0f);
    double slewLimit[N];
    for (int w = 0; w < N; ++w) {
        // This is the allowed shelf move per step in dB: 6.02 x log2(1 + lowerEdge x slew x 64 /
        // rate). At 44100 Hz with slew 0.5, a band whose lower edge is 1000 Hz may move about 4.7
        // dB per step, and one at 16 Hz about 0.1 dB. A slew of 0 freezes every shelf.
        const double moved = lowerEdge[w] * (slew * 64.0f) / sampleRate + 1.0;
        slewLimit[w] = kDbPerOctave * fastLog2(static_cast<float>(moved));
    }

    controlChannel({envelopeL, bandGainL, shelfGainL, previousShelfGainL, shelvesL}, targetAmplitude,
                   slewLimit);
    controlChannel({envelopeR, bandGainR, shelfGainR, previousShelfGainR, shelvesR}, targetAmplitude,
                   slewLimit);

    const float attackProduct = static_cast<float>(sampleRate) * attackTime;
    const float releaseProduct = static_cast<float>(sampleRate) * releaseTime;
    // The coefficient is exp(-1 / (rate x time)): attackTime 0.01 s at 44100 Hz gives exp(-1 /
    // 441), about 0.99773. A time that is 0, negative or NaN fails the test and gives 0. The new
    // values apply only to envelopes from the next sample on.
    const double attack = attackTime > 0.0f ? std::exp(-1.0 / attackProduct) : 0.0;
    const double release = releaseTime > 0.0f ? std::exp(-1.0 / releaseProduct) : 0.0;
    std::fill(std::begin(attackCoefficient), std::end(attackCoefficient), attack);
    std::fill(std::begin(releaseCoefficient), std::end(releaseCoefficient), release);
}

template <int N>
void MultibandClass<N>::controlChannel(const Channel& c, const float* targetAmplitude,
                                       const double* slewLimit) {
    const float limitFrom = std::max(finiteOr(threshold, 0.5f), kMinimumThreshold);
    // The exponent is slope - 1, so the default slope of 1 leaves every band gain at 2^0, with no
    // compression.
    const float exponent = std::clamp(finiteOr(slope, 1.0f), -1000.0f, 1000.0f) - 1.0f;
    const float softCeiling = std::min(finiteOr(ceiling, 24.0f), 1.0e6f);

    double wanted[N];
    for (int l = 0; l < N; ++l) {
        const double r = c.envelope[l] / targetAmplitude[l];
        double gain = 1.0;
        // Below the threshold a band keeps unity gain; at or above it, gain = (r /
        // threshold)^(slope - 1). With threshold 0.5, slope 0.5 and r = 2, y = 4 and the gain is
        // 0.5. A NaN ratio also enters this branch and gets gain 0.
        if (!(r < limitFrom)) {
            const float y = static_cast<float>(r) / limitFrom;
            gain = y > 0.0f ? boundedPow2(fastLog2(y) * exponent) : 0.0;
        }
        const double z = c.envelope[l] / targetAmplitude[l] * gain;
        // The excess of the compressed ratio z over the threshold is kept only as ceiling x
        // tanh(excess / ceiling). Continuing the example, z = 1 gives 6.02 dB of excess; with
        // ceiling 24, 5.90 dB remains, costing about 0.12 dB more. A ceiling at or below 0 removes
        // the whole excess.
        if (z > limitFrom) {
            const float excess = kDbPerOctave * fastLog2(static_cast<float>(z / limitFrom));
            if (excess > 0.0f) {
                double kept = -excess;
                if (softCeiling > 0.0f) kept = softCeiling * std::tanh(excess / softCeiling) - excess;
                gain *= std::pow(10.0, 0.05 * kept);
            }
        }
        c.bandGain[l] = gain;
        wanted[l] = kDbPerOctave * fastLog2(static_cast<float>(gain));
    }

    // Each shelf's table column is chosen once from its gain at the start of the step.
    const double* rows[N];
    for (int t = 0; t < N; ++t) {
        // The magnitude of the gain plus 0.5 is truncated and held within 5 .. 299. For example,
        // 12.6 dB reads column 13, -12.6 dB reads column 12, and anything near 0 dB reads column
        // 5. A cut therefore reads the column of a boost of similar size.
        const float magnitude = std::fabs(static_cast<float>(c.shelfGain[t] + 0.5));
        int index =
            magnitude >= static_cast<float>(kGainSteps - 1) ? kGainSteps - 1 : static_cast<int>(magnitude);
        index = std::max(index, 5);
        rows[t] = &interactionTable[(static_cast<size_t>(t) * kGainSteps + index) * N];
    }
    double predicted[N] = {};
    // predicted[w] models the cascade's dB at centre w as the sum, over all shelves, of each
    // shelf's per-dB response times its gain.
    for (int t = 0; t < N; ++t) {
        for (int w = 0; w < N; ++w) predicted[w] += rows[t][w] * c.shelfGain[t];
    }

    // Each pass moves each shelf in turn by a quarter of its band's shortfall divided by its own
    // per-dB effect there. For example, wanted -6 dB, predicted 0 and a diagonal of 1 give a step
    // of -1.5 dB. The result is then held within the slew window around the step's starting gain
    // and within +-24 dB. predicted is updated at once, so later shelves in the same pass see the
    // move.
    for (int pass = 0; pass < 12; ++pass) {
        for (int t = 0; t < N; ++t) {
            const double old = c.shelfGain[t];
            const double diagonal = rows[t][t];
            double next = old;
            if (diagonal != 0.0) next = old + 0.25 * (wanted[t] - predicted[t]) / diagonal;
            float limited = static_cast<float>(next);
            const float low = static_cast<float>(c.previousShelfGain[t] - slewLimit[t]);
            const float high = static_cast<float>(c.previousShelfGain[t] + slewLimit[t]);
            // A NaN step keeps the old gain, and a zero diagonal makes no step at all.
            if (std::isnan(limited)) limited = static_cast<float>(old);
            if (limited < low) limited = low;
            if (limited > high) limited = high;
            limited = std::clamp(limited, -kMaxShelfDb, kMaxShelfDb);
            const double delta = static_cast<double>(limited) - old;
            for (int w = 0; w < N; ++w) predicted[w] += rows[t][w] * delta;
            c.shelfGain[t] = limited;
        }
    }

    const double rate = sampleRate;
    for (int k = 0; k < N; ++k) {
        c.previousShelfGain[k] = c.shelfGain[k];
        DoubleBiquadFilter& shelf = c.shelves[k];
        // A shelf whose gain and rate are unchanged is not redesigned.
        if (shelf.gainDb != c.shelfGain[k] || shelf.sampleRate != rate) {
            shelf.gainDb = c.shelfGain[k];
            shelf.calculateCoefficients(true, shelf.sampleRate);
        }
    }
}

template <int N> void MultibandClass<N>::reset() {
    for (double* a : {rectifiedL, rectifiedR, envelopeL, envelopeR, shelfGainL, shelfGainR})
        std::fill(a, a + N, 0.0);
    for (int j = 0; j < N; ++j) {
        bandLowPass[j].reset();
        bandHighPass[j].reset();
        shelvesL[j].reset();
        shelvesR[j].reset();
    }
    // Zeroing previousShelfGain as well centres the next step's slew window on the flat shelves.
    std::fill(std::begin(previousShelfGainL), std::end(previousShelfGainL), 0.0);
    std::fill(std::begin(previousShelfGainR), std::end(previousShelfGainR), 0.0);
}

template <int N> bool MultibandClass<N>::isTransparent() {
    return false;
}

// Positions 0 .. 6 are the leading settings, 7 is ceiling, and 8 onwards map to
// targetLevel[position - 8], so position 10 is targetLevel[2]. For N = 31, kArgumentCount is 7, so
// only the first seven positions can be reached.
template <int N> float* MultibandClass<N>::argumentField(int32_t position) {
    float* const leading[] = {&inputGain,   &threshold,  &slope,   &attackTime,
                              &releaseTime, &outputGain, &slewRate};
    if (position < 0 || position >= kArgumentCount) return nullptr;
    if (position < 7) return leading[position];
    if (position == 7) return &ceiling;
    return &targetLevel[position - 8];
}

template <int N> int32_t MultibandClass<N>::argumentCount() const {
    return kArgumentCount;
}

// These two explicit instantiations match the extern template declarations in the header.
template class MultibandClass<16>;
template class MultibandClass<31>;

} // namespace TESK
