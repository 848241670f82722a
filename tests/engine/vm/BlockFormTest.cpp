#include "engine/vm/BlockForm.h"

#include <gtest/gtest.h>

#include <vector>

namespace TESK {
namespace testing {

// Doubles its input and turns transparent by itself after `until` samples, as an effect whose transparency
// follows a gain it ramps down.
class CountdownEffect : public EffectBase {
public:
    CountdownEffect() : EffectBase("CountdownEffect") {}
    void processSample(float* outL, float* outR, float inL, float inR) override {
        ++samples;
        *outL = 2.0f * inL;
        *outR = 2.0f * inR;
    }
    bool isTransparent() override { return samples >= until; }
    int samples = 0;
    int until = 1000;
};

// Has a block form of its own that adds 1 instead of doubling, so the tests see which form ran.
class OwnBlockEffect : public CountdownEffect {
public:
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override {
        ++blocks;
        for (unsigned i = 0; i < n; ++i) {
            outL[i] = inL[i] + 1.0f;
            outR[i] = inR[i] + 1.0f;
        }
    }
    int blocks = 0;
};

class DifferentBlockEffect : public OwnBlockEffect {};

} // namespace testing

template <> inline constexpr bool kProcessBlockDiffers<testing::DifferentBlockEffect> = true;

namespace testing {
namespace {

TEST(BlockFormTest, PerSampleFormsStopWhereTheEffectTurnsTransparent) {
    BlockForm<CountdownEffect> wrapped;
    CountdownEffect plain;
    for (CountdownEffect* effect : {static_cast<CountdownEffect*>(&wrapped), &plain}) {
        effect->until = 5;
        std::vector<float> left(8, 1.0f), right(8, -1.0f);
        EXPECT_EQ(effect->processUntilTransparent(left.data(), right.data(), 8), 5);
        EXPECT_EQ(effect->samples, 5);
        EXPECT_EQ(left, (std::vector<float>{2, 2, 2, 2, 2, 1, 1, 1}));
        EXPECT_EQ(right[4], -2.0f);
        EXPECT_EQ(right[5], -1.0f);
        // Not transparent at the start: the whole block.
        effect->until = 100;
        EXPECT_EQ(effect->processUntilTransparent(left.data(), right.data(), 8), 8);
        EXPECT_EQ(effect->samples, 13);
    }
}

TEST(BlockFormTest, AnEffectsOwnBlockFormRunsUnlessItIsMarkedAsDifferent) {
    BlockForm<OwnBlockEffect> own;
    std::vector<float> left(4, 1.0f), right(4, 1.0f);
    EXPECT_EQ(own.processUntilTransparent(left.data(), right.data(), 4), 4);
    EXPECT_EQ(own.blocks, 1);
    EXPECT_EQ(left[3], 2.0f);

    BlockForm<DifferentBlockEffect> different;
    different.until = 3;
    EXPECT_EQ(different.processUntilTransparent(left.data(), right.data(), 4), 3);
    EXPECT_EQ(different.blocks, 0);
    EXPECT_EQ(left, (std::vector<float>{4, 4, 4, 2}));
}

TEST(BlockFormTest, AFinalTypeIsBuiltAsItIs) {
    class Sealed final : public EffectBase {
    public:
        Sealed() : EffectBase("Sealed") {}
    };
    EffectBase* sealed = newEffectWithBlockForm<Sealed>();
    EffectBase* wrapped = newEffectWithBlockForm<CountdownEffect>();
    EXPECT_NE(dynamic_cast<Sealed*>(sealed), nullptr);
    EXPECT_NE(dynamic_cast<BlockForm<CountdownEffect>*>(wrapped), nullptr);
    delete sealed;
    delete wrapped;
}

} // namespace
} // namespace testing
} // namespace TESK
