#include "reverb/cores/DecayingDelayLineSet.h"
#include "reverb/cores/ModulatorSet.h"
#include "reverb/cores/NewFDN16.h"
#include "reverb/cores/ReverbGuards.h"
#include "reverb/effects/FDNReverb4Effect.h"
#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ReverbLineUp.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TESK::test {
namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kCall = 512;
constexpr int32_t kNoiseCalls = 2 * kRate / kCall;       // 2 s of noise
constexpr int32_t kSilenceCalls = 9 * kRate / 4 / kCall; // then 2.25 s of silence
constexpr int32_t kResetCall = kNoiseCalls + 9;          // a transport start 0.1 s into the silence
constexpr uint32_t kSeed = 1214;

double decibels(double ratio) {
    return 10.0 * std::log10(ratio);
}

// What a plug-in whose script is the line plays after 2 s of noise: the silence part of both channels.
StereoResponse tailAfterNoise(const std::string& script, bool transportStart, bool& finite) {
    ScriptedReverb plugin(script, kRate);
    EXPECT_EQ(plugin.vm->getAudioEngine().installedBuild()->effectCount(), 1);
    StereoResponse tail;
    uint32_t noise = kSeed;
    finite = true;
    for (int32_t call = 0; call < kNoiseCalls + kSilenceCalls; ++call) {
        testing::StereoBuffers buffers(kCall);
        if (call < kNoiseCalls) {
            for (int32_t j = 0; j < kCall; ++j) {
                noise = noise * 1664525u + 1013904223u;
                buffers.inL[static_cast<size_t>(j)] =
                    0.5f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
                noise = noise * 1664525u + 1013904223u;
                buffers.inR[static_cast<size_t>(j)] =
                    0.5f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
            }
        }
        if (transportStart && call == kResetCall) plugin.vm->transportStarted();
        plugin.process(buffers);
        for (int32_t j = 0; j < kCall; ++j)
            finite = finite && std::isfinite(buffers.outL[static_cast<size_t>(j)]) &&
                     std::isfinite(buffers.outR[static_cast<size_t>(j)]);
        if (call < kNoiseCalls) continue;
        tail.left.insert(tail.left.end(), buffers.outL.begin(), buffers.outL.end());
        tail.right.insert(tail.right.end(), buffers.outR.begin(), buffers.outR.end());
    }
    return tail;
}

// Every reverb keyword as a user meets it: its script line at a 2 s decay, 2 s of noise, then silence. The
// tail is there, stays finite and falls by at least 30 dB in 2 s (60 dB in the mid band; bands the line
// lets decay longer fall less). A transport start 0.1 s into the tail silences it at once: nothing from
// before it, in a network or in a line in front of one, comes back.
TEST(ReverbLineUpTest, EveryReverbTailDecaysStaysFiniteAndResetSilencesIt) {
    const size_t window = kRate / 4;
    const size_t late = 2 * kRate;
    const size_t afterReset = static_cast<size_t>(kResetCall - kNoiseCalls + 1) * kCall;
    for (const ReverbLineUpEntry& entry : kReverbLineUp) {
        const std::string script =
            std::string(entry.keyword) + "(" + withArgument(entry.arguments, entry.decayArgument, "2") + ")";
        SCOPED_TRACE(script + " (noise seed " + std::to_string(kSeed) + ")");

        bool finite = false;
        const StereoResponse tail = tailAfterNoise(script, false, finite);
        EXPECT_TRUE(finite);
        for (const std::vector<float>* side : {&tail.left, &tail.right}) {
            const double early = energy(*side, 0, window);
            EXPECT_GT(early, 1e-3) << "no tail";
            EXPECT_LT(decibels(energy(*side, late, late + window) / early), -30.0);
        }

        const StereoResponse reset = tailAfterNoise(script, true, finite);
        EXPECT_TRUE(finite);
        const size_t end = reset.left.size();
        const double left = energy(reset.left, afterReset, end);
        const double right = energy(reset.right, afterReset, end);
        EXPECT_LT(left + right, 1e-15) << "reset leaves a tail";
    }
}

// The script reference names, in each reverb's row, the caps the reverb applies to its arguments (a value
// beyond one is used at it), so a script writer knows where a setting stops acting.
TEST(ReverbLineUpTest, TheScriptReferenceNamesTheLimitsOfEachReverb) {
    std::ifstream file(TESK_SCRIPT_LANGUAGE_DOC);
    ASSERT_TRUE(file.good()) << TESK_SCRIPT_LANGUAGE_DOC;
    auto number = [](float value) {
        std::ostringstream text;
        text << value;
        return text.str();
    };
    const struct {
        const char* keyword;
        std::string phrase;
    } limits[] = {
        {"FDNReverb4Effect", "Size up to " + number(FDNReverb4Effect::kMaxSize) + " s"},
        {"ReverbEffect4", "Delays up to " + number(DecayingDelayLineSet<4>::kMaxDelaySeconds) + " s"},
        {"ReverbEffect4", "depths up to " + number(ModulatorSet<4>::kMaxDepth) + " s"},
        {"ReverbEffect4", "loop levels up to " + number(reverb::kMaxLineGain)},
        {"ReverbEffect4", "no sample is replaced"},
        {"FDNReverbEffect16", "Lines up to " + number(NewFDN16::kMaxLineSeconds) + " s"},
        {"FDNReverbEffectMultiChannel16", "lines up to " + number(NewFDN16::kMaxLineSeconds) + " s"},
    };
    std::vector<std::string> rows;
    for (std::string line; std::getline(file, line);) rows.push_back(line);
    for (const auto& limit : limits) {
        const std::string start = std::string("| `") + limit.keyword + "` |";
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        ASSERT_NE(row, rows.end()) << limit.keyword;
        EXPECT_NE(row->find(limit.phrase), std::string::npos) << limit.keyword << ": " << limit.phrase;
    }
}

} // namespace
} // namespace TESK::test
