/*
 * Checks the noise generator and noise modulator effects both statistically and sample by sample.
 * Before each run the tests reseed the process-wide random state, so runs with the same seed and
 * settings draw identical sequences. The generate helper runs a generator with dry 0 over silent
 * stereo through the EffectDriver. statisticsOf reduces the output to a few numbers, which the
 * cases compare with what each noise kind should produce. Other tests compare whole runs with each
 * other (channel swap, mono sum, level scaling, modulator against generator), and those exact
 * comparisons hold only because every run starts from the same stored seed.
 */
#include "dsp/blocks/GlobalRandom.h"
#include "dsp/effects/dynamics/NoiseGenerator1.h"
#include "dsp/effects/dynamics/NoiseModulator1.h"

#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

constexpr uint32_t kSeed = 20240611u;

// The generator's output on silence (dry 0) from a fixed state of the process-wide generator.
Stereo generate(float level, float width, float noiseType, float density, size_t n, uint32_t seed = kSeed) {
    // Storing the seed first is what lets the width, level and modulator tests compare separate
    // runs for exact equality.
    globalRandomState.store(seed);
    // Arguments in binding order, as the argument test checks: level, dry, width, noiseType,
    // density; dry 0 means the silent input adds nothing to the noise.
    NoiseGenerator1 effect(level, 0.0f, width, noiseType, density);
    Stereo audio(n);
    EffectDriver(effect).run(audio);
    return audio;
}

// Statistics of the left channel only, except channelCorrelation, which relates left to right;
// mean, variance and nonZeroShare are per-sample averages.
struct Statistics {
    double mean = 0, variance = 0, lagOneCorrelation = 0, nonZeroShare = 0, channelCorrelation = 0;
};

// Works in two passes: first both channel means, then the deviations from them, which accumulate
// the squared sum, the lag-one product, the non-zero count and the left-right cross product.
Statistics statisticsOf(const Stereo& s) {
    Statistics st;
    const size_t n = s.size();
    for (float v : s.left) st.mean += v;
    st.mean /= double(n);
    double lag = 0, cross = 0, rightVariance = 0, rightMean = 0;
    for (float v : s.right) rightMean += v;
    rightMean /= double(n);
    for (size_t i = 0; i < n; ++i) {
        const double d = s.left[i] - st.mean;
        st.variance += d * d;
        if (i > 0) lag += d * (s.left[i - 1] - st.mean);
        if (s.left[i] != 0.0f) st.nonZeroShare += 1;
        cross += d * (s.right[i] - rightMean);
        rightVariance += (s.right[i] - rightMean) * (s.right[i] - rightMean);
    }
    // Both correlations divide one sum of products by another, so they are normalised without
    // dividing by n; a constant left channel makes the variance sum 0 and the correlations NaN.
    st.lagOneCorrelation = lag / st.variance;
    st.channelCorrelation = cross / std::sqrt(st.variance * rightVariance);
    // Variance becomes a per-sample average only here, after both correlations have used the raw
    // sum.
    st.variance /= double(n);
    st.nonZeroShare /= double(n);
    return st;
}

TEST(NoiseGenerator1, KindsHaveTheirLevelAndSpectrum) {
    struct Case {
        const char* kind;
        float noiseType, density;
        double variance, lagOneCorrelation, nonZeroShare;
    };
    // White noise is uniform on [-1, 1] (variance 1/3) and uncorrelated; the random leak n = u n + v is a
    // first-order low-pass with a mean pole of 1/2 (variance 1/3 / (1 - 1/3) = 1/2); the sparse kinds are
    // non-zero with probability density.
    const Case cases[] = {
        {"white", 0.0f, 0.5f, 1.0 / 3, 0.0, 1.0},
        {"no exact match is white", 1.5f, 0.5f, 1.0 / 3, 0.0, 1.0},
        {"random leak", 1.0f, 0.5f, 0.5, 0.5, 1.0},
        {"sparse signs", -2.0f, 0.3f, 0.3, 0.0, 0.3},
        {"sparse uniform", -1.0f, 0.3f, 0.3 / 3, 0.0, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << ", seed " << kSeed);
        // 200000 samples keep the sampling error of every statistic well inside the tolerances
        // below.
        const Stereo noise = generate(1.0f, 1.0f, c.noiseType, c.density, 200000);
        const Statistics st = statisticsOf(noise);
        EXPECT_NEAR(st.mean, 0.0, 0.01);
        // Relative tolerance of 3 percent, e.g. 0.01 around 1/3 for white noise.
        EXPECT_NEAR(st.variance, c.variance, 0.03 * c.variance);
        EXPECT_NEAR(st.lagOneCorrelation, c.lagOneCorrelation, 0.02);
        EXPECT_NEAR(st.nonZeroShare, c.nonZeroShare, 0.01);
        EXPECT_NEAR(st.channelCorrelation, 0.0, 0.02) << "independent channels at width 1";
        for (size_t i = 0; i < noise.size(); ++i) {
            // Sparse signs (-2) must be exactly 0 or of magnitude 1; the random leak (1) is left
            // out of the ±1 bound below.
            if (c.noiseType == -2.0f) {
                ASSERT_TRUE(noise.left[i] == 0.0f || std::fabs(noise.left[i]) == 1.0f);
            }
            if (c.noiseType != 1.0f) {
                ASSERT_LE(std::fabs(noise.left[i]), 1.0f);
            }
        }
    }
    // No exact match draws exactly like white noise.
    EXPECT_EQ(generate(1.0f, 1.0f, 1.5f, 0.5f, 1000).left, generate(1.0f, 1.0f, 0.0f, 0.5f, 1000).left);
}

TEST(NoiseGenerator1, BoundedWalkStaysInsideAndMovesSlowly) {
    SCOPED_TRACE(kSeed);
    const Stereo walk = generate(1.0f, 1.0f, 2.0f, 0.5f, 200000);
    // Both extremes start at 0, so a walk that never left the neighbourhood of 0 fails both range
    // checks below.
    float lowest = 0, highest = 0;
    for (size_t i = 1; i < walk.size(); ++i) {
        ASSERT_LE(std::fabs(walk.left[i]), 1.0f) << i;
        // Steps are at most 0.05 (the extra 0.0001 is float margin), so going from below -0.9 to
        // above 0.9 takes at least 36 samples.
        ASSERT_LE(std::fabs(walk.left[i] - walk.left[i - 1]), 0.0501f) << i;
        lowest = std::min(lowest, walk.left[i]);
        highest = std::max(highest, walk.left[i]);
    }
    EXPECT_LT(lowest, -0.9f) << "it does wander over the range";
    EXPECT_GT(highest, 0.9f);
}

TEST(NoiseGenerator1, SparseDensityExtremes) {
    // Density 0 yields only zeros; at density 1 every sample from index 1 on must have magnitude
    // 1.
    for (float v : generate(1.0f, 1.0f, -2.0f, 0.0f, 1000).left) ASSERT_EQ(v, 0.0f);
    const Stereo dense = generate(1.0f, 1.0f, -2.0f, 1.0f, 1000);
    for (size_t i = 1; i < dense.size(); ++i) ASSERT_EQ(std::fabs(dense.left[i]), 1.0f) << i;
}

TEST(NoiseGenerator1, ClicksComeEveryRateTimesDensityPlusOneSamples) {
    // At 44100 Hz and density 0.01, the spacing the test name gives is 44100 × 0.01 + 1 = 442
    // samples.
    const Stereo clicks = generate(1.0f, 1.0f, -3.0f, 0.01f, 3000);
    std::vector<size_t> at;
    for (size_t i = 0; i < clicks.size(); ++i) {
        // Clicks are identical in both channels, even at width 1, and always +1.
        ASSERT_EQ(clicks.left[i], clicks.right[i]);
        if (clicks.left[i] != 0.0f) {
            EXPECT_EQ(clicks.left[i], 1.0f);
            at.push_back(i);
        }
    }
    // Drawn at the first sample, heard from the second: every 442 samples at 44100 Hz.
    EXPECT_EQ(at, (std::vector<size_t>{1, 443, 885, 1327, 1769, 2211, 2653}));
}

TEST(NoiseGenerator1, WidthLevelAndDry) {
    const Stereo wide = generate(1.0f, 1.0f, 0.0f, 0.5f, 500);
    const Stereo swapped = generate(1.0f, -1.0f, 0.0f, 0.5f, 500);
    const Stereo mono = generate(1.0f, 0.0f, 0.0f, 0.5f, 500);
    const Stereo quiet = generate(0.5f, 1.0f, 0.0f, 0.5f, 500);
    for (size_t i = 0; i < wide.size(); ++i) {
        // Width -1 swaps the channels, width 0 puts the mean of the two in both, and level 0.5
        // halves the noise exactly.
        EXPECT_EQ(swapped.left[i], wide.right[i]);
        EXPECT_EQ(swapped.right[i], wide.left[i]);
        EXPECT_EQ(mono.left[i], 0.5f * (wide.right[i] + wide.left[i]));
        EXPECT_EQ(mono.right[i], mono.left[i]);
        EXPECT_EQ(quiet.left[i], 0.5f * wide.left[i]);
    }

    // Dry 0.25 on a left input of 2 adds exactly 0.5 to the same wet noise as the wide run.
    globalRandomState.store(kSeed);
    NoiseGenerator1 effect(1.0f, 0.25f, 1.0f, 0.0f, 0.5f);
    Stereo audio(500);
    std::fill(audio.left.begin(), audio.left.end(), 2.0f);
    EffectDriver(effect).run(audio);
    for (size_t i = 0; i < audio.size(); ++i) EXPECT_EQ(audio.left[i], wide.left[i] + 0.5f);
}

TEST(NoiseGenerator1, TransparencyResetAndArguments) {
    NoiseGenerator1 effect;
    EXPECT_STREQ(effect.displayName.getText(), "NoiseGenerator1");
    EXPECT_TRUE(effect.isTransparent()) << "level 0";
    effect.level = 0.1f;
    EXPECT_FALSE(effect.isTransparent());
    effect.noiseL = 0.3f;
    effect.noiseR = -0.3f;
    // reset clears the held noise values but must leave clickCountdown as it was.
    effect.clickCountdown = 17;
    effect.reset();
    EXPECT_EQ(effect.noiseL, 0.0f);
    EXPECT_EQ(effect.noiseR, 0.0f);
    EXPECT_EQ(effect.clickCountdown, 17);
    EXPECT_EQ(effect.argumentCount(), 5);
    // Fields bind in constructor order, and the index one past the count returns nullptr.
    float* expected[] = {&effect.level,     &effect.dry,     &effect.width,
                         &effect.noiseType, &effect.density, nullptr};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(effect.argumentField(k), expected[k]);
}

TEST(NoiseModulator1, ModulatesTheAmplitudeByOnePlusNoise) {
    SCOPED_TRACE(kSeed);
    globalRandomState.store(kSeed);
    // Depth 1 with white noise inside ±1 gives a gain factor of 1 + noise, in [0, 2] with mean 1.
    NoiseModulator1 effect(1.0f, 1.0f, 0.0f, 0.5f);
    Stereo audio(20000);
    std::fill(audio.left.begin(), audio.left.end(), 0.5f);
    std::fill(audio.right.begin(), audio.right.end(), -0.25f);
    EffectDriver(effect).run(audio);
    double meanFactor = 0;
    for (size_t i = 0; i < audio.size(); ++i) {
        const float factor = audio.left[i] / 0.5f;
        ASSERT_GE(factor, 0.0f);
        ASSERT_LE(factor, 2.0f);
        // The negative right input must keep its sign; a factor below 0 would flip it.
        ASSERT_GE(audio.right[i] / -0.25f, 0.0f);
        meanFactor += factor;
    }
    EXPECT_NEAR(meanFactor / double(audio.size()), 1.0, 0.01);

    // Its noise is the generator's: -3 (clicks there) is white here.
    auto modulated = [](float noiseType) {
        globalRandomState.store(kSeed);
        NoiseModulator1 m(0.5f, 1.0f, noiseType, 0.5f);
        Stereo a(300);
        std::fill(a.left.begin(), a.left.end(), 1.0f);
        EffectDriver(m).run(a);
        return a.left;
    };
    const std::vector<float> white = modulated(0.0f);
    // The modulator treats -3, the generator's click kind, as white noise.
    EXPECT_EQ(modulated(-3.0f), white);
    const Stereo generated = generate(0.5f, 1.0f, 0.0f, 0.5f, 300);
    // With an input of 1 and depth 0.5, each output is 1 plus the generator's noise at level 0.5,
    // so depth acts as the generator's level.
    for (size_t i = 0; i < white.size(); ++i) EXPECT_EQ(white[i], generated.left[i] + 1.0f);
}

TEST(NoiseModulator1, TransparencyResetAndArguments) {
    NoiseModulator1 effect;
    EXPECT_STREQ(effect.displayName.getText(), "NoiseModulator1");
    EXPECT_TRUE(effect.isTransparent()) << "depth 0";
    effect.depth = 0.5f;
    EXPECT_FALSE(effect.isTransparent());
    effect.noiseL = effect.noiseR = 0.7f;
    effect.reset();
    EXPECT_EQ(effect.noiseL, 0.0f);
    EXPECT_EQ(effect.noiseR, 0.0f);
    // Four fields bind in order, and index 4 returns nullptr.
    EXPECT_EQ(effect.argumentCount(), 4);
    float* expected[] = {&effect.depth, &effect.width, &effect.noiseType, &effect.density, nullptr};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(effect.argumentField(k), expected[k]);
}

} // namespace
} // namespace TESK
