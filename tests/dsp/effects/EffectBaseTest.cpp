/*
 * Tests the shared effect base: its defaults, how a sample rate is stored, its pass-through
 * processing, the fade-out and fade-in crossfades, and when activation asks for a redraw.
 * DelayedDoubler is a small subclass with a one-sample memory that counts resets and logs each
 * processBlock size, so a test can see whether a fade reset the effect and how it split the block.
 * The expected crossfade values come from expectedFade, a separate recomputation, rather than from
 * the class itself.
 */
#include "dsp/effects/EffectBase.h"

#include "core/events/ActionIds.h"
#include "core/geometry/Rect.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace TESK {
namespace {

// Doubles its input after a one-sample delay, so a reset is visible; records what the fades hand it.
class DelayedDoubler : public EffectBase {
public:
    DelayedDoubler() : EffectBase("DelayedDoubler") {}
    // Returns twice the previous input and then stores the current one. A reset therefore shows up
    // as a zero on the next sample, and any stale state shows up as a nonzero value.
    void processSample(float* outL, float* outR, float inL, float inR) override {
        *outL = 2.0f * lastL;
        *outR = 2.0f * lastR;
        lastL = inL;
        lastR = inR;
    }
    void processBlock(const float* inL, const float* inR, float* outL, float* outR, unsigned n) override {
        // The size is logged before delegating, so the log shows exactly the piece sizes a fade
        // passes down, for example 16 then 4 for n = 20.
        blockCounts.push_back(n);
        EffectBase::processBlock(inL, inR, outL, outR, n);
    }
    void reset() override {
        ++resets;
        lastL = lastR = 0.0f;
    }
    float lastL = 0.0f, lastR = 0.0f;
    int resets = 0;
    std::vector<unsigned> blockCounts;
};

TEST(EffectBase, ConstructionDefaults) {
    EffectBase effect("Some Effect");
    EXPECT_STREQ(effect.displayName.getText(), "Some Effect");
    EXPECT_FALSE(effect.active);
    EXPECT_TRUE(effect.textEntries.empty());
    EXPECT_EQ(effect.updateCounter, 0);
    EXPECT_EQ(effect.blockSize, 64);
    EXPECT_EQ(effect.sampleRate, 44100);
    EXPECT_FALSE(effect.mono);
    EXPECT_FALSE(effect.isTransparent());
    EXPECT_FALSE(effect.isSilent());
    EXPECT_EQ(effect.argumentCount(), 0);
    EXPECT_EQ(effect.argumentField(0), nullptr);
    EXPECT_EQ(effect.getRoutingCacheSize(), 0u);
}

// The stored rate is truncated toward zero, not floored, and clamped to the int32 range. For
// example, -3.7 gives -3, while 1e20 and +infinity give INT32_MAX.
TEST(EffectBase, SampleRateIsTruncatedTowardsZero) {
    struct Case {
        float rate;
        int32_t stored;
    };
    const Case cases[] = {
        {44100.9f, 44100},
        {0.0f, 0},
        {48000.5f, 48000},
        {-3.7f, -3},
        {1.0e20f, INT32_MAX},
        {-1.0e20f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
    };
    for (const Case& c : cases) {
        EffectBase effect("e");
        effect.setSampleRate(c.rate);
        EXPECT_EQ(effect.sampleRate, c.stored) << c.rate;
    }
    EffectBase effect("e");
    effect.setSampleRate(96000.0f);
    // The rate is first set to 96000, so that "NaN is ignored" can be told apart from "NaN stores
    // 0".
    effect.setSampleRate(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(effect.sampleRate, 96000) << "a NaN rate changes nothing";
}

TEST(EffectBase, BaseIsAnIdentityInPlaceAndInBlocks) {
    EffectBase effect("e");
    float left = 0.25f, right = -0.75f;
    // The call is in place: the output pointers alias the inputs. The identity must survive
    // reading and writing the same variables.
    effect.processSample(&left, &right, left, right);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, -0.75f);

    const float inL[3] = {1, 2, 3}, inR[3] = {-1, -2, -3};
    float outL[3] = {9, 9, 9}, outR[3] = {9, 9, 9};
    // The outputs are prefilled with 9 as a sentinel, so any write made for n = 0 would be
    // visible.
    effect.processBlock(inL, inR, outL, outR, 0);
    EXPECT_EQ(outL[0], 9.0f) << "n = 0 writes nothing";
    effect.processBlock(inL, inR, outL, outR, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outL[i], inL[i]);
        EXPECT_EQ(outR[i], inR[i]);
    }
}

// The crossfade computed independently: gains by repeated addition from the start value, the processed
// sample (2 * the previous weighted input) weighted by the gain once more, the dry part by 1 - gain.
std::vector<float> expectedFade(const std::vector<float>& in, bool fadeIn) {
    const int n = static_cast<int>(in.size());
    // For a fade-out with n = 4 the gains are 1, 0.75, 0.5 and 0.25. The gain never reaches the
    // end value within the block.
    const float step = (fadeIn ? 1.0f : -1.0f) / static_cast<float>(n);
    float gain = fadeIn ? 0.0f : 1.0f;
    float previousWeighted = 0.0f;
    std::vector<float> out(in.size());
    for (int i = 0; i < n; ++i) {
        const float weighted = in[i] * gain;
        const float processed = 2.0f * previousWeighted;
        previousWeighted = weighted;
        out[i] = processed * gain + in[i] * (1.0f - gain);
        gain += step;
    }
    return out;
}

TEST(EffectBase, FadeOutRunsChunksOfSixteenWithOneGainSequence) {
    // The sizes cover one sample, exactly one chunk, one chunk plus 4, and two chunks plus 5 (16,
    // 16, 5).
    for (int n : {1, 16, 20, 37}) {
        SCOPED_TRACE(n);
        std::vector<float> inL(n), inR(n);
        for (int i = 0; i < n; ++i) {
            inL[i] = 0.1f * static_cast<float>(i + 1);
            inR[i] = -0.05f * static_cast<float>(i + 3);
        }
        DelayedDoubler effect;
        std::vector<float> outL(n), outR(n);
        effect.processBlockFadeOut(inL.data(), inR.data(), outL.data(), outR.data(), n);
        EXPECT_EQ(effect.resets, 0) << "the fade-out keeps the effect's state";
        const std::vector<float> wantL = expectedFade(inL, false), wantR = expectedFade(inR, false);
        for (int i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(outL[i], wantL[i]) << i;
            EXPECT_FLOAT_EQ(outR[i], wantR[i]) << i;
        }
        std::vector<unsigned> chunks;
        // Builds the expected piece sizes: chunks of 16 and a shorter last chunk.
        for (int left = n; left > 0; left -= 16) chunks.push_back(static_cast<unsigned>(std::min(left, 16)));
        EXPECT_EQ(effect.blockCounts, chunks);
    }
    // n = 1: the whole gain is on the processed sample.
    DelayedDoubler effect;
    // The state is preset to show that the fade-out does not reset. Traced for n = 1: the gain is
    // 1, so out = 2·0.5·1 + 0.3·0 = 1.0, and the right channel gives 2·0.25 = 0.5.
    effect.lastL = 0.5f;
    effect.lastR = 0.25f;
    const float inL = 0.3f, inR = 0.1f;
    float outL = 0, outR = 0;
    effect.processBlockFadeOut(&inL, &inR, &outL, &outR, 1);
    EXPECT_EQ(outL, 1.0f);
    EXPECT_EQ(outR, 0.5f);
}

TEST(EffectBase, FadeInResetsFirstAndStartsDry) {
    const int n = 20;
    std::vector<float> left(n), right(n);
    for (int i = 0; i < n; ++i) {
        left[i] = 0.5f + 0.01f * static_cast<float>(i);
        right[i] = -left[i];
    }
    const std::vector<float> wantL = expectedFade(left, true);
    DelayedDoubler effect;
    // expectedFade assumes the effect starts from zero memory. Without the reset, the 100s would
    // leak into the second sample.
    effect.lastL = effect.lastR = 100.0f; // state the reset must remove
    // These are saved before processing, because the in-place call overwrites the buffer. wantL is
    // computed beforehand for the same reason.
    const float firstL = left[0], firstR = right[0];
    // In place, as the crossfades allow.
    effect.processBlockFadeIn(left.data(), right.data(), left.data(), right.data(), n);
    EXPECT_EQ(effect.resets, 1);
    EXPECT_EQ(left[0], firstL) << "gain 0: the first sample is the dry input";
    EXPECT_EQ(right[0], firstR);
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(left[i], wantL[i]) << i;

    DelayedDoubler empty;
    float l = 1, r = 1;
    empty.processBlockFadeIn(&l, &r, &l, &r, 0);
    // With n = 0 the effect is still reset, yet no processBlock call is logged.
    EXPECT_EQ(empty.resets, 1) << "n <= 0 still resets";
    EXPECT_TRUE(empty.blockCounts.empty());
}

// A redraw is requested only when the active flag actually changes, and only when both the effect
// and its parent are visible.
TEST(EffectBase, ActivationRedrawsOnlyOnChangeAndWhenShown) {
    EffectBase effect("e");
    EventRecorder recorder;
    effect.addListener(&recorder);

    effect.activate();
    effect.activate();
    EXPECT_TRUE(effect.active);
    EXPECT_EQ(recorder.count(actionRedrawRect), 1) << "a second activate changes nothing";
    effect.deactivate();
    effect.deactivate();
    EXPECT_FALSE(effect.active);
    EXPECT_EQ(recorder.count(actionRedrawRect), 2);

    effect.update(60, 0);
    EXPECT_EQ(recorder.count(actionRedrawRect), 3) << "a frame update asks for a redraw";

    effect.visible = false;
    effect.activate();
    EXPECT_TRUE(effect.active);
    EXPECT_EQ(recorder.count(actionRedrawRect), 3) << "hidden: no redraw";
    effect.deactivate();

    effect.visible = true;
    Container parent(Rect(0, 0, 10, 10), nullptr);
    parent.addChild(&effect, false);
    parent.visible = false;
    effect.activate();
    EXPECT_EQ(recorder.count(actionRedrawRect), 3) << "hidden parent: no redraw";
    parent.visible = true;
    // Once the parent is visible again, a real change of state redraws, so the count goes to 4.
    effect.deactivate();
    EXPECT_EQ(recorder.count(actionRedrawRect), 4);
    // Undoes the parent link and the listener registration made above, before the locals are
    // destroyed.
    parent.removeChild(&effect);
    effect.removeListener(&recorder);
}

} // namespace
} // namespace TESK
