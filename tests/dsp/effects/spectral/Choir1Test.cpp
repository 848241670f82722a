#include "dsp/effects/spectral/Choir1.h"

#include "tests/dsp/effects/EffectDriver.h"
#include "tests/dsp/effects/spectral/SpectralPeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace TESK {
namespace {

constexpr double kRate = 44100;
constexpr double kPi = 3.141592653589793;

struct Settings {
    float voiceCount = 2, detune = 0.1f, diffuserSpread = 1, delaySpread = 0, stereoDelay = 0,
          diffuserMix = 1, diffuserDamping = 1500;
};

std::unique_ptr<Choir1> make(const Settings& s) {
    auto e = std::make_unique<Choir1>();
    e->setSampleRate(static_cast<float>(kRate));
    e->voiceCount = s.voiceCount;
    e->detune = s.detune;
    e->diffuserSpread = s.diffuserSpread;
    e->delaySpread = s.delaySpread;
    e->stereoDelay = s.stereoDelay;
    e->diffuserMix = s.diffuserMix;
    e->diffuserDamping = s.diffuserDamping;
    e->reset();
    return e;
}

std::vector<float> run(Choir1& e, const std::function<float(int)>& input, int skip, int keep) {
    std::vector<float> out;
    for (int n = 0; n < skip + keep; ++n) {
        float l = input(n), r = l;
        e.processSample(&l, &r, l, r);
        if (n >= skip) out.push_back(l);
    }
    return out;
}

double rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Without detuning every ratio is exactly 1 and every running voice passes the input: the output is the
// input times the number of voices that run.
TEST(Choir1, WithoutDetuneEachRunningVoicePassesTheInput) {
    struct Case {
        float voiceCount;
        int running;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2.5f, 3}, Case{3, 3}, Case{20, 16}, Case{-1, 0}}) {
        SCOPED_TRACE(c.voiceCount);
        Settings s;
        s.voiceCount = c.voiceCount;
        s.detune = 0;
        s.delaySpread = 0.03f;
        s.stereoDelay = 0.01f;
        auto e = make(s);
        test::Stereo audio = test::noise(2000, 11);
        const test::Stereo dry = audio;
        test::EffectDriver(*e, static_cast<float>(kRate)).run(audio);
        for (size_t i = 0; i < audio.size(); ++i) {
            float l = 0, r = 0;
            for (int v = 0; v < c.running; ++v) l += dry.left[i], r += dry.right[i];
            ASSERT_EQ(audio.left[i], l) << i;
            ASSERT_EQ(audio.right[i], r) << i;
        }
    }
}

// Voice i is shifted by w(i) x detune semitones: voice 0 (w = -1) down, voice 1 (w = 15/16) up.
TEST(Choir1, VoicesAreDetunedByTheirWeights) {
    EXPECT_EQ(Choir1::voiceWeight(0), -1.0);
    EXPECT_EQ(Choir1::voiceWeight(1), 0.9375);
    EXPECT_EQ(Choir1::voiceWeight(2), -0.875);
    EXPECT_EQ(Choir1::voiceWeight(15), 0.0625);

    // Three semitones keep the longest sweep (8 s x (ratio - 1)) inside the shared 2 s lines.
    Settings s;
    s.voiceCount = 1;
    s.detune = 3;
    const auto sine = [](int n) { return static_cast<float>(0.5 * std::sin(2 * kPi * 440 * n / kRate)); };
    const double down = 440 * std::pow(2.0, -3.0 / 12), up = 440 * std::pow(2.0, 0.9375 * 3 / 12);
    auto one = make(s);
    const std::vector<float> alone = run(*one, sine, 8820, 16384);
    EXPECT_NEAR(test::peakFrequency(alone, kRate, 100, 2000, 4), down, 2);

    // The rising voice's taps start a whole sweep back: give them 1.5 s to reach the signal.
    s.voiceCount = 2;
    auto two = make(s);
    const std::vector<float> both = run(*two, sine, 66150, 16384);
    const double dry = test::windowedMagnitude(both, 440, kRate);
    EXPECT_GT(test::windowedMagnitude(both, down, kRate), 5 * dry);
    EXPECT_GT(test::windowedMagnitude(both, up, kRate), 5 * dry);
}

// One voice keeps the input's level; a second, nearly coherent one adds up to about twice it.
TEST(Choir1, KeepsTheLevelOfEachVoice) {
    const auto sine = [](int n) { return static_cast<float>(0.5 * std::sin(2 * kPi * 330 * n / kRate)); };
    const double input = 0.5 / std::sqrt(2.0);
    Settings s;
    s.voiceCount = 1;
    const double one = rms(run(*make(s), sine, 8820, 44100));
    EXPECT_NEAR(20 * std::log10(one / input), 0.0, 2.0);
    s.voiceCount = 2;
    const double two = rms(run(*make(s), sine, 8820, 44100));
    EXPECT_GT(20 * std::log10(two / input), 2.0);
    EXPECT_LT(20 * std::log10(two / input), 7.0);
}

// Voice i's taps lag i x delaySpread / voiceCount; one side lags |w(i)| x stereoDelay more (left for the
// even voices, right for the odd ones); every voice gets its own diffuser seed.
TEST(Choir1, SpreadsTheVoicesInTimeAndAcrossTheSides) {
    Settings s;
    s.voiceCount = 3;
    s.delaySpread = 0.03f;
    s.stereoDelay = 0.01f;
    auto e = make(s);
    float l = 0.1f, r = 0.1f;
    e->processSample(&l, &r, l, r);
    const float lag[] = {0.0f, 0.01f, 0.02f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PitchShifter1& v = *e->voices[i];
        EXPECT_FLOAT_EQ(std::min(v.tapOffsetL, v.tapOffsetR), lag[i]);
        EXPECT_FLOAT_EQ(std::fabs(v.tapOffsetL - v.tapOffsetR), 0.01f * std::fabs(Choir1::voiceWeight(i)));
        EXPECT_EQ(v.tapOffsetL > v.tapOffsetR, i % 2 == 0);
        EXPECT_EQ(v.diffuserSeed, i + 1.0f);
        EXPECT_EQ(v.grainTime, 8.0f - 0.234375f * i);
        EXPECT_FALSE(v.ownsLines);
        EXPECT_EQ(v.lineL, &e->lineL);
    }
    EXPECT_EQ(e->voices[15]->grainTime, 4.484375f);
}

} // namespace
} // namespace TESK
