#include "dsp/effects/spectral/Choir1.h"
#include "dsp/effects/spectral/MultibandClass.h"
#include "dsp/effects/spectral/PitchShifter1.h"
#include "dsp/effects/spectral/StringPhasingEffect.h"

#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

// What the engine relies on from every effect of this folder: the script line's argument fields, outputs
// that do not depend on how a run is split into blocks, no non-finite output whatever an expression writes
// into a bound field, and no allocation while processing.

namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<int> allocationsCounted{0};
} // namespace

void* operator new(std::size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed)) allocationsCounted.fetch_add(1);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// The array and non-throwing forms too: under the address sanitizer they would not reach the one above.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (countingAllocations.load(std::memory_order_relaxed)) allocationsCounted.fetch_add(1);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// Out of line, so that the optimiser does not see array allocations reach free and warn about it.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete[](void* block) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace TESK {
namespace {

using test::EffectDriver;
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
        ASSERT_EQ(effect->argumentCount(), c.argumentCount);
        std::set<float*> seen;
        for (int32_t k = 0; k < c.argumentCount; ++k) {
            float* field = effect->argumentField(k);
            ASSERT_NE(field, nullptr) << k;
            seen.insert(field);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.argumentCount));
        EXPECT_EQ(effect->argumentField(c.argumentCount), nullptr);
        EXPECT_EQ(effect->argumentField(-1), nullptr);
        EXPECT_FALSE(effect->isTransparent());
    }
}

std::unique_ptr<EffectBase> installed(const EffectCase& c) {
    std::unique_ptr<EffectBase> effect = c.make();
    effect->setSampleRate(48000.0f);
    effect->reset();
    return effect;
}

// With the parameters held still: one long block, uneven splits and the engine's sample-by-sample run give
// the same output.
TEST(SpectralContract, OutputDoesNotDependOnBlockSplits) {
    const Stereo dry = test::noise(1500, 99);
    const unsigned splits[] = {1, 7, 64, 13, 500, 3, 31};
    for (const EffectCase& c : everyEffect()) {
        SCOPED_TRACE(c.name);
        Stereo whole(dry.size()), split(dry.size()), bySample = dry;

        installed(c)->processBlock(dry.left.data(), dry.right.data(), whole.left.data(), whole.right.data(),
                                   static_cast<unsigned>(dry.size()));

        std::unique_ptr<EffectBase> pieces = installed(c);
        unsigned at = 0;
        for (size_t s = 0; at < dry.size(); ++s) {
            const unsigned n =
                std::min<unsigned>(splits[s % std::size(splits)], static_cast<unsigned>(dry.size()) - at);
            pieces->processBlock(dry.left.data() + at, dry.right.data() + at, split.left.data() + at,
                                 split.right.data() + at, n);
            at += n;
        }
        EXPECT_EQ(whole.left, split.left);
        EXPECT_EQ(whole.right, split.right);

        std::unique_ptr<EffectBase> engineDriven = c.make();
        EffectDriver driver(*engineDriven, 48000.0f);
        for (size_t from = 0, s = 0; from < bySample.size(); ++s) {
            const size_t n = std::min<size_t>(splits[s % std::size(splits)], bySample.size() - from);
            driver.run(bySample, from, n);
            from += n;
        }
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
                float* field = effect->argumentField(k);
                const float good = *field;
                EffectDriver driver(*effect, 44100.0f,
                                    [&](int64_t n) { *field = (n >= 300 && n < 600) ? value : good; });
                Stereo audio = test::noise(600 + c.recovery + 500, 31);
                driver.run(audio);
                for (size_t i = 0; i < audio.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(audio.left[i]) && std::isfinite(audio.right[i])) << i;
                }
                for (size_t i = 600 + c.recovery; i < audio.size(); ++i) {
                    ASSERT_LT(std::fabs(audio.left[i]) + std::fabs(audio.right[i]), 100.0f) << i;
                }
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
        allocationsCounted = 0;
        countingAllocations = true;
        effect->reset();
        for (size_t i = 0; i < audio.size(); ++i) {
            if (i == 2000 && equaliser) effect->setSampleRate(48000.0f);
            effect->processSample(&audio.left[i], &audio.right[i], audio.left[i], audio.right[i]);
        }
        countingAllocations = false;
        EXPECT_EQ(allocationsCounted.load(), 0);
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
        allocationsCounted = 0;
        countingAllocations = true;
        for (size_t i = 0; i < audio.size(); ++i) {
            c.move(static_cast<int64_t>(i));
            c.effect.processSample(&audio.left[i], &audio.right[i], audio.left[i], audio.right[i]);
        }
        countingAllocations = false;
        EXPECT_EQ(allocationsCounted.load(), 0);
    }
}

} // namespace
} // namespace TESK
