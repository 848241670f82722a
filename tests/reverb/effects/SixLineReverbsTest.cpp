#include "reverb/effects/AllpassReverb1.h"
#include "reverb/effects/Reverb3.h"
#include "tests/dsp/effects/EffectContract.h"
#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// What the two reverbs around the six-line band-decay networks share: script lines, band decay, guards.
namespace TESK::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A script line's arguments with decay, band settings and dry/wet in place: the other arguments at their
// defaults (Reverb3 with the given network choice and early reflections off).
std::string reverb3Line(float decay, float lowX, float lowF, float highX, float highF, float dry, float wet,
                        const char* choice) {
    return "Reverb3(" + std::to_string(decay) + ", " + std::to_string(lowX) + ", " + std::to_string(lowF) + ", " +
           std::to_string(highX) + ", " + std::to_string(highF) + ", 0.016, 20, 20000, " + std::to_string(dry) +
           ", " + std::to_string(wet) + ", 0, " + choice + ", 1, 0)";
}

std::string allpassLine(float decay, float lowX, float lowF, float highX, float highF, float dry, float wet) {
    return "AllpassReverb1(" + std::to_string(decay) + ", " + std::to_string(lowX) + ", " + std::to_string(lowF) +
           ", " + std::to_string(highX) + ", " + std::to_string(highF) + ", 0.016, 20, 20000, " +
           std::to_string(dry) + ", " + std::to_string(wet) + ", 0.3, 0, 5, 0)";
}

// The three reverb forms a script can ask for: Reverb3 with either network, AllpassReverb1.
struct Form {
    const char* name;
    std::string (*line)(float decay, float lowX, float lowF, float highX, float highF, float dry, float wet);
};
const Form kForms[] = {
    {"Reverb3, tapped-input network",
     [](float d, float lx, float lf, float hx, float hf, float dry, float wet) {
         return reverb3Line(d, lx, lf, hx, hf, dry, wet, "0.5");
     }},
    {"Reverb3, all-pass network",
     [](float d, float lx, float lf, float hx, float hf, float dry, float wet) {
         return reverb3Line(d, lx, lf, hx, hf, dry, wet, "0.01");
     }},
    {"AllpassReverb1", allpassLine},
};

TEST(SixLineReverbsTest, ScriptLinesOfFourteenArgumentsBuildAReverbWithATail) {
    const struct {
        std::string script;
        int32_t effects;
    } cases[] = {
        {"Reverb3(1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0, 0, 1, 0)", 1},
        {"Reverb3(1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 1, 0.01, 1, 1)", 1},
        {"Reverb3(1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0, 0, 1)", 0},
        {"Reverb3(1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0, 0, 1, 0, 0)", 0},
        {"AllpassReverb1(1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0.3, 0.001, 5, 0.0005)", 1},
        {"AllpassReverb1(1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0.3, 0, 5)", 0},
        {"AllpassReverb1(1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0.3, 0, 5, 0, 1)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptedReverb plugin(c.script, 48000);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(build->effectCount(), c.effects);
        const StereoResponse ir = plugin.impulse(1.0);
        const double tail = energy(ir.left, 24000, 48000) + energy(ir.right, 24000, 48000);
        if (c.effects == 1)
            EXPECT_GT(tail, 1.0e-4);
        else
            EXPECT_EQ(tail, 0.0);
    }
}

TEST(SixLineReverbsTest, ArgumentsBindInScriptOrder) {
    Reverb3 reverb;
    expectArgumentFields(reverb, 14);
    const float* reverbFields[] = {&reverb.decayTime,        &reverb.lowCrossover,     &reverb.lowDecayFactor,
                                   &reverb.highCrossover,    &reverb.highDecayFactor,  &reverb.preDelay,
                                   &reverb.highPassFrequency, &reverb.lowPassFrequency, &reverb.dry,
                                   &reverb.wet,              &reverb.earlyReflections, &reverb.networkChoice,
                                   &reverb.secondDiffusion,  &reverb.lineAllpasses};
    for (int32_t k = 0; k < 14; ++k) EXPECT_EQ(reverb.argumentField(k), reverbFields[k]) << k;

    AllpassReverb1 allpass;
    expectArgumentFields(allpass, 14);
    const float* allpassFields[] = {
        &allpass.decayTime,         &allpass.lowCrossover,     &allpass.lowDecayFactor, &allpass.highCrossover,
        &allpass.highDecayFactor,   &allpass.postDelay,        &allpass.highPassFrequency,
        &allpass.lowPassFrequency,  &allpass.dry,              &allpass.wet,
        &allpass.network.modRate1,  &allpass.network.modDepth1, &allpass.network.modRate2,
        &allpass.network.modDepth2};
    for (int32_t k = 0; k < 14; ++k) EXPECT_EQ(allpass.argumentField(k), allpassFields[k]) << k;
}

TEST(SixLineReverbsTest, OctaveBandsDecayByTheirFactors) {
    // Each octave's decay with a band factor against its decay with factors of 1 (the line-output all-passes
    // lengthen every band of the all-pass network alike). One band at a time: first-order shelves reach
    // far, so the other band's shelf would still act three octaves away. Both crossovers at 1 kHz: the
    // 125 Hz octave lies in the low band and the 8 kHz octave in the high band.
    const struct {
        float lowFactor, highFactor;
    } cases[] = {{2.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 2.0f}, {1.0f, 0.5f}};
    constexpr float kDecay = 1.0f;
    constexpr int32_t kRate = 48000;
    auto bands = [](const std::string& script) {
        ScriptedReverb plugin(script, kRate);
        const StereoResponse ir = plugin.impulse(2.5);
        auto band = [&ir](double hz) {
            return 0.5 * (octaveBandRT60(ir.left, kRate, hz) + octaveBandRT60(ir.right, kRate, hz));
        };
        return std::pair{band(125.0), band(8000.0)};
    };
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const auto [plainLow, plainHigh] = bands(form.line(kDecay, 1000.0f, 1.0f, 1000.0f, 1.0f, 0.0f, 1.0f));
        for (const auto& c : cases) {
            const std::string script = form.line(kDecay, 1000.0f, c.lowFactor, 1000.0f, c.highFactor, 0.0f, 1.0f);
            SCOPED_TRACE(script);
            const auto [low, high] = bands(script);
            EXPECT_NEAR(low / plainLow, c.lowFactor, 0.2 * c.lowFactor);
            EXPECT_NEAR(high / plainHigh, c.highFactor, 0.2 * c.highFactor);
        }
    }
    // The tapped-input network's lines carry the whole loop: its mid band decays in the decay time.
    ScriptedReverb plugin(reverb3Line(kDecay, 100.0f, 2.0f, 8000.0f, 0.5f, 0.0f, 1.0f, "0"), kRate);
    EXPECT_NEAR(octaveBandRT60(plugin.impulse(2.0).left, kRate, 1000.0), kDecay, 0.15 * kDecay);
}

} // namespace
} // namespace TESK::test
