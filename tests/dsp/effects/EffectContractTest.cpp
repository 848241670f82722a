#include "dsp/effects/Bitcrusher2.h"
#include "dsp/effects/Drive1.h"
#include "dsp/effects/FilterEffect.h"
#include "dsp/effects/Gain1.h"
#include "dsp/effects/LinkwitzRileyEffect4.h"
#include "dsp/effects/StereoExpander1.h"

#include "tests/dsp/effects/CountedAllocations.h"
#include "tests/dsp/effects/EffectContract.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// What the engine relies on from every effect built here, checked on each of them: the script line's
// argument fields, outputs that do not depend on how a run is split into blocks, and no non-finite output
// whatever an expression writes into a bound field.

namespace TESK {
namespace {

using test::Stereo;

struct EffectCase {
    const char* name;
    std::function<std::unique_ptr<EffectBase>()> make; // with settings that make it audible
    int32_t argumentCount;
    bool blockIsPerSample; // processBlock is exactly processSample in a loop
};

const std::vector<EffectCase>& everyEffect() {
    static const std::vector<EffectCase> cases = {
        {"Gain1", [] { return std::make_unique<Gain1>(-4.5f); }, 1, true},
        {"Drive1", [] { return std::make_unique<Drive1>(0.7f); }, 1, true},
        {"StereoExpander1", [] { return std::make_unique<StereoExpander1>(1.6f); }, 1, false},
        {"FilterLP1", [] { return std::make_unique<FilterLP1>(3000.0f); }, 1, true},
        {"FilterLP2", [] { return std::make_unique<FilterLP2>(3000.0f); }, 1, true},
        {"FilterHP1", [] { return std::make_unique<FilterHP1>(200.0f); }, 1, true},
        {"FilterHP2", [] { return std::make_unique<FilterHP2>(200.0f); }, 1, true},
        {"FilterLS2", [] { return std::make_unique<FilterLS2>(300.0f, 6.0f); }, 2, true},
        {"FilterHS2", [] { return std::make_unique<FilterHS2>(6000.0f, -6.0f); }, 2, true},
        {"FilterPeakingBand2", [] { return std::make_unique<FilterPeakingBand2>(2000.0f, 6.0f, 1.5f); }, 3,
         true},
        {"FilterBandPass2", [] { return std::make_unique<FilterBandPass2>(2000.0f, 2.0f); }, 2, true},
        {"LinkwitzRileyEffect4", [] { return std::make_unique<LinkwitzRileyEffect4>(1.0f, 800.0f); }, 2,
         true},
        {"Bitcrusher2", [] { return std::make_unique<Bitcrusher2>(0.2f, 3.0f, 0.5f); }, 3, false},
    };
    return cases;
}

TEST(EffectContract, ArgumentFieldsAreDistinctAndEndAtTheCount) {
    for (const EffectCase& c : everyEffect()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EffectBase> effect = c.make();
        EXPECT_STREQ(effect->displayName.getText(), c.name);
        test::expectArgumentFields(*effect, c.argumentCount);
        EXPECT_FALSE(effect->isTransparent());
    }
}

// With the parameters held still: one long block, uneven splits, and (where the block form is the sample
// form) the engine's sample-by-sample run give the same output.
TEST(EffectContract, OutputDoesNotDependOnBlockSplits) {
    const Stereo dry = test::noise(1500, 99);
    const std::vector<size_t> splits = {1, 7, 64, 13, 500, 3, 31};
    for (const EffectCase& c : everyEffect()) {
        SCOPED_TRACE(c.name);
        const auto [whole, split, bySample] = test::processThreeWays(c.make, dry, splits, 48000.0f);
        EXPECT_EQ(whole.left, split.left);
        EXPECT_EQ(whole.right, split.right);
        if (c.blockIsPerSample) {
            EXPECT_EQ(whole.left, bySample.left);
            EXPECT_EQ(whole.right, bySample.right);
        }
    }
}

// Whatever a bound field receives for a while, every output sample stays finite, and once the field is
// back the effect returns to normal levels.
TEST(EffectContract, AbsurdFieldValuesNeverReachTheOutputAsNonFinite) {
    const float absurd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (const EffectCase& c : everyEffect()) {
        for (int32_t k = 0; k < c.argumentCount; ++k) {
            for (float value : absurd) {
                SCOPED_TRACE(std::string(c.name) + " argument " + std::to_string(k) + " = " +
                             std::to_string(value));
                std::unique_ptr<EffectBase> effect = c.make();
                const Stereo audio = test::processWithFieldHeld(*effect, effect->argumentField(k), value, 300,
                                                                600, test::noise(3000, 31));
                ASSERT_TRUE(test::allFinite(audio));
                ASSERT_TRUE(test::staysBelow(audio, 2500, 100.0f));
            }
        }
    }
}

// The audio thread never allocates: processing, reset and a change of rate, with every bound field moving.
TEST(EffectContract, ProcessingAllocatesNothing) {
    for (const EffectCase& c : everyEffect()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EffectBase> effect = c.make();
        std::vector<float*> fields;
        for (int32_t k = 0; k < c.argumentCount; ++k) fields.push_back(effect->argumentField(k));
        effect->setSampleRate(44100.0f);
        EXPECT_EQ(test::allocationsWithMovingFields(*effect, fields), 0);
    }
}

} // namespace
} // namespace TESK
