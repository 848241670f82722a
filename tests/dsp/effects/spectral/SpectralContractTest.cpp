#include "dsp/effects/spectral/Choir1.h"
#include "dsp/effects/spectral/MultibandClass.h"
#include "dsp/effects/spectral/PitchShifter1.h"
#include "dsp/effects/spectral/StringPhasingEffect.h"

#include "tests/dsp/effects/CountedAllocations.h"
#include "tests/dsp/effects/EffectContract.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// What the engine relies on from every effect of this folder: the script line's argument fields, outputs
// that do not depend on how a run is split into blocks, no non-finite output whatever an expression writes
// into a bound field, and no allocation while processing.

namespace TESK {
namespace {

using test::Stereo;

struct EffectCase {
    const char* name;
    const char* displayName;
    std::function<std::unique_ptr<EffectBase>()> make; // with settings that make it audible
    int32_t argumentCount;
    int recovery = 1900; // samples after an absurd value within which the output is back to normal
};

// The equalisers print their band table when built; keep it out of the test output.
template <class Effect> std::unique_ptr<EffectBase> quietly() {
    testing::internal::CaptureStdout();
    std::unique_ptr<EffectBase> effect = std::make_unique<Effect>();
    testing::internal::GetCapturedStdout();
    return effect;
}

const std::vector<EffectCase>& everyEffect() {
    static const std::vector<EffectCase> cases = {
        {"MultibandClass16", "MultibandClass<>", [] { return quietly<MultibandClass16>(); }, 24, 8000},
        {"MultibandClass31", "MultibandClass<>", [] { return quietly<MultibandClass31>(); }, 7, 8000},
        {"StringPhasingEffect", "StringPhasingEffect", [] { return std::make_unique<StringPhasingEffect>(); },
         6},
        {"PitchShifter1", "PitchShifter1",
         [] {
             auto e = std::make_unique<PitchShifter1>();
             e->ratio = 1.5f;
             e->grainTime = 0.05f;
             return std::unique_ptr<EffectBase>(std::move(e));
         },
         3},
        {"Choir1", "Choir1",
         [] {
             auto e = std::make_unique<Choir1>();
             e->voiceCount = 4;
             e->detune = 0.2f;
             e->delaySpread = 0.01f;
             e->stereoDelay = 0.005f;
             return std::unique_ptr<EffectBase>(std::move(e));
         },
         7},
    };
    return cases;
}

TEST(SpectralContract, ArgumentFieldsAreDistinctAndEndAtTheCount) {
    for (const EffectCase& c : everyEffect()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EffectBase> effect = c.make();
        EXPECT_STREQ(effect->displayName.getText(), c.displayName);
        test::expectArgumentFields(*effect, c.argumentCount);
        EXPECT_FALSE(effect->isTransparent());
    }
}

// With the parameters held still: one long block, uneven splits and the engine's sample-by-sample run give
// the same output.
TEST(SpectralContract, OutputDoesNotDependOnBlockSplits) {
    const Stereo dry = test::noise(1500, 99);
    const std::vector<size_t> splits = {1, 7, 64, 13, 500, 3, 31};
    for (const EffectCase& c : everyEffect()) {
        SCOPED_TRACE(c.name);
        const auto [whole, split, bySample] = test::processThreeWays(c.make, dry, splits, 48000.0f);
        EXPECT_EQ(whole.left, split.left);
        EXPECT_EQ(whole.right, split.right);
        EXPECT_EQ(whole.left, bySample.left);
        EXPECT_EQ(whole.right, bySample.right);
        EXPECT_NE(whole.left, dry.left);
    }
}

// Whatever a bound field receives for a while, every output sample stays finite, and once the field is
// back the effect returns to normal levels (the equalisers' 20 Hz filters take longest to forget an input
// held at 80 dB over full scale).
TEST(SpectralContract, AbsurdFieldValuesNeverReachTheOutputAsNonFinite) {
    const float absurd[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f,
                            0.0f};
    for (const EffectCase& c : everyEffect()) {
        for (int32_t k = 0; k < c.argumentCount; ++k) {
            // The sixteen target levels of the 16-band form behave alike: the first and the last stand for
            // all.
            if (c.argumentCount == 24 && k > 8 && k < 23) continue;
            for (float value : absurd) {
                SCOPED_TRACE(std::string(c.name) + " argument " + std::to_string(k) + " = " +
                             std::to_string(value));
                std::unique_ptr<EffectBase> effect = c.make();
                const Stereo audio = test::processWithFieldHeld(*effect, effect->argumentField(k), value, 300,
                                                                600, test::noise(600 + c.recovery + 500, 31));
                ASSERT_TRUE(test::allFinite(audio));
                ASSERT_TRUE(test::staysBelow(audio, 600 + c.recovery, 100.0f));
            }
        }
    }
}

// The audio thread allocates nothing: processing and reset with the fields held still, and for the
// equalisers also a change of rate (the others resize their lines then).
TEST(SpectralContract, ProcessingAllocatesNothing) {
    for (const EffectCase& c : everyEffect()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EffectBase> effect = c.make();
        const bool equaliser = std::string(c.name).rfind("Multiband", 0) == 0;
        Stereo audio = test::noise(4096, 3);
        effect->setSampleRate(44100.0f);
        effect->reset();
        EXPECT_EQ(test::allocationsDuring([&] {
                      effect->reset();
                      for (size_t i = 0; i < audio.size(); ++i) {
                          if (i == 2000 && equaliser) effect->setSampleRate(48000.0f);
                          effect->processSample(&audio.left[i], &audio.right[i], audio.left[i],
                                                audio.right[i]);
                      }
                  }),
                  0);
    }
}

// Nor while the settings that lay out the lines move: a pitch shifter's sweep growing to its longest and
// the strings laid out anew, far apart, at every change of decay and seed.
TEST(SpectralContract, MovingLineSettingsAllocateNothing) {
    PitchShifter1 shifter;
    StringPhasingEffect strings;
    struct Case {
        EffectBase& effect;
        std::function<void(int64_t)> move;
    };
    const Case cases[] = {
        {shifter,
         [&](int64_t n) {
             shifter.ratio = 0.5f + 2.5f * static_cast<float>(n) / 8192.0f;
             shifter.grainTime = 0.05f + static_cast<float>(n) / 1000.0f;
         }},
        {strings,
         [&](int64_t n) {
             const int64_t layout = n / 64;
             strings.spacing = static_cast<float>(layout % 7) * 0.05f;
             strings.baseDelay = static_cast<float>(layout % 5) * 0.1f;
             strings.decay = 0.2f + static_cast<float>(layout % 3) * 0.5f;
             strings.seed = static_cast<float>(layout);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect.displayName.getText());
        Stereo audio = test::noise(8192, 5);
        c.effect.setSampleRate(96000.0f);
        c.effect.reset();
        EXPECT_EQ(test::allocationsDuring([&] {
                      for (size_t i = 0; i < audio.size(); ++i) {
                          c.move(static_cast<int64_t>(i));
                          c.effect.processSample(&audio.left[i], &audio.right[i], audio.left[i],
                                                 audio.right[i]);
                      }
                  }),
                  0);
    }
}

} // namespace
} // namespace TESK
