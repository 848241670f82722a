#include "dsp/effects/spectral/StringPhasingEffect.h"

#include "tests/dsp/blocks/FilterReference.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::kPi;
using test::Stereo;

constexpr double kRate = 44100;

struct Settings {
    float decay = 0.3f, baseDelay = 0.0f, spacing = 0.005f, stereoSpread = 1.0f, cutoff = 30000.0f,
          seed = 0.0f;
};

// The fields written before the rate is set, so that the layout follows all of them (later, a change of
// baseDelay, spacing or stereoSpread alone would wait for a change of decay or seed).
std::unique_ptr<StringPhasingEffect> make(const Settings& s) {
    auto e = std::make_unique<StringPhasingEffect>();
    e->decay = s.decay;
    e->baseDelay = s.baseDelay;
    e->spacing = s.spacing;
    e->stereoSpread = s.stereoSpread;
    e->cutoff = s.cutoff;
    e->seed = s.seed;
    e->setSampleRate(static_cast<float>(kRate));
    e->reset();
    return e;
}

std::vector<double> leftResponse(StringPhasingEffect& e, const std::vector<float>& input) {
    std::vector<double> out;
    for (float x : input) {
        float l = x, r = x;
        e.processSample(&l, &r, l, r);
        out.push_back(l);
    }
    return out;
}

// The strings' layout from the jitter sequence, worked out independently of the effect.
struct Layout {
    float left[4], right[4]; // seconds
};
Layout layoutFor(const Settings& s) {
    Layout layout{};
    uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(s.seed * 32431.0f + 54731.0f));
    for (int i = 0; i < 4; ++i) {
        const float u = static_cast<float>((x >> 16) & 0x7fff) / 32767.0f;
        const uint32_t x1 = x * 214013u + 2531011u;
        x = x1 * 214013u + 2531011u;
        const float v = static_cast<float>((x1 >> 16) & 0x7fff) / 32767.0f;
        const float right = i == 0 ? u : u + (v - u) * s.stereoSpread;
        layout.left[i] = (u + i) * s.spacing + s.baseDelay;
        layout.right[i] = (right + i) * s.spacing + s.baseDelay;
    }
    return layout;
}

TEST(StringPhasingEffect, StringsAreLaidOutFromTheSeed) {
    for (float seed : {0.0f, 1.0f, 7.0f}) {
        for (float spread : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(std::to_string(seed) + " " + std::to_string(spread));
            Settings s;
            s.seed = seed, s.stereoSpread = spread, s.baseDelay = 0.002f;
            auto e = make(s);
            const Layout expected = layoutFor(s);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(e->bankL.lines[i].modulationHeadroom, expected.left[i]);
                EXPECT_EQ(e->bankR.lines[i].modulationHeadroom, expected.right[i]);
                // One string in each spacing interval.
                EXPECT_GE(expected.left[i], i * s.spacing + s.baseDelay);
                EXPECT_LE(expected.left[i], (i + 1) * s.spacing + s.baseDelay);
                EXPECT_EQ(e->bankL.lines[i].delaySamples, static_cast<uint32_t>(expected.left[i] * 44100.0f));
            }
            EXPECT_EQ(e->bankR.lines[0].modulationHeadroom, e->bankL.lines[0].modulationHeadroom);
            if (spread == 0.0f) {
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(e->bankR.lines[i].delaySamples, e->bankL.lines[i].delaySamples);
            }
        }
    }
}

// Each string falls by 60 dB in `decay` over its loop; a string shorter than one block gets the gain of a
// one-block loop (seed 0 puts string 0 at delay 0, where the loop would otherwise never decay).
TEST(StringPhasingEffect, GainsDecayBySixtyDecibelsInTheDecayTime) {
    Settings s;
    auto e = make(s);
    double energy = 0;
    for (int i = 0; i < 4; ++i) {
        const double seconds = std::max<double>(e->bankL.lines[i].modulationHeadroom, 64 / kRate);
        const double exact = std::pow(10.0, -3.0 * seconds / s.decay);
        EXPECT_NEAR(e->bankL.gains[i], exact, 1e-4 * exact) << i;
        EXPECT_EQ(e->bankR.gains[i], e->bankL.gains[i]);
        EXPECT_LT(e->bankL.gains[i], 1.0f);
        for (int j = 1; j <= 19; ++j) energy += std::pow(exact, 2 * j);
    }
    EXPECT_EQ(e->bankL.lines[0].modulationHeadroom, 0.0f);
    EXPECT_NEAR(e->bankL.outputScale, 1 / std::sqrt(energy), 2e-3 / std::sqrt(energy));
}

// With the split above 0.475 of the rate the whole signal goes through the strings: the impulse response is
// four combs, y_k(n) = g_k (x(n - 63 - D_k) + y_k(n - 64 - D_k)), summed +, -, +, - and scaled.
TEST(StringPhasingEffect, ImpulseResponseIsFourCombs) {
    for (float seed : {0.0f, 3.0f}) {
        SCOPED_TRACE(seed);
        Settings s;
        s.seed = seed;
        s.decay = 0.5f;
        auto e = make(s);
        const int n = 30000;
        std::vector<float> impulse(n);
        impulse[0] = 1.0f;
        const std::vector<double> measured = leftResponse(*e, impulse);

        std::vector<double> reference(n, 0.0);
        for (int k = 0; k < 4; ++k) {
            const int d = static_cast<int>(e->bankL.lines[k].delaySamples);
            const double g = e->bankL.gains[k];
            std::vector<double> y(n, 0.0);
            for (int t = 0; t < n; ++t) {
                const double x = t - 63 - d >= 0 ? impulse[t - 63 - d] : 0.0;
                const double fed = t - 64 - d >= 0 ? y[t - 64 - d] : 0.0;
                y[t] = g * (x + fed);
                reference[t] += (k % 2 == 0 ? 1.0 : -1.0) * e->bankL.outputScale * y[t];
            }
        }
        double worst = 0;
        for (int t = 0; t < n; ++t) worst = std::max(worst, std::fabs(measured[t] - reference[t]));
        EXPECT_LT(worst, 1e-6);

        // The comb peaks sit at multiples of rate / (64 + D_k): there the response reaches the analytic one.
        auto analytic = [&](double w) {
            std::complex<double> h = 0.0;
            for (int k = 0; k < 4; ++k) {
                const int d = static_cast<int>(e->bankL.lines[k].delaySamples);
                const double g = e->bankL.gains[k];
                h += (k % 2 == 0 ? 1.0 : -1.0) * g * std::polar(1.0, -w * (63 + d)) /
                     (1.0 - g * std::polar(1.0, -w * (64 + d)));
            }
            return e->bankL.outputScale * std::abs(h);
        };
        for (int k = 0; k < 4; ++k) {
            const double loop = 64 + e->bankL.lines[k].delaySamples;
            const double g = e->bankL.gains[k];
            for (int m = 1; m <= 3; ++m) {
                const double w = 2 * kPi * m / loop;
                const double peak = std::abs(test::responseOf(measured, w));
                EXPECT_NEAR(peak, analytic(w), 0.01 * analytic(w)) << "string " << k << " peak " << m;
                // This string alone rises to g / (1 - g) there; the others cannot hide it.
                EXPECT_GT(peak, 0.5 * e->bankL.outputScale * g / (1 - g)) << "string " << k << " peak " << m;
            }
        }
    }
}

// Decay below 1 ms: every gain 0, the strings silent, and the split's high part passes, never NaN.
TEST(StringPhasingEffect, ZeroDecaySilencesTheStringsAndPassesTheHighPart) {
    for (float decay : {0.0f, 0.0005f, -1.0f}) {
        SCOPED_TRACE(decay);
        Settings s;
        s.decay = decay;
        s.cutoff = 2000.0f;
        auto e = make(s);
        EXPECT_EQ(e->bankL.outputScale, 0.0f);
        for (double frequency : {300.0, 6000.0}) {
            const double w = 2 * kPi * frequency / kRate;
            const double gain = test::sineGain(
                [&](float x) {
                    float l = x, r = x;
                    e->processSample(&l, &r, l, r);
                    EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
                    return l;
                },
                w, 4000, 8000);
            // One-pole high part: 1 - (1 - k) / (1 - k e^-jw), k = exp(-2 pi cutoff / rate).
            const double k = std::exp(-2 * kPi * 2000 / kRate);
            const double expected = std::abs(1.0 - (1 - k) / (1.0 - k * std::polar(1.0, -w)));
            EXPECT_NEAR(gain, expected, 1e-4) << frequency;
        }
    }
}

// Settings that would make a loop undamped (spacing 0, delay 0) or growing (negative delays) stay bounded
// on a constant input, and every gain stays below 1.
TEST(StringPhasingEffect, LoopsStayDampedWhateverTheDelays) {
    struct Case {
        float spacing, baseDelay, decay;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0.3f}, Case{0.005f, -0.05f, 0.3f}, Case{-0.01f, 0.0f, 2.0f},
                          Case{0.0f, 0.0f, 1.0e30f}}) {
        SCOPED_TRACE(std::to_string(c.spacing) + " " + std::to_string(c.baseDelay) + " " +
                     std::to_string(c.decay));
        Settings s;
        s.spacing = c.spacing, s.baseDelay = c.baseDelay, s.decay = c.decay;
        auto e = make(s);
        for (int i = 0; i < 4; ++i) EXPECT_LT(std::fabs(e->bankL.gains[i]), 1.0f);
        double peak = 0;
        for (int t = 0; t < 5 * 44100; ++t) {
            float l = 0.5f, r = 0.5f;
            e->processSample(&l, &r, l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << t;
            peak = std::max(peak, static_cast<double>(std::fabs(l)));
        }
        EXPECT_LT(peak, 100.0);
    }
}

// The layout follows decay and seed; spacing alone waits for the next change of one of them.
TEST(StringPhasingEffect, SpacingTakesEffectWithTheNextDecayOrSeedChange) {
    Settings s;
    auto e = make(s);
    const uint32_t before = e->bankL.lines[3].delaySamples;
    std::vector<float> quiet(10);
    e->spacing = 0.01f;
    leftResponse(*e, quiet);
    EXPECT_EQ(e->bankL.lines[3].delaySamples, before);
    e->decay = 0.4f;
    leftResponse(*e, quiet);
    EXPECT_GT(e->bankL.lines[3].delaySamples, before);
    e->cutoff = 1000.0f;
    leftResponse(*e, quiet);
    EXPECT_EQ(e->split.cutoff, 1000.0f);
}

// reset clears the strings once something was processed: afterwards the effect answers an input exactly as
// a fresh one with the same settings does.
TEST(StringPhasingEffect, ResetForgetsTheRinging) {
    Settings s;
    s.cutoff = 3000.0f;
    auto used = make(s);
    std::vector<float> ringing(5000, 0.3f);
    ringing.resize(5300, 0.0f); // the split's memory dies out; the strings still ring
    leftResponse(*used, ringing);
    ASSERT_GT(std::fabs(leftResponse(*used, {0.0f})[0]), 1e-3);
    used->reset();
    EXPECT_TRUE(used->firstRun);
    auto fresh = make(s);
    std::vector<float> impulse(3000);
    impulse[0] = 1.0f;
    const std::vector<double> a = leftResponse(*used, impulse);
    const std::vector<double> b = leftResponse(*fresh, impulse);
    for (size_t t = 0; t < a.size(); ++t) ASSERT_NEAR(a[t], b[t], 1e-6) << t;
}

} // namespace
} // namespace TESK
