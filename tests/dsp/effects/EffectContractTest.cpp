#include "dsp/effects/Bitcrusher2.h"
#include "dsp/effects/Drive1.h"
#include "dsp/effects/FilterEffect.h"
#include "dsp/effects/Gain1.h"
#include "dsp/effects/LinkwitzRileyEffect4.h"
#include "dsp/effects/StereoExpander1.h"

#include "tests/dsp/effects/EffectDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What the engine relies on from every effect built here, checked on each of them: the script line's
// argument fields, outputs that do not depend on how a run is split into blocks, and no non-finite output
// whatever an expression writes into a bound field.

// Counts allocations while a test asks for it; every other allocation of the test program passes through.
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<int> allocationsCounted{0};
} // namespace

void* operator new(std::size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed)) allocationsCounted.fetch_add(1);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace TESK {
namespace {

using test::EffectDriver;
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

// With the parameters held still: one long block, uneven splits, and (where the block form is the sample
// form) the engine's sample-by-sample run give the same output.
TEST(EffectContract, OutputDoesNotDependOnBlockSplits) {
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
                float* field = effect->argumentField(k);
                const float good = *field;
                EffectDriver driver(*effect, 44100.0f,
                                    [&](int64_t n) { *field = (n >= 300 && n < 600) ? value : good; });
                Stereo audio = test::noise(3000, 31);
                driver.run(audio);
                for (size_t i = 0; i < audio.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(audio.left[i]) && std::isfinite(audio.right[i])) << i;
                }
                for (size_t i = 2500; i < audio.size(); ++i) {
                    ASSERT_LT(std::fabs(audio.left[i]) + std::fabs(audio.right[i]), 100.0f) << i;
                }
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
        std::vector<float> start;
        for (int32_t k = 0; k < c.argumentCount; ++k) {
            fields.push_back(effect->argumentField(k));
            start.push_back(*fields.back());
        }
        Stereo audio = test::noise(4096, 3);
        effect->setSampleRate(44100.0f);
        allocationsCounted = 0;
        countingAllocations = true;
        effect->reset();
        for (size_t i = 0; i < audio.size(); ++i) {
            for (size_t k = 0; k < fields.size(); ++k)
                *fields[k] = start[k] * (1.0f + 0.5f * static_cast<float>(i % 256) / 256.0f);
            if (i == 2000) effect->setSampleRate(48000.0f);
            if (!effect->isTransparent())
                effect->processSample(&audio.left[i], &audio.right[i], audio.left[i], audio.right[i]);
        }
        countingAllocations = false;
        EXPECT_EQ(allocationsCounted.load(), 0);
    }
}

} // namespace
} // namespace TESK
