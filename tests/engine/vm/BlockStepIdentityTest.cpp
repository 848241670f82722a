#include "dsp/blocks/GlobalRandom.h"
#include "tests/engine/vm/VmTestSupport.h"

#include <bit>
#include <cstdlib>
#include <set>
#include <string>

namespace TESK::testing {
namespace {

// Every script renders twice on the same input: once with each effect taking the per-sample steps in every
// block (the reference) and once with whole blocks for effects whose bindings rest. Samples, levels and
// meters must agree to the bit.
//
// The renders cross every regime: loud noise, exact silence long enough for effects to go idle, input below
// the silence threshold, loud again; host calls of uneven sizes; a transport start; a song position that
// moves and then stops. In a script "S(a, b)" stands for an argument that sits at a, moves to b at 0.03 s
// (smoothed), and back to a at 0.12 s, so a render holds moving and resting stretches of the same binding
// and, where b or a is an effect's transparent setting, transparent stretches.

constexpr int32_t kRenderFrames = 8820; // 0.2 s at 44.1 kHz
constexpr int32_t kCallSizes[] = {100, 64, 37, 256, 1, 300, 512, 17, 64, 129};
constexpr uint32_t kSeed = 20261214;

struct Case {
    const char* keyword; // empty for scripts written out whole
    const char* fixed;
    const char* moving;
};

// One line per effect keyword: fixed arguments, and the same with moving ones.
const Case kEffectCases[] = {
    {"Saturator0", "2, 0.5, 0.5, 0.5", "S(2, 4), 0.5, 1, S(0.5, 0)"},
    {"Saturator7", "3, 0.5, 0.3, 0.7", "S(3, 1.5), 0.5, 0.3, 0.7"},
    {"AllpassEffect1", "0.5, 0.01", "S(0.5, -0.3), S(0.01, 0.004)"},
    {"NestedAPEffect1", "0.5, 0.4, 0.02, 0.007", "S(0.5, 0.2), 0.4, 0.02, S(0.007, 0.003), 0.5, 0.3, 1, 2"},
    {"MultibandClass16", "1, 0.3, 0.5, 0.005, 0.05, 1, 0.5",
     "S(1, 2), 0.3, 0.5, 0.005, 0.05, 1, 0.5, 12, -6"},
    {"MultibandClass31", "1, 0.3, 0.5, 0.005, 0.05, 1, 0.5", "1, S(0.3, 0.1), 0.5, 0.005, 0.05, 1, 0.5"},
    {"Compressor1", "2, 0.2, 0.5, 0.002, 0.05, 1", "S(2, 1), 0.2, 0.5, 0.002, 0.05, S(1, 0)"},
    {"LinkwitzRiley4", "0, 2000", "1, S(2000, 500)"},
    {"PitchShifter1", "1.5, 0.05, 1", "S(1.5, 1), 0.05, 1"},
    {"Choir1", "3, 0.2, 0.5, 0.01, 0.005, 0.5, 8000", "3, S(0.2, 0), 0.5, 0.01, 0.005, 0.5, 8000"},
    {"Bitcrusher2", "0.5, 4, 0.3", "S(0.5, 0), 1, 0"},
    {"Chorus2", "1.5, 0.003, 0.7, 0.5", "1.5, S(0.003, 0.001), 1, S(0.5, 0)"},
    {"Delay1", "0.4, 0.3, 0.01, 3000, 0.7, 0.8, 0.5", "0.4, 0.3, S(0.01, 0.004), 3000, 0.7, 1, S(0.5, 0)"},
    {"Flanger1", "0.5, 2, 0.5, 1", "0.5, S(2, 0), S(0.5, 0), S(1, 0)"},
    {"Phaser1", "0.8, 1, 0.3, 0.5", "S(0.8, 2), 1, 0.3, 0.5"},
    {"BarberPolePhaser1", "0.5, 60, 24, 0.3, 1, 6, 0, 1", "0.5, 60, 24, 0.3, 1, 6, 0, S(1, 0)"},
    {"Exciter1", "3000, 0.5", "S(3000, 6000), 0.5"},
    {"Exciter2", "0.7", "S(0.7, 0)"},
    {"RandomPhaseEffect1", "0.7, 2, 5, 0.5, 0.6", "0.7, 2, 5, 0.5, S(0.6, 1)"},
    {"RandomPhaseEffect2", "0.7, 2, 5, 0.5, 0.6, 5000", "0.7, S(2, 1), 5, 0.5, 0.6, 5000"},
    {"RandomPhaseEffect3", "3, 2, 5, 0.5, 0.6, 5000", "3, 2, 5, 0.5, S(0.6, 0.2), 5000"},
    {"RandomPhaseEffect4", "3, 2, 5, 0.5, 0.6, 800", "3, 2, 5, 0.5, S(0.6, 1), 800"},
    {"RandomPhaseEffect5", "3, 2, 5, 0.5, 0.6, 800", "3, 2, S(5, 3), 0.5, 0.6, 800"},
    {"RandomPhaseEffect8", "3, 2, 5, 0.5, 0.6, 800", "3, 2, 5, 0.5, 0.6, S(800, 2000)"},
    {"StringPhasingEffect", "0.3, 0.005, 0.001, 0.5, 2000, 7", "S(0.3, 0.1), 0.005, 0.001, 0.5, 2000, 7"},
    {"Gain1", "-4", "S(-4, 0)"},
    {"Drive1", "0.6", "S(0.6, 1)"},
    {"StereoExpander1", "1.4", "S(1.4, 1)"},
    {"FilterLP1", "3000", "S(3000, 21000)"},
    {"FilterLP2", "3000", "S(3000, 21000)"},
    {"FilterHP1", "300", "S(300, 10)"},
    {"FilterHP2", "300", "S(300, 10)"},
    {"FilterLS2", "500, 6", "500, S(6, 0)"},
    {"FilterHS2", "4000, -6", "4000, S(-6, 0)"},
    {"FilterPeakingBand2", "1000, 5, 0.8", "S(1000, 30000), 5, 0.8"},
    {"FilterBandPass2", "1500, 2", "S(1500, 10), 2"},
    {"Ducker1", "12, 0.005, 0.05", "S(12, 3), 0.005, 0.05"},
    {"NoiseGenerator1", "0.1, 0.8, 0.5, 1, 0.3", "S(0.1, 0), 1, 0.5, 0, 0.5"},
    {"NoiseModulator1", "0.5, 0.5, 0, 0.5", "S(0.5, 0), 0.5, 2, 0.5"},
    {"FDNReverb4Effect", "1.5, 0.02, 0.8, 0.5, 3", "S(1.5, 0.5), 0.02, 1, S(0.5, 0), 3"},
    {"Reverb3", "1.5, 240, 2, 3600, 0.7, 0.02, 20, 18000, 0.8, 0.5, 1, 0.5, 1, 1",
     "S(1.5, 0.6), 240, 2, 3600, 0.7, S(0.02, 0.03), 20, 18000, 0.8, S(0.5, 0), 1, S(0.5, 0.01), 1, 1"},
    {"ReverbEffect4",
     "0.5, 1.2, 1.2, 0.8, 0.004, 0.011, 0.006, 0.015, 0.003, 0.009, 0.03, 0.07, 0.04, 0.09, 0.05, 0.1, "
     "0.0005, 0.7, "
     "0.0003, 1.3, 0.5, 0.3",
     "S(0.5, 1), S(1.2, 0.4), 1.2, 0.8, 0.004, 0.011, 0.006, 0.015, 0.003, 0.009, 0.03, 0.07, 0.04, 0.09, "
     "0.05, "
     "0.1, 0.0005, 0.7, 0.0003, 1.3, S(0.5, 0), 0.3"},
    {"ReverbEffect7", "3, 0.5, 1.2, 0.03, 0.11, 2, 1", "3, S(0.5, 1), S(1.2, 0.4), 0.03, 0.11, S(2, 1), 1"},
    {"FDNReverbEffect16", "0.5, 1.2, 0.03, 0.11, 0, 2", "S(0.5, 1), S(1.2, 0.4), 0.03, 0.11, 1, 2"},
    {"FDNReverbEffectMultiChannel16", "0.5, 1.2, 0.03, 0.11, 0, 2, 800, -12",
     "S(0.5, 1), S(1.2, 0.4), 0.03, 0.11, 0, 2, 800, S(-12, 0)"},
    {"AllpassReverb1", "1.5, 240, 2, 3600, 0.7, 0.02, 20, 18000, 0.8, 0.5, 0.3, 0.002, 5, 0.001",
     "S(1.5, 0.6), 240, S(2, 0.5), 3600, 0.7, S(0.02, 0.01), 20, 18000, 0.8, S(0.5, 0), 0.3, 0.002, 5, "
     "0.001"},
    {"AllpassLoopReverb",
     "1.5, 0.5, 1, kTapInLeft, 1, kLoopPoint, kModulatedAllpass, 0.003, 0.6, 0, 0.001, 1, kDelayLine, 0.002, "
     "kTapOutLeft, 1, kTapOutRight, -1",
     "S(1.5, 0.3), S(0.5, 1), S(1, 0), kTapInLeft, 1, kLoopPoint, kDelayLine, 0.002, kTapOutLeft, 1"},
    {"MonoAllpassLoopReverb", "1.5, 0.5, 1, kTapInLeft, 1, kLoopPoint, kAllpass, 0.002, 0.5, kTapOutLeft, 1",
     "S(1.5, 0.3), 0.5, S(1, 0), kTapInRight, 1, kLoopPoint, kHighCutFilter, 3000, kTapOutLeft, 1"},
};

// Whole scripts: several paths, path 6, block sizes other than 64, jumps without smoothing.
const Case kScriptCases[] = {
    {"",
     "Gain1(-3)\nSetCurrentEffectPath(1)\nDrive1(0.5)\nFilterLP2(S(2000, 21000))\nSetCurrentEffectPath(3)\n"
     "Chorus2(1.5, 0.003, 0.7, 0.5)\nSetCurrentEffectPath(-1)\nCompressor1(2, 0.2, 0.5, 0.002, 0.05, "
     "S(1, 0))\nStereoExpander1(1.2)",
     nullptr},
    {"", "SetCurrentEffectPath(5)\nExciter2(0.5)\nSetCurrentEffectPath(6)\nGain1(S(0, 6))\nDrive1(0.7)",
     nullptr},
    {"",
     "SetFramesPerUpdate(512)\nFilterHP2(30)\nFilterPeakingBand2(2500, -2, 0.8)\n"
     "FilterLP2(5000 + 3500 * sin(time_seconds * 0.8))\nDrive1(0.9)\nStereoExpander1(1.25)",
     nullptr},
    {"",
     "SetFramesPerUpdate(7)\nSetParameterSmoothingTime(0)\nGain1(S(-6, 0))\nBarberPolePhaser1(0.5, 60, 24, "
     "0.3, 1, 6, 0, S(1, 0))\nSetCurrentEffectPath(2)\nDelay1(0.4, 0.3, 0.01, 3000, 0.7, 1, S(0.5, 0))",
     nullptr},
    {"",
     "SetParameterSmoothingTime(-2000)\nFilterLS2(S(500, 5), 6)\nSetCurrentEffectPath(4)\nGain1(S(0, -12))",
     nullptr},
};

std::string stepped(std::string text) {
    for (size_t at = text.find("S("); at != std::string::npos; at = text.find("S(", at)) {
        const size_t comma = text.find(',', at);
        const size_t close = text.find(')', comma);
        const std::string a = text.substr(at + 2, comma - at - 2);
        const std::string b = text.substr(comma + 1, close - comma - 1);
        const std::string expression =
            "(" + a + " + (" + b + " - " + a +
            ") * (greaterthan(time_seconds, 0.03) - greaterthan(time_seconds, 0.12)))";
        text.replace(at, close - at + 1, expression);
        at += expression.size();
    }
    return text;
}

// The input at frame n: loud noise, exact silence, noise below the silence threshold, loud again.
float inputAt(int32_t n, uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    const float white = static_cast<float>(static_cast<int32_t>(noise)) * 4.656613e-10f;
    if (n < 3000) return 0.5f * white;
    if (n < 4000) return 0.0f;
    if (n < 4500) return 1.0e-6f * white;
    return 0.3f * white;
}

struct Render {
    std::vector<float> left, right;
    std::vector<float> levels; // per call: input_level, output_level and the four meters
};

class BlockStepIdentityTest : public VmFixture {
protected:
    Render render(const std::string& text, bool blockSteps) {
        std::srand(kSeed); // the effects' seeds
        globalRandomState.store(kSeed);
        build(text);
        ScriptAudioEngine& engine = vm->getAudioEngine();
        engine.setBlockSteps(blockSteps);
        StereoBuffers none(0);
        process(none); // installs the build
        // A short tail, so effects go idle and wake within the render.
        for (float& tail : audioBuild()->tailTimes) tail = 0.005f;

        Render out;
        uint32_t noise = kSeed;
        double songPosition = 0.0;
        int32_t call = 0;
        for (int32_t n = 0; n < kRenderFrames; ++call) {
            const int32_t frames = std::min(kCallSizes[call % std::size(kCallSizes)], kRenderFrames - n);
            StereoBuffers buffers(frames);
            for (int32_t j = 0; j < frames; ++j) {
                buffers.inL[static_cast<size_t>(j)] = inputAt(n + j, noise);
                buffers.inR[static_cast<size_t>(j)] = inputAt(n + j, noise);
            }
            if (call == 12) vm->transportStarted();
            if (call < 20) songPosition += 0.25;
            process(buffers, 120.0, songPosition);
            out.left.insert(out.left.end(), buffers.outL.begin(), buffers.outL.end());
            out.right.insert(out.right.end(), buffers.outR.begin(), buffers.outR.end());
            out.levels.push_back(engine.inputLevel);
            out.levels.push_back(engine.outputLevel);
            out.levels.insert(out.levels.end(), std::begin(engine.meters.levels),
                              std::end(engine.meters.levels));
            n += frames;
        }
        return out;
    }

    // The script as both paths play it; answers the reference's output, which the caller may inspect.
    void expectIdentical(const std::string& text) {
        SCOPED_TRACE(text);
        const Render reference = render(text, false);
        const Render fast = render(text, true);
        expectSameBits(reference.left, fast.left, "left sample");
        expectSameBits(reference.right, fast.right, "right sample");
        expectSameBits(reference.levels, fast.levels, "level");
    }

    static void expectSameBits(const std::vector<float>& expected, const std::vector<float>& actual,
                               const char* what) {
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(expected[i]), std::bit_cast<uint32_t>(actual[i]))
                << what << " " << i << ": " << expected[i] << " per sample, " << actual[i]
                << " per block (seed " << kSeed << ")";
        }
    }
};

TEST_F(BlockStepIdentityTest, EveryEffectKeywordTableCoversEveryEffectLine) {
    std::set<std::string> covered;
    for (const Case& c : kEffectCases) covered.insert(c.keyword);
    for (const EffectLine& line : effectLines())
        EXPECT_TRUE(covered.count(std::string(line.keyword))) << line.keyword << " needs a line in the table";
}

TEST_F(BlockStepIdentityTest, EveryEffectGivesTheSamplesOfItsPerSampleSteps) {
    for (const Case& c : kEffectCases) {
        expectIdentical(std::string(c.keyword) + "(" + c.fixed + ")");
        expectIdentical("SetParameterSmoothingTime(0.002)\n" +
                        stepped(std::string(c.keyword) + "(" + c.moving + ")"));
    }
}

TEST_F(BlockStepIdentityTest, WholeScriptsGiveTheSamplesOfThePerSampleSteps) {
    for (const Case& c : kScriptCases)
        expectIdentical(stepped(std::string("SetParameterSmoothingTime(0.002)\n") + c.fixed));
}

} // namespace
} // namespace TESK::testing
