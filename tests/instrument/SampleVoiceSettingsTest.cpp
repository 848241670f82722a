#include "instrument/SampleVoice.h"

#include "tests/instrument/TestZones.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace TESK {
namespace {

// Settings that choose which notes a zone plays or where its loop lies: the instrument reads them as they
// are, and a test zone keeps its own so that it plays every note and keeps the recording's loop.
bool choosesNotesOrLoop(const char* name) {
    for (const char* n :
         {"Low Key", "High Key", "Low Velocity", "High Velocity", "Loop Start Point", "Loop End Point"})
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// Stereo 16-bit at 44100 Hz, unity note 60: a 441 Hz sine on the left and a 220.5 Hz one on the right,
// looped whole.
std::vector<uint8_t> loopedStereoImage() {
    std::vector<int16_t> samples;
    for (int i = 0; i < 4000; ++i) {
        samples.push_back(int16_t(std::lrint(16000.0 * std::sin(2.0 * M_PI * i / 100.0))));
        samples.push_back(int16_t(std::lrint(12000.0 * std::sin(2.0 * M_PI * i / 200.0))));
    }
    return WavBuilder()
        .fmt(1, 2, 44100, 4, 16)
        .smpl(60, 0, {{0, 3999, 0}})
        .data(WavBuilder::pcm16(samples))
        .build();
}

// Both channels of a phrase on the zone through an instrument of four voices: two overlapping notes (a
// hand-over when the zone is monophonic), their note-offs, and the releases, in blocks of 64; `blocks`
// times 64 frames for each of the three parts.
struct Phrase {
    std::vector<float> left, right;
};

Phrase playPhrase(SampleDataHolder* zone, bool useGain, int blocks = 40) {
    SampledInstrument instrument(4);
    instrument.useGain = useGain;
    instrument.gain = 0.7f;
    instrument.addZone(zone);
    Phrase out;
    float left[64], right[64];
    auto render = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            std::fill(std::begin(left), std::end(left), 0.0f);
            std::fill(std::begin(right), std::end(right), 0.0f);
            instrument.render(left, right, 64);
            out.left.insert(out.left.end(), left, left + 64);
            out.right.insert(out.right.end(), right, right + 64);
        }
    };
    instrument.pushMessage(noteOn(64, 90));
    render(blocks);
    instrument.pushMessage(noteOn(57, 40));
    render(blocks);
    instrument.pushMessage(noteOff(64));
    instrument.pushMessage(noteOff(57));
    render(blocks + blocks / 2);
    return out;
}

// FNV-1a over the bit patterns of both channels: equal digests mean bit-identical output.
uint64_t digest(const Phrase& phrase) {
    uint64_t h = 1469598103934665603ull;
    for (const std::vector<float>* channel : {&phrase.left, &phrase.right})
        for (float v : *channel) {
            h ^= std::bit_cast<uint32_t>(v);
            h *= 1099511628211ull;
        }
    return h;
}

float largestMagnitude(const Phrase& phrase) {
    float m = 0.0f;
    for (const std::vector<float>* channel : {&phrase.left, &phrase.right})
        for (float v : *channel) m = std::isfinite(v) ? std::max(m, std::fabs(v)) : INFINITY;
    return m;
}

// Every setting drawn inside its editor range (switches 0 or 1, some settings at an end of their range or
// at their default), so the phrase runs through the monophonic hand-over, both filter variants, the bypass
// and the key crossfades.
SampleDataHolder* randomInRangeZone(std::mt19937& random, bool stereo) {
    SampleDataHolder* zone = newZone(stereo ? loopedStereoImage() : loopedSineImage(100, 40));
    for (int p = 0; p < SampleDataHolder::kSettingCount; ++p) {
        const SampleDataHolder::SettingInfo& info = SampleDataHolder::setting(p);
        if (choosesNotesOrLoop(info.name)) continue;
        const int pick = std::uniform_int_distribution<int>(0, 9)(random);
        const float u = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        float value = info.minimum + u * (info.maximum - info.minimum);
        if (pick == 0) value = info.minimum;
        if (pick == 1) value = info.maximum;
        if (pick == 2) value = info.defaultValue;
        if (info.maximum == 1.0f && info.step == 1.0f) value = pick < 5 ? 0.0f : 1.0f; // a switch
        *info.field(*zone) = std::clamp(value, info.minimum, info.maximum);
    }
    return zone;
}

// What a phrase of four voices may reach at most: each voice is held at the limit.
constexpr float kPhraseLimit = 4.0f * SampleVoice::kOutputLimit;

TEST(SampleVoiceSettingsTest, SettingsInsideTheirRangesPlayAsTheyAlwaysHave) {
    // Digests of the phrases as this engine played them before settings were held inside their ranges:
    // holding must not change a single bit of what an editor's settings sound like. Some in-range
    // combinations (a filter boost against a compensation cut) ran away past 1e8 or 1e33; those are now
    // held at the voice limit instead.
    struct Case {
        uint32_t seed;
        uint64_t before;
        bool ranAway;
    };
    const Case cases[] = {
        {1, 0x8E8D51AB43205A34ull, true},   {2, 0x5958AFFE9954E433ull, false},
        {3, 0x7CA8B72260B68A80ull, false},  {4, 0x8A81963222041CF7ull, false},
        {5, 0x7CE7092E2E8F8DE3ull, false},  {6, 0x19C072077698658Full, false},
        {7, 0x4681834487ABD3D7ull, false},  {8, 0xD9F988FB9DF9B383ull, true},
        {9, 0x5003085EBB306637ull, false},  {10, 0x503ACF125A313ACFull, false},
        {11, 0xC4B3FAF5D32685E6ull, false}, {12, 0x286C00E56351B753ull, false},
        {13, 0x5257571F55CB6F4Cull, false}, {14, 0xEB318FBAD31DFD2Bull, false},
        {15, 0x4DCF794447A4FE36ull, false}, {16, 0x99266EAF509EE81Bull, false},
        {17, 0x5218F2571B171C1Cull, false}, {18, 0x85E263911A2A1723ull, true},
        {19, 0xA7BED3466DC15055ull, false}, {20, 0xA927011C4ABD4643ull, false},
        {21, 0x2CFBE7EF417052E5ull, false}, {22, 0xE60762ECD4725CE3ull, false},
        {23, 0x01B4CEB65CDC8ED5ull, false}, {24, 0xA54358E345A5204Full, false},
    };
    for (const Case& c : cases) {
        std::mt19937 random(c.seed);
        const bool stereo = (c.seed & 1) != 0;
        SampleDataHolder* zone = randomInRangeZone(random, stereo);
        const Phrase phrase = playPhrase(zone, (c.seed & 2) != 0);
        if (c.ranAway) {
            EXPECT_LE(largestMagnitude(phrase), kPhraseLimit) << "seed " << c.seed;
            EXPECT_GE(largestMagnitude(phrase), SampleVoice::kOutputLimit) << "seed " << c.seed;
        } else {
            EXPECT_EQ(digest(phrase), c.before) << "seed " << c.seed;
        }
    }
}

TEST(SampleVoiceSettingsTest, AbsurdSettingsPlayAsTheNearestEditorValue) {
    // Every setting in turn set to an absurd value, on a monophonic zone played below and above its unity
    // note (hand-over, glides and both key crossfades run), through the mono filter, the stereo filter and
    // the bypass. The output stays finite and bounded; an amount plays exactly as its range end (NaN as its
    // default). Note ranges, loop points and the on/off switches are read as given, and only have to stay
    // finite and bounded.
    const float absurd[] = {1.0e30f, -1.0e30f, std::numeric_limits<float>::quiet_NaN(), INFINITY};
    const char* readAsGiven[] = {"Low Key",          "High Key",       "Low Velocity", "High Velocity",
                                 "Loop Start Point", "Loop End Point", "Fixed tuning", "Monophonic",
                                 "Bypass BDF",       "Noisy Sample",   "Hold For Loop"};
    enum Variant { kMonoFiltered, kStereoFiltered, kBypassed };
    for (int p = 0; p < SampleDataHolder::kSettingCount; ++p) {
        const SampleDataHolder::SettingInfo& info = SampleDataHolder::setting(p);
        const bool asGiven = std::any_of(std::begin(readAsGiven), std::end(readAsGiven),
                                         [&](const char* n) { return std::strcmp(n, info.name) == 0; });
        for (const Variant variant : {kMonoFiltered, kStereoFiltered, kBypassed}) {
            auto play = [&](float value) {
                SampleDataHolder* zone =
                    newZone(variant == kStereoFiltered ? loopedStereoImage() : loopedSineImage(100, 40));
                zone->monophonic = 1.0f;
                zone->bypassBdf = variant == kBypassed ? 1.0f : 0.0f;
                zone->crossfadeUp = -1.0f;
                zone->crossfadeDown = -2.0f;
                zone->rawCrossfadeUp = 0.5f;
                zone->rawCrossfadeDown = 0.5f;
                zone->maxPortamentoTime = 0.2f;
                zone->legatoLimitAttack = zone->legatoLimitRelease = 12.0f;
                *info.field(*zone) = value;
                return playPhrase(zone, true, 12);
            };
            if (p == 0) {
                EXPECT_GT(largestMagnitude(play(info.defaultValue)), 0.01f) << "variant " << variant;
            }
            for (const float value : absurd) {
                const Phrase phrase = play(value);
                const float largest = largestMagnitude(phrase);
                EXPECT_LE(largest, kPhraseLimit) << info.name << " = " << value << ", variant " << variant;
                if (asGiven) continue;
                const float nearest =
                    std::isnan(value) ? info.defaultValue : (value > 0.0f ? info.maximum : info.minimum);
                EXPECT_EQ(digest(phrase), digest(play(nearest)))
                    << info.name << " = " << value << " against " << nearest << ", variant " << variant;
            }
        }
    }
}

} // namespace
} // namespace TESK
