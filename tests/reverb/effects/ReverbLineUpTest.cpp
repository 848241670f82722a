#include "tests/reverb/support/ReverbKit.h"
#include "tests/reverb/support/ReverbLineUp.h"
#include "tests/reverb/support/ScriptedReverb.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
} // namespace TESK::test
