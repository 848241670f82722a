// What every effect of the folder owes the engine: the same output however the samples are grouped, and
// finite output whatever its bound fields hold.

#include "dsp/blocks/GlobalRandom.h"
#include "dsp/effects/dynamics/Compressor1.h"
#include "dsp/effects/dynamics/Ducker1.h"
#include "dsp/effects/dynamics/Exciter1.h"
#include "dsp/effects/dynamics/Exciter2.h"
#include "dsp/effects/dynamics/NoiseGenerator1.h"
#include "dsp/effects/dynamics/NoiseModulator1.h"
#include "dsp/effects/dynamics/Saturator0.h"
#include "dsp/effects/dynamics/Saturator7.h"

#include "tests/dsp/effects/CountedAllocations.h"
#include "tests/dsp/effects/EffectContract.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace TESK {
namespace {

using test::EffectDriver;
using test::Stereo;

struct Maker {
    const char* name;
    std::function<EffectBase*()> make; // settings away from the defaults, so every stage works
};

// Effects are reference counted widgets; the tests own them plainly.
using EffectPointer = std::unique_ptr<EffectBase>;

const std::vector<Maker>& makers() {
    static const std::vector<Maker> all = {
        {"Saturator0", [] { return new Saturator0(3.0f, 0.2f, 0.3f, 0.8f); }},
        {"Saturator7", [] { return new Saturator7(3.0f, 0.2f, 0.3f, 0.8f); }},
        {"Compressor1", [] { return new Compressor1(2.0f, 0.3f, 0.25f, 0.005f, 0.1f, 0.8f); }},
        {"Ducker1",
         [] {
             auto* d = new Ducker1(12.0f, 0.01f, 0.05f);
             d->songPosition = 0.2f;
             return d;
         }},
        {"Exciter1", [] { return new Exciter1(3000.0f, 2.0f); }},
        {"Exciter2", [] { return new Exciter2(0.7f); }},
        {"NoiseGenerator1", [] { return new NoiseGenerator1(0.3f, 0.9f, 0.5f, 1.0f, 0.5f); }},
        {"NoiseModulator1", [] { return new NoiseModulator1(0.5f, 0.3f, -2.0f, 0.4f); }},
    };
    return all;
}

constexpr uint32_t kSeed = 977u;

// The output of a fresh effect over the input, fed in chunks of the given sizes (cycled); 0 stands for one
// processSample call, anything else for a processBlock of that many samples.
Stereo processInChunks(const Maker& maker, const Stereo& input, const std::vector<unsigned>& chunks) {
    globalRandomState.store(kSeed);
    EffectPointer effect(maker.make());
    effect->setSampleRate(44100.0f);
    effect->reset();
    Stereo audio = input;
    size_t at = 0;
    for (size_t c = 0; at < audio.size(); ++c) {
        const unsigned chunk = chunks[c % chunks.size()];
        if (chunk == 0) {
            effect->processSample(&audio.left[at], &audio.right[at], audio.left[at], audio.right[at]);
            ++at;
            continue;
        }
        const unsigned n = static_cast<unsigned>(std::min<size_t>(chunk, audio.size() - at));
        effect->processBlock(&audio.left[at], &audio.right[at], &audio.left[at], &audio.right[at], n);
        at += n;
    }
    return audio;
}

TEST(DynamicsEffects, BlockSplitsGiveTheSameOutput) {
    const Stereo input = test::noise(3001, 31, 0.9f);
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(testing::Message() << maker.name << ", random seed " << kSeed);
        const Stereo reference = processInChunks(maker, input, {0});
        for (const auto& chunks :
             std::vector<std::vector<unsigned>>{{3001}, {64}, {1, 7, 64, 100, 3, 0, 513}}) {
            const Stereo split = processInChunks(maker, input, chunks);
            ASSERT_EQ(split.left, reference.left) << "first chunk " << chunks[0];
            ASSERT_EQ(split.right, reference.right) << "first chunk " << chunks[0];
        }
    }
}

// The fields the engine writes: the script arguments and, for the ducker, the song position.
std::vector<float*> boundFields(EffectBase& effect) {
    std::vector<float*> fields;
    for (int32_t k = 0; k < effect.argumentCount(); ++k) fields.push_back(effect.argumentField(k));
    if (auto* ducker = dynamic_cast<Ducker1*>(&effect)) fields.push_back(&ducker->songPosition);
    return fields;
}

TEST(DynamicsEffects, AbsurdFieldValuesNeverMakeNonFiniteOutput) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float absurd[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0.0f, -1.0f};
    const Stereo input = test::noise(2400, 5, 0.5f);
    for (const Maker& maker : makers()) {
        EffectPointer probe(maker.make());
        const size_t fieldCount = boundFields(*probe).size();
        for (size_t field = 0; field < fieldCount; ++field) {
            for (float value : absurd) {
                SCOPED_TRACE(testing::Message() << maker.name << " field " << field << " = " << value);
                globalRandomState.store(kSeed);
                EffectPointer effect(maker.make());
                // Normal for 400 samples, absurd for 1000, normal again.
                const Stereo audio =
                    test::processWithFieldHeld(*effect, boundFields(*effect)[field], value, 400, 1400, input);
                ASSERT_TRUE(test::allFinite(audio));
                ASSERT_TRUE(test::staysBelow(audio, 2000, 100.0f)) << "back to normal";
            }
        }
    }
}

TEST(DynamicsEffects, NonFiniteInputDoesNotStayInTheState) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const Maker& maker : makers()) {
        for (float bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(testing::Message() << maker.name << " input " << bad);
            globalRandomState.store(kSeed);
            EffectPointer effect(maker.make());
            Stereo audio = test::noise(1000, 9, 0.5f);
            audio.left[300] = bad;
            audio.right[301] = bad;
            EffectDriver(*effect).run(audio);
            // The turning-point exciter remembers two inputs; everything else recovers at once.
            EXPECT_TRUE(test::allFinite(audio, 304)) << "after the bad samples";
        }
    }
}

// The audio thread never allocates: processing, reset and a change of rate, with every bound field moving.
TEST(DynamicsEffects, ProcessingAllocatesNothing) {
    for (const Maker& maker : makers()) {
        SCOPED_TRACE(maker.name);
        EffectPointer effect(maker.make());
        effect->setSampleRate(44100.0f);
        EXPECT_EQ(test::allocationsWithMovingFields(*effect, boundFields(*effect)), 0);
    }
}

} // namespace
} // namespace TESK
