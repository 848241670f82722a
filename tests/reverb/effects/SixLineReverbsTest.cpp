/*
 * Tests Reverb3 and AllpassReverb1, which share a fourteen-argument script line whose first ten
 * arguments are alike: decay, two crossovers with band factors, a delay, high-pass and low-pass
 * corners, dry and wet. The band-decay measurements build script lines through reverb3Line and
 * allpassLine, reached through kForms. Other tests construct the effects directly through kBuilt
 * and use setArguments to write values through argumentField in script order. The tests check line
 * parsing, argument binding, octave-band decay, finite output at the ends of each range and after
 * non-finite arguments, exact transparency, and that processing never allocates.
 */
#include "reverb/effects/AllpassReverb1.h"
#include "reverb/effects/Reverb3.h"
#include "tests/dsp/effects/EffectContract.h"
#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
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
    // std::to_string writes six decimals, so 1.8 appears as 1.800000. The fixed middle is a 0.016
    // s delay with corners at 20 Hz and 20 kHz. The tail is early reflections 0, the given network
    // choice, then 1 and 0 for the second diffusion and line all-passes.
    return "Reverb3(" + std::to_string(decay) + ", " + std::to_string(lowX) + ", " + std::to_string(lowF) +
           ", " + std::to_string(highX) + ", " + std::to_string(highF) + ", 0.016, 20, 20000, " +
           std::to_string(dry) + ", " + std::to_string(wet) + ", 0, " + choice + ", 1, 0)";
}

std::string allpassLine(float decay, float lowX, float lowF, float highX, float highF, float dry, float wet) {
    // The last four are modRate1 0.3, modDepth1 0, modRate2 5 and modDepth2 0, following the field
    // order checked below.
    return "AllpassReverb1(" + std::to_string(decay) + ", " + std::to_string(lowX) + ", " +
           std::to_string(lowF) + ", " + std::to_string(highX) + ", " + std::to_string(highF) +
           ", 0.016, 20, 20000, " + std::to_string(dry) + ", " + std::to_string(wet) + ", 0.3, 0, 5, 0)";
}

// The three reverb forms a script can ask for: Reverb3 with either network, AllpassReverb1.
struct Form {
    const char* name;
    // This is a plain function pointer, so each entry must be a captureless lambda or a free
    // function.
    std::string (*line)(float decay, float lowX, float lowF, float highX, float highF, float dry, float wet);
};
// The two Reverb3 forms differ only in the network-choice argument: 0.5 against 0.01.
const Form kForms[] = {
    {"Reverb3, tapped-input network",
     [](float d, float lx, float lf, float hx, float hf, float dry, float wet) {
         return reverb3Line(d, lx, lf, hx, hf, dry, wet, "0.5");
     }},
    {"Reverb3, all-pass network", [](float d, float lx, float lf, float hx, float hf, float dry,
                                     float wet) { return reverb3Line(d, lx, lf, hx, hf, dry, wet, "0.01"); }},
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
    // At 48000 Hz, samples 24000 to 48000 are the second half-second of a one-second impulse
    // response.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptedReverb plugin(c.script, 48000);
        AudioBuild* build = plugin.vm->getAudioEngine().installedBuild();
        ASSERT_NE(build, nullptr);
        ASSERT_EQ(build->effectCount(), c.effects);
        const StereoResponse ir = plugin.impulse(1.0);
        const double tail = energy(ir.left, 24000, 48000) + energy(ir.right, 24000, 48000);
        // Thirteen or fifteen arguments build no effect, and then nothing may reach that window.
        if (c.effects == 1)
            EXPECT_GT(tail, 1.0e-4);
        else
            EXPECT_EQ(tail, 0.0);
    }
}

// Both reverbs bind their first ten arguments to like-named fields. Argument six is a pre-delay in
// Reverb3 but a post-delay in AllpassReverb1, and AllpassReverb1's last four belong to its
// network's two modulators.
TEST(SixLineReverbsTest, ArgumentsBindInScriptOrder) {
    Reverb3 reverb;
    expectArgumentFields(reverb, 14);
    const float* reverbFields[] = {&reverb.decayTime,
                                   &reverb.lowCrossover,
                                   &reverb.lowDecayFactor,
                                   &reverb.highCrossover,
                                   &reverb.highDecayFactor,
                                   &reverb.preDelay,
                                   &reverb.highPassFrequency,
                                   &reverb.lowPassFrequency,
                                   &reverb.dry,
                                   &reverb.wet,
                                   &reverb.earlyReflections,
                                   &reverb.networkChoice,
                                   &reverb.secondDiffusion,
                                   &reverb.lineAllpasses};
    for (int32_t k = 0; k < 14; ++k) EXPECT_EQ(reverb.argumentField(k), reverbFields[k]) << k;

    AllpassReverb1 allpass;
    expectArgumentFields(allpass, 14);
    const float* allpassFields[] = {&allpass.decayTime,
                                    &allpass.lowCrossover,
                                    &allpass.lowDecayFactor,
                                    &allpass.highCrossover,
                                    &allpass.highDecayFactor,
                                    &allpass.postDelay,
                                    &allpass.highPassFrequency,
                                    &allpass.lowPassFrequency,
                                    &allpass.dry,
                                    &allpass.wet,
                                    &allpass.network.modRate1,
                                    &allpass.network.modDepth1,
                                    &allpass.network.modRate2,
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
            // Left and right RT60 are averaged for each octave.
            return 0.5 * (octaveBandRT60(ir.left, kRate, hz) + octaveBandRT60(ir.right, kRate, hz));
        };
        return std::pair{band(125.0), band(8000.0)};
    };
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        // The reference run sets both factors to 1, and each case is judged by its ratio to that
        // run, not to the decay time.
        const auto [plainLow, plainHigh] = bands(form.line(kDecay, 1000.0f, 1.0f, 1000.0f, 1.0f, 0.0f, 1.0f));
        for (const auto& c : cases) {
            const std::string script =
                form.line(kDecay, 1000.0f, c.lowFactor, 1000.0f, c.highFactor, 0.0f, 1.0f);
            SCOPED_TRACE(script);
            const auto [low, high] = bands(script);
            // A band factor of 2 must double that band's RT60 within 0.4; a factor of 0.5 must
            // halve it within 0.1.
            EXPECT_NEAR(low / plainLow, c.lowFactor, 0.2 * c.lowFactor);
            EXPECT_NEAR(high / plainHigh, c.highFactor, 0.2 * c.highFactor);
        }
    }
    // The tapped-input network's lines carry the whole loop: its mid band decays in the decay time.
    ScriptedReverb plugin(reverb3Line(kDecay, 100.0f, 2.0f, 8000.0f, 0.5f, 0.0f, 1.0f, "0"), kRate);
    EXPECT_NEAR(octaveBandRT60(plugin.impulse(2.0).left, kRate, 1000.0), kDecay, 0.15 * kDecay);
}

// A reverb built directly with every argument of its script line given, in script order.
struct Built {
    const char* name;
    std::unique_ptr<EffectBase> (*make)();
};
// The default Reverb3 is the tapped-input form; the all-pass form sets kAllpassChoice after
// construction.
const Built kBuilt[] = {
    {"Reverb3, tapped-input network", [] { return std::unique_ptr<EffectBase>(new Reverb3()); }},
    {"Reverb3, all-pass network",
     [] {
         auto reverb = std::make_unique<Reverb3>();
         reverb->networkChoice = Reverb3::kAllpassChoice;
         return std::unique_ptr<EffectBase>(std::move(reverb));
     }},
    {"AllpassReverb1", [] { return std::unique_ptr<EffectBase>(new AllpassReverb1()); }},
};

// Writes the values in order through argumentField, so values must not hold more entries than the
// effect has arguments.
void setArguments(EffectBase& effect, const std::vector<float>& values) {
    for (size_t k = 0; k < values.size(); ++k) *effect.argumentField(static_cast<int32_t>(k)) = values[k];
}

// The form is chosen by name: only names containing "all-pass" match, so "AllpassReverb1" does
// not.
bool isAllpassForm(const Built& form) {
    return std::string(form.name).find("all-pass") != std::string::npos;
}

TEST(SixLineReverbsTest, ThirtySecondsOfNoiseAtTheEndsOfEveryRangeStayFiniteAndBounded) {
    // In range here: decay 0 to 100 s, crossovers and corners 20 Hz to 20 kHz, band factors
    // 0.1 to 10, delays 0 to 1 s, gains and switches 0 to 1, modulation rates 0 to 20 Hz, depths 0 to
    // 0.025 s. Wet stays 1 at the low end, or nothing would be heard.
    const struct {
        const char* what;
        std::vector<float> reverb3, allpass;
    } cases[] = {
        {"low ends",
         {0, 20, 0.1f, 20, 0.1f, 0, 20, 20, 0, 1, 0, 0, 0, 0},
         {0, 20, 0.1f, 20, 0.1f, 0, 20, 20, 0, 1, 0, 0, 0, 0}},
        {"high ends",
         {100, 20000, 10, 20000, 10, 1, 20000, 20000, 1, 1, 1, 1, 1, 1},
         {100, 20000, 10, 20000, 10, 1, 20000, 20000, 1, 1, 20, 0.025f, 20, 0.025f}},
        {"long bands the wrong way round",
         {100, 20000, 10, 20, 10, 0, 20, 20000, 1, 1, 1, 0.3f, 1, 1},
         {100, 20000, 10, 20, 10, 0, 20, 20000, 1, 1, 0.1f, 0.025f, 7, 0.01f}},
    };
    for (const Built& form : kBuilt) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(form.name) + ", " + c.what);
            std::unique_ptr<EffectBase> effect = form.make();
            const bool reverb3 = dynamic_cast<Reverb3*>(effect.get()) != nullptr;
            // Reverb3 and AllpassReverb1 get separate lists because arguments 11 to 14 mean
            // different things in each.
            setArguments(*effect, reverb3 ? c.reverb3 : c.allpass);
            // setArguments has just written argument twelve, the network choice, from the case
            // list, so the all-pass form puts its own choice back.
            if (reverb3 && isAllpassForm(form))
                static_cast<Reverb3&>(*effect).networkChoice = Reverb3::kAllpassChoice;
            const NoiseReport report = runNoise(*effect, 44100.0f, 30.0);
            EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;
            EXPECT_LT(report.peak, 1000.0f) << "noise seed " << report.seed;
        }
    }
}

// Only the tapped-input Reverb3 and AllpassReverb1 are tried. Each sane list sets a 0.4 s decay,
// dry 0 and wet 1.
TEST(SixLineReverbsTest, ArgumentsThatAreNotFiniteNeverPoisonTheReverb) {
    const float bad[] = {kNaN, kInf, -kInf};
    const std::vector<float> sane[] = {
        {0.4f, 240, 2, 3600, 0.7f, 0.016f, 20, 20000, 0, 1, 1, 0.5f, 1, 1},
        {0.4f, 240, 2, 3600, 0.7f, 0.016f, 20, 20000, 0, 1, 0.3f, 0.001f, 5, 0.001f}};
    for (int32_t which = 0; which < 2; ++which) {
        const Built& form = which == 0 ? kBuilt[0] : kBuilt[2];
        for (int32_t field = 0; field < 14; ++field) {
            for (float value : bad) {
                SCOPED_TRACE(std::string(form.name) + ", argument " + std::to_string(field + 1) + " = " +
                             std::to_string(value));
                std::unique_ptr<EffectBase> effect = form.make();
                setArguments(*effect, sane[which]);
                *effect->argumentField(field) = value;
                const NoiseReport report = runNoise(*effect, 44100.0f, 0.1, 1.0f, 3, 0.0);
                EXPECT_TRUE(report.finite) << "noise seed " << report.seed << ", sample " << report.firstBad;

                // Sane again: the old sound dies away and an impulse rings with the sane decay.
                setArguments(*effect, sane[which]);
                // First, 0.9 s of silence lets anything left from the bad setting die away. Each
                // call writes its output over the sample in place.
                std::vector<float> ir(static_cast<size_t>(0.9 * 44100), 0.0f);
                for (float& s : ir) effect->processSample(&s, &s, 0.0f, 0.0f);
                // The same buffer is then cleared and reused for the impulse response.
                std::fill(ir.begin(), ir.end(), 0.0f);
                ir[0] = 1.0f;
                for (float& s : ir) {
                    float right = s;
                    // The inputs are copies taken before the call writes its outputs into s and
                    // right; only the left channel is kept.
                    effect->processSample(&s, &right, s, right);
                }
                // The RT60 must come out between 0.25 and 0.8 s, around the sane decay of 0.4 s.
                const double rt = measureRT60(ir, 44100.0, -5.0, -25.0);
                EXPECT_GT(rt, 0.25);
                EXPECT_LT(rt, 0.8);
            }
        }
    }
}

// Index 8 is dry and index 9 is wet. With wet at 0, the default dry already makes the effect
// transparent, and a dry of 0.9 breaks it.
TEST(SixLineReverbsTest, TransparentExactlyWithoutWetAndWithFullDry) {
    for (const Built& form : kBuilt) {
        std::unique_ptr<EffectBase> effect = form.make();
        EXPECT_FALSE(effect->isTransparent()) << form.name; // wet 1 by default
        *effect->argumentField(9) = 0.0f;
        EXPECT_TRUE(effect->isTransparent()) << form.name;
        *effect->argumentField(8) = 0.9f;
        EXPECT_FALSE(effect->isTransparent()) << form.name;
    }
}

TEST(SixLineReverbsTest, ProcessingNeverAllocatesWhateverTheArgumentsDo) {
    for (const Built& form : kBuilt) {
        SCOPED_TRACE(form.name);
        std::unique_ptr<EffectBase> effect = form.make();
        effect->setSampleRate(48000.0f);
        effect->reset();
        // The fixed seed 11 gives the same argument sequence on every run.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        AllocationCounter counter;
        counter.start();
        float l = 0.0f, r = 0.0f;
        for (int32_t i = 0; i < 40000; ++i) {
            // Every 300 samples, all fourteen arguments are redrawn: 134 times over the 40000
            // samples.
            if (i % 300 == 0) {
                // Every argument anywhere in its range or far beyond it.
                for (int32_t k = 0; k < 14; ++k) {
                    // u below 0.1 gives a value from 0 to 1e5, u from 0.1 to 0.2 gives NaN, and
                    // the rest give 0.4 to 2.
                    const float u = uniform(random);
                    *effect->argumentField(k) = u < 0.1f ? 1.0e6f * u : (u < 0.2f ? kNaN : 2.0f * u);
                }
            }
            effect->processSample(&l, &r, 0.25f, -0.25f);
        }
        // Any allocation during the 40000 samples fails the form.
        EXPECT_EQ(counter.stop(), 0);
    }
}

} // namespace
} // namespace TESK::test
