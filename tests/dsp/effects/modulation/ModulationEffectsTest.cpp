// What every modulation effect owes the engine: the script arguments land in the right fields, block
// splits do not change the sound, reset silences, absurd expression values leave no NaN or infinity in
// any memory, and processing never allocates.

#include "dsp/effects/modulation/BarberPolePhaser1.h"
#include "dsp/effects/modulation/Chorus2.h"
#include "dsp/effects/modulation/Delay1.h"
#include "dsp/effects/modulation/Flanger1.h"
#include "dsp/effects/modulation/Phaser1.h"
#include "tests/dsp/effects/CountedAllocations.h"
#include "tests/dsp/effects/EffectContract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

// Non-finite values used both as held argument values and as input samples.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Checks every slot of the ring up to line.size, not only the part the current delay uses.
bool allFinite(const EfficientDelayLine& line) {
    for (uint32_t i = 0; i < line.size; ++i)
        if (!std::isfinite(line.buffer[i])) return false;
    return true;
}

bool allFinite(const float* values, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// Checks the delay line of each stage in the array.
bool stagesFinite(const std::array<Allpass, 8>& stages) {
    for (const Allpass& stage : stages)
        if (!allFinite(stage.line)) return false;
    return true;
}

// One effect of the module, built with the arguments of a typical script line, and how to see inside it.
struct EffectCase {
    std::string name;
    // Compared one by one, in order, with the fields argumentField returns, so this must match the
    // values in make.
    std::vector<float> arguments; // sane values, in script order
    std::function<std::unique_ptr<EffectBase>()> make;
    // Casts to the concrete type, which holds only for effects from the same case's make, and
    // checks each state array and scalar.
    std::function<bool(EffectBase&)> memoriesFinite;
};

std::vector<EffectCase> effectCases() {
    return {
        {"Chorus2",
         {3.0f, 0.002f, 0.5f, 0.5f},
         [] { return std::make_unique<Chorus2>(3.0f, 0.002f, 0.5f, 0.5f); },
         [](EffectBase& e) {
             auto& c = static_cast<Chorus2&>(e);
             return allFinite(c.lineL) && allFinite(c.lineR) && std::isfinite(c.phaseL) &&
                    std::isfinite(c.phaseR);
         }},
        {"Delay1",
         {0.5f, 0.2f, 0.05f, 1000.0f, 0.7f, 1.0f, 0.8f},
         [] { return std::make_unique<Delay1>(0.5f, 0.2f, 0.05f, 1000.0f, 0.7f, 1.0f, 0.8f); },
         [](EffectBase& e) {
             auto& d = static_cast<Delay1&>(e);
             // Reads 4 entries of each filter memory and 5 of current.
             return allFinite(d.lineL) && allFinite(d.lineR) && allFinite(d.filter.memoryL, 4) &&
                    allFinite(d.filter.memoryR, 4) && allFinite(d.filter.current, 5);
         }},
        {"Flanger1",
         {0.5f, 2.0f, 0.6f, 1.0f},
         [] { return std::make_unique<Flanger1>(0.5f, 2.0f, 0.6f, 1.0f); },
         [](EffectBase& e) {
             auto& f = static_cast<Flanger1&>(e);
             return allFinite(f.lineL) && allFinite(f.lineR) && std::isfinite(f.lastL) &&
                    std::isfinite(f.lastR) && std::isfinite(f.phase);
         }},
        {"Phaser1",
         {0.5f, 1.0f, 0.7f, 0.5f},
         [] { return std::make_unique<Phaser1>(0.5f, 1.0f, 0.7f, 0.5f); },
         [](EffectBase& e) {
             auto& p = static_cast<Phaser1&>(e);
             return stagesFinite(p.allpassL) && stagesFinite(p.allpassR) && std::isfinite(p.lastL) &&
                    std::isfinite(p.lastR) && std::isfinite(p.phase);
         }},
        {"BarberPolePhaser1",
         {0.5f, 48.0f, 24.0f, 0.6f, 1.0f, 6.0f, 0.0f, 1.0f},
         [] { return std::make_unique<BarberPolePhaser1>(0.5f, 48.0f, 24.0f, 0.6f, 1.0f, 6.0f, 0.0f, 1.0f); },
         [](EffectBase& e) {
             auto& b = static_cast<BarberPolePhaser1&>(e);
             // Covers the allpass lines of both channels, 8 entries of each per-stage array, both
             // gains and the position.
             return stagesFinite(b.allpassL) && stagesFinite(b.allpassR) && allFinite(b.stateL.data(), 8) &&
                    allFinite(b.stateR.data(), 8) && allFinite(b.delayL.data(), 8) &&
                    allFinite(b.weightL.data(), 8) && std::isfinite(b.dryGain) && std::isfinite(b.wetGain) &&
                    std::isfinite(b.position);
         }},
    };
}

// The root mean square from index from to the end. The callers pass 10000 of 15000 samples to
// measure the settled final third.
double rms(const std::vector<float>& x, size_t from) {
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

TEST(ModulationEffects, ScriptArgumentsLandInTheirFieldsInOrder) {
    for (const EffectCase& c : effectCases()) {
        SCOPED_TRACE(c.name);
        auto effect = c.make();
        // argumentCount must equal the number of script arguments, and indices just past either
        // end must yield nullptr.
        ASSERT_EQ(effect->argumentCount(), static_cast<int32_t>(c.arguments.size()));
        EXPECT_EQ(effect->argumentField(effect->argumentCount()), nullptr);
        EXPECT_EQ(effect->argumentField(-1), nullptr);
        for (size_t k = 0; k < c.arguments.size(); ++k) {
            float* field = effect->argumentField(static_cast<int32_t>(k));
            ASSERT_NE(field, nullptr) << "argument " << k;
            // Exact equality: each field must hold the constructor argument untouched.
            EXPECT_EQ(*field, c.arguments[k]) << "argument " << k << " of the constructor";
        }
    }
    // The display names of default-built effects.
    EXPECT_STREQ(Chorus2().displayName.getText(), "Chorus 2");
    EXPECT_STREQ(Delay1().displayName.getText(), "Delay1");
    EXPECT_STREQ(BarberPolePhaser1().displayName.getText(), "BarberPolePhaser1");
}

TEST(ModulationEffects, BlockSplitsDoNotChangeTheOutput) {
    constexpr size_t kLength = 6000;
    constexpr uint32_t kSeed = 0x5eed14;
    const Stereo input = test::noise(kLength, kSeed);
    for (const EffectCase& c : effectCases()) {
        SCOPED_TRACE(c.name + ", noise seed " + std::to_string(kSeed));
        auto whole = c.make();
        whole->setSampleRate(44100.0f);
        whole->reset();
        // The effect processes the noise once as a single block of 6000, then on a fresh effect as
        // an irregular pattern of block sizes that includes 1 and sizes around 64.
        const Stereo one = test::processInBlocks(*whole, input, {kLength}, true);

        auto split = c.make();
        split->setSampleRate(44100.0f);
        split->reset();
        const Stereo pieces = test::processInBlocks(*split, input, {1, 63, 64, 200, 7, 129, 1000, 3}, true);

        // A third run on another fresh effect, through test::processDriven.
        const Stereo perSample = test::processDriven(*c.make(), input, {kLength});

        // The comparison is bit-exact, so any state that depends on where blocks begin shows up.
        for (size_t i = 0; i < kLength; ++i) {
            ASSERT_EQ(one.left[i], pieces.left[i]) << i;
            ASSERT_EQ(one.right[i], pieces.right[i]) << i;
            ASSERT_EQ(one.left[i], perSample.left[i]) << i;
            ASSERT_EQ(one.right[i], perSample.right[i]) << i;
        }
    }
}

TEST(ModulationEffects, ResetSilencesEveryMemory) {
    for (const EffectCase& c : effectCases()) {
        SCOPED_TRACE(c.name);
        auto effect = c.make();
        EffectDriver driver(*effect);
        Stereo audio = test::noise(20000, 3);
        driver.run(audio);
        // The effect is reset after 20000 samples of noise, and the following 20000 samples of
        // silence must stay below 1e-12.
        effect->reset();
        Stereo silence(20000);
        driver.run(silence);
        for (size_t i = 0; i < silence.size(); ++i) {
            // Only the filters' anti-denormal offsets may remain.
            ASSERT_LT(std::fabs(silence.left[i]), 1e-12f) << i;
            ASSERT_LT(std::fabs(silence.right[i]), 1e-12f) << i;
        }
    }
}

// Every argument in turn is driven to values an expression may produce; afterwards, with the sane value
// back, the effect must sound like itself again: nothing non-finite may have stayed anywhere.
TEST(ModulationEffects, AbsurdArgumentValuesLeaveNoNonFiniteMemory) {
    // NaN, both infinities, huge values of both signs, zero, -1 and 3e9.
    const float absurd[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0.0f, -1.0f, 3e9f};
    constexpr uint32_t kSeed = 77;
    for (const EffectCase& c : effectCases()) {
        // The reference: the effect with its sane arguments throughout.
        auto reference = c.make();
        Stereo refAudio = test::noise(15000, kSeed);
        EffectDriver refDriver(*reference);
        refDriver.run(refAudio);
        // The reference level over the last 5000 samples, with the same noise seed as the held
        // runs so their levels compare.
        const double refLevel = rms(refAudio.left, 10000);

        for (size_t k = 0; k < c.arguments.size(); ++k) {
            for (float value : absurd) {
                SCOPED_TRACE(c.name + " argument " + std::to_string(k) + " = " + std::to_string(value));
                auto effect = c.make();
                float* field = effect->argumentField(static_cast<int32_t>(k));
                // The field must still hold its sane value before the absurd one is held in it.
                ASSERT_EQ(*field, c.arguments[k]);
                // The absurd value is held in the field over the span from 0 to 5000, then the run
                // continues to 15000 samples.
                const Stereo audio =
                    test::processWithFieldHeld(*effect, field, value, 0, 5000, test::noise(15000, kSeed));
                ASSERT_TRUE(c.memoriesFinite(*effect));
                ASSERT_TRUE(test::allFinite(audio));
                // Back to sane values, it plays at its usual level (not silenced, not blown up).
                const double level = rms(audio.left, 10000);
                // The settled level must land between 0.3 and 3 times the reference.
                EXPECT_GT(level, 0.3 * refLevel);
                EXPECT_LT(level, 3.0 * refLevel);
            }
        }
    }
}

TEST(ModulationEffects, NonFiniteInputSamplesDoNotStay) {
    for (const EffectCase& c : effectCases()) {
        for (float bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(c.name + " input " + std::to_string(bad));
            auto effect = c.make();
            EffectDriver driver(*effect);
            Stereo audio = test::noise(8000, 5);
            // Ten samples, 100 to 109, are set to the bad value in both channels.
            for (size_t i = 100; i < 110; ++i) audio.left[i] = audio.right[i] = bad;
            driver.run(audio);
            // After 8000 samples, long past the bad stretch, no memory may hold a non-finite
            // value.
            EXPECT_TRUE(c.memoriesFinite(*effect));
            EXPECT_TRUE(test::allFinite(audio, 200));
        }
    }
}

TEST(ModulationEffects, UnusableHostRatesStillProcessSafely) {
    // Zero, negative and NaN rates, plus a very high and a low valid rate.
    const float rates[] = {0.0f, -44100.0f, kNaN, 384000.0f, 8000.0f};
    for (const EffectCase& c : effectCases()) {
        for (float rate : rates) {
            SCOPED_TRACE(c.name + " at " + std::to_string(rate));
            auto effect = c.make();
            Stereo audio = test::noise(5000, 17);
            EffectDriver driver(*effect, rate);
            driver.run(audio);
            EXPECT_TRUE(c.memoriesFinite(*effect));
            EXPECT_TRUE(test::allFinite(audio));
            // A usable rate afterwards is taken as usual.
            effect->setSampleRate(44100.0f);
            effect->reset();
            // After a valid rate is set, the stored rate must read exactly 44100.
            EXPECT_EQ(effect->sampleRate, 44100);
        }
    }
}

TEST(ModulationEffects, IdenticalChannelsStayIdenticalWithoutStereoSettings) {
    // The chorus is left out: its two LFOs run at different rates by design.
    const std::vector<std::function<std::unique_ptr<EffectBase>()>> makers = {
        [] { return std::make_unique<Delay1>(0.6f, 0.0f, 0.03f, 800.0f, 0.5f, 0.8f, 1.0f); },
        [] { return std::make_unique<Flanger1>(0.7f, 3.0f, 0.5f, 0.5f); },
        [] { return std::make_unique<Phaser1>(0.7f, 2.0f, 0.9f, 0.2f); },
        [] { return std::make_unique<BarberPolePhaser1>(0.5f, 40.0f, 30.0f, 0.5f, 0.0f, 7.0f, 0.0f, 1.3f); },
    };
    for (const auto& make : makers) {
        auto effect = make();
        SCOPED_TRACE(effect->displayName.getText());
        Stereo audio = test::noise(20000, 19);
        // The right channel is copied from the left, so both inputs are identical.
        audio.right = audio.left;
        EffectDriver driver(*effect);
        driver.run(audio);
        EXPECT_EQ(audio.left, audio.right);
    }
}

TEST(ModulationEffects, ProcessingAllocatesNothing) {
    for (const EffectCase& c : effectCases()) {
        SCOPED_TRACE(c.name);
        auto effect = c.make();
        // Changing the rate must allocate, which shows the counter does see allocations.
        EXPECT_GT(test::allocationsDuring([&] { effect->setSampleRate(96000.0f); }), 0)
            << "the count sees the rings grow for the new rate";
        effect->reset();
        Stereo audio = test::noise(4096, 9);
        // Every argument swept over a wide range while processing: no value may resize a ring.
        EXPECT_EQ(test::allocationsDuring([&] {
                      for (size_t k = 0; k < c.arguments.size(); ++k) {
                          float* field = effect->argumentField(static_cast<int32_t>(k));
                          // Each argument in turn runs through its sane value, -200, 500, 1e9, NaN
                          // and back, with 256 samples processed at each value. All of this
                          // happens inside one count that must be 0.
                          for (float value : {c.arguments[k], -200.0f, 500.0f, 1e9f, kNaN, c.arguments[k]}) {
                              *field = value;
                              for (size_t i = 0; i < 256; ++i)
                                  effect->processSample(&audio.left[i], &audio.right[i], audio.left[i],
                                                        audio.right[i]);
                              // reset is inside the counted span too, so it must not allocate
                              // either.
                              effect->reset();
                          }
                      }
                  }),
                  0);
    }
}

} // namespace
} // namespace TESK
