#include "reverb/effects/AllpassReverb1.h"
#include "tests/reverb/support/ReverbKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace TESK::test {
namespace {

TEST(AllpassReverb1Test, TheWetSignalIsTheNetworkPostDelayedAndSixteenDecibelsDown) {
    // The network on its own, set up as the effect sets it, against the effect's wet output: the lag where
    // they match best is the post-delay in whole samples, and the gain there is -16 dB (the filters at
    // 20 Hz and at the top of the band change the broadband tail by about 1 %).
    const struct {
        int32_t rate;
        float postDelay;
        int32_t lag;
    } cases[] = {{44100, 0.016f, 705}, {48000, 0.016f, 768}, {44100, 0.0f, 0}, {44100, 0.1f, 4410}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, post-delay " + std::to_string(c.postDelay));
        const auto n = static_cast<size_t>(c.rate) / 2;
        EfficientFDN6Allpass network;
        network.setDelaySpreadCurve(true, 1.0f);
        network.setDecayCurve(true, 1.0f);
        network.setSampleRate(true, static_cast<float>(c.rate));
        network.setDecayTime(false, 1.8f);
        network.setBands(2.0f, 0.7f, 240.0f, 3600.0f);
        std::vector<float> alone(n, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            float r = 0.0f;
            network.process(&alone[i], &r, i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f);
        }

        AllpassReverb1 reverb;
        reverb.dry = 0.0f;
        reverb.postDelay = c.postDelay;
        reverb.lowPassFrequency = 1.0e6f;
        const StereoResponse ir =
            captureImpulseResponse(reverb, static_cast<float>(c.rate), 0.5 + 5001.0 / c.rate);

        auto match = [&](int32_t lag) {
            double cross = 0.0, own = 0.0;
            for (size_t i = 0; i < n; ++i) {
                cross += static_cast<double>(ir.left[i + static_cast<size_t>(lag)]) * alone[i];
                own += static_cast<double>(alone[i]) * alone[i];
            }
            return cross / own;
        };
        int32_t best = 0;
        for (int32_t lag = 0; lag <= 5000; ++lag) {
            if (std::abs(match(lag)) > std::abs(match(best))) best = lag;
        }
        EXPECT_EQ(best, c.lag);
        EXPECT_NEAR(match(c.lag), std::pow(10.0, -16.0 / 20.0), 0.02 * std::pow(10.0, -16.0 / 20.0));
        // Nothing arrives before the post-delay.
        for (int32_t i = 0; i < c.lag; ++i)
            ASSERT_LT(std::abs(ir.left[static_cast<size_t>(i)]), 1.0e-12f) << i;
    }
}

TEST(AllpassReverb1Test, APostDelayChangeWaitsForTheNextCheckAndLeavesTheNetworkAlone) {
    AllpassReverb1 reverb;
    reverb.setSampleRate(44100.0f);
    float l = 0.0f, r = 0.0f;
    reverb.processSample(&l, &r, 0.0f, 0.0f);
    const std::vector<float> gains = reverb.network.lineGain;
    reverb.postDelay = 0.25f;
    for (int32_t call = 2; call <= 64; ++call) {
        reverb.processSample(&l, &r, 0.0f, 0.0f);
        ASSERT_EQ(reverb.output.delaySamples(), 705u) << call;
    }
    reverb.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(reverb.output.delaySamples(), 11025u);
    EXPECT_EQ(reverb.network.lineGain, gains);
    // Beyond the longest post-delay the lines stop at it.
    reverb.postDelay = 30.0f;
    for (int32_t call = 0; call < 64; ++call) reverb.processSample(&l, &r, 0.0f, 0.0f);
    EXPECT_EQ(reverb.output.delaySamples(), 44100u);
}

} // namespace
} // namespace TESK::test
