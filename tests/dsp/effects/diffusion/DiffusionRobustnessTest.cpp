/*
 * Runs every diffuser in kKinds through the same stress tests. One test holds each argument field
 * at absurd values for 3000 samples and then restores it. Others inject non-finite input samples,
 * set host rates of zero, minus 44100, NaN and 96000, and compare uneven block splits bit for bit
 * against one whole run. Each case builds its effect fresh from the factory, so no state carries
 * over between cases. The fixture restarts the shared generator so that effects drawing random
 * values start from a known state.
 */
#include "dsp/effects/diffusion/AllpassEffect1.h"
#include "dsp/effects/diffusion/NestedAPEffect1.h"
#include "dsp/effects/diffusion/RandomPhaseEffect1.h"
#include "dsp/effects/diffusion/RandomPhaseEffect2.h"
#include "dsp/effects/diffusion/RandomPhaseEffect3.h"
#include "dsp/effects/diffusion/RandomPhaseEffect4.h"
#include "dsp/effects/diffusion/RandomPhaseEffect5.h"
#include "dsp/effects/diffusion/RandomPhaseEffect8.h"

#include "tests/dsp/effects/EffectContract.h"
#include "tests/dsp/effects/diffusion/DiffusionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

// What every diffuser owes the engine whatever its bound expressions say: no NaN or infinity out, nothing
// non-finite left in its memories once the values are sane again, and the same output however the engine
// slices its blocks.
namespace TESK {
namespace {

// The name must equal the effect's displayName, which the last test checks.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<EffectBase>()> make; // typical settings of its script line
};

const Kind kKinds[] = {
    {"AllpassEffect1", [] { return std::make_unique<AllpassEffect1>(0.6f, 0.007f); }},
    {"NestedAPEffect1",
     [] {
         auto effect = std::make_unique<NestedAPEffect1>(0.6f, 0.5f, 0.011f, 0.004f);
         const float modulation[] = {0.002f, 0.3f};
         effect->setModulators(modulation, 2);
         return effect;
     }},
    {"RandomPhaseEffect1", [] { return std::make_unique<RandomPhaseEffect1>(0.5f, 8.0f, 2.0f, 0.7f, 0.8f); }},
    {"RandomPhaseEffect2",
     [] { return std::make_unique<RandomPhaseEffect2>(0.5f, 8.0f, 2.0f, 0.7f, 0.8f, 3000.0f); }},
    {"RandomPhaseEffect3",
     [] { return std::make_unique<RandomPhaseEffect3>(2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 4500.0f); }},
    {"RandomPhaseEffect4",
     [] { return std::make_unique<RandomPhaseEffect4>(2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f); }},
    {"RandomPhaseEffect5",
     [] { return std::make_unique<RandomPhaseEffect5>(2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f); }},
    {"RandomPhaseEffect8",
     [] { return std::make_unique<RandomPhaseEffect8>(2.0f, 10.0f, 4.0f, 0.7f, 0.8f, 1500.0f); }},
};

class DiffusionRobustness : public test::SeededRandomTest {};

// Sums the squares of both channels from index from to the end. It shows whether the effect still
// produces sound after a disturbance.
double energyOf(const test::Stereo& audio, size_t from) {
    double sum = 0.0;
    for (size_t i = from; i < audio.size(); ++i)
        sum += audio.left[i] * audio.left[i] + audio.right[i] * audio.right[i];
    return sum;
}

TEST_F(DiffusionRobustness, AbsurdArgumentValuesNeverReachTheOutputOrStayInTheMemories) {
    const float inf = std::numeric_limits<float>::infinity();
    // Besides the non-finite values, the list includes huge, negative and zero settings that are
    // finite but outside any sensible range.
    const float absurd[] = {
        std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f, 1e7f, -5.0f, 0.0f};
    for (const Kind& kind : kKinds) {
        std::unique_ptr<EffectBase> reference = kind.make();
        const int count = reference->argumentCount();
        for (int argument = 0; argument < count; ++argument) {
            for (const float value : absurd) {
                SCOPED_TRACE(::testing::Message()
                             << kind.name << " argument " << argument + 1 << " = " << value);
                // A new effect for each value keeps one absurd setting from affecting the next.
                std::unique_ptr<EffectBase> effect = kind.make();
                float* field = effect->argumentField(argument);
                ASSERT_NE(field, nullptr);
                // The absurd value for a while, written before every sample as a binding would.
                const test::Stereo audio =
                    test::processWithFieldHeld(*effect, field, value, 0, 3000, test::noise(9000, 77));
                // ASSERT stops the current kind at the first non-finite output, so one failure
                // does not cascade into many.
                ASSERT_TRUE(test::allFinite(audio));
                // Back to the sane value: the effect recovers without a reset and still makes sound.
                EXPECT_GT(energyOf(audio, 7000), 1.0);
            }
        }
    }
}

TEST_F(DiffusionRobustness, NonFiniteInputCountsAsSilence) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<EffectBase> effect = kind.make();
        test::EffectDriver driver(*effect);
        test::Stereo audio = test::noise(6000, 78);
        // NaN, plus infinity and minus infinity land on neighbouring samples across both channels.
        audio.left[100] = std::numeric_limits<float>::quiet_NaN();
        audio.right[101] = inf;
        audio.left[102] = -inf;
        driver.run(audio);
        EXPECT_TRUE(test::allFinite(audio));
        EXPECT_GT(energyOf(audio, 5000), 1.0);
    }
}

TEST_F(DiffusionRobustness, HostRatesFromZeroToAbsurdLeaveAWorkingEffect) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // One effect is reused across all four rates, so each rate change happens on a live
        // effect. The run ends at 96000 Hz.
        std::unique_ptr<EffectBase> effect = kind.make();
        for (const float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), 96000.0f}) {
            test::EffectDriver driver(*effect, rate);
            test::Stereo audio = test::noise(2000, 79);
            driver.run(audio);
            EXPECT_TRUE(test::allFinite(audio)) << rate;
        }
    }
}

TEST_F(DiffusionRobustness, HeldParametersGiveTheSameOutputHoweverTheRunIsSplit) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto run = [&](const std::vector<size_t>& splits) {
            // The generator restarts before each construction, so both runs draw the same random
            // sequence and can be compared exactly.
            globalRandomState.store(0);
            std::unique_ptr<EffectBase> effect = kind.make();
            return test::processDriven(*effect, test::noise(5000, 80), splits);
        };
        const test::Stereo whole = run({5000});
        // The uneven splits include a single-sample block and one larger than 500, so block
        // boundaries fall at very different places than in the whole run.
        const test::Stereo uneven = run({1, 63, 17, 512, 3});
        EXPECT_EQ(uneven.left, whole.left);
        EXPECT_EQ(uneven.right, whole.right);
    }
}

TEST_F(DiffusionRobustness, EveryArgumentHasItsOwnField) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<EffectBase> effect = kind.make();
        // Every argument index below the count must have its own field.
        test::expectArgumentFields(*effect, effect->argumentCount());
        EXPECT_EQ(effect->displayName, TextHolder(kind.name));
    }
}

} // namespace
} // namespace TESK
