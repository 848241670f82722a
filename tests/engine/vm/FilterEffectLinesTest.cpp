#include "dsp/effects/FilterEffect.h"
#include "tests/dsp/blocks/SineFit.h"
#include "tests/dsp/effects/EffectDriver.h"
#include "tests/engine/vm/VmTestSupport.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TESK::testing {
namespace {

// Each filter effect placed on path 0 by its script line shapes a sine as its design says: the engine's
// steady-state gain equals that of the same effect driven directly (whose design is checked against the
// analytic response elsewhere) and lies where the filter kind puts it.
class FilterEffectLinesTest : public VmFixture {
protected:
    static constexpr double kRate = 44100.0;
    static constexpr int kSettle = 8192;
    static constexpr int kMeasure = 8192;

    // Steady-state left-channel gain of the built plug-in on a unit-amplitude sine at f Hz.
    double engineGain(double f) {
        const double w = test::kTwoPi * f / kRate;
        std::vector<double> out;
        StereoBuffers buffers(512);
        for (int done = 0; done < kSettle + kMeasure; done += buffers.frames()) {
            for (int32_t j = 0; j < buffers.frames(); ++j) {
                const float x = static_cast<float>(std::sin(w * (done + j)));
                buffers.inL[static_cast<size_t>(j)] = x;
                buffers.inR[static_cast<size_t>(j)] = x;
            }
            process(buffers);
            out.insert(out.end(), buffers.outL.begin(), buffers.outL.end());
        }
        return test::fittedAmplitude([&](int n) { return out[static_cast<size_t>(n)]; }, w, kSettle,
                                     kMeasure);
    }

    // The same for an effect driven directly, as the engine drives it.
    static double directGain(EffectBase& effect, double f) {
        const double w = test::kTwoPi * f / kRate;
        test::Stereo audio(kSettle + kMeasure);
        for (size_t n = 0; n < audio.size(); ++n)
            audio.left[n] = audio.right[n] = static_cast<float>(std::sin(w * static_cast<double>(n)));
        test::EffectDriver driver(effect, static_cast<float>(kRate));
        driver.run(audio);
        return test::fittedAmplitude([&](int n) { return audio.left[static_cast<size_t>(n)]; }, w, kSettle,
                                     kMeasure);
    }
};

TEST_F(FilterEffectLinesTest, EachFilterLineOnPathZeroShapesTheSignalAsDesigned) {
    struct Probe {
        double frequency;
        double low, high; // where the designed gain must lie
    };
    struct Case {
        const char* script;
        std::function<std::unique_ptr<EffectBase>()> make;
        std::vector<Probe> probes;
    };
    const double shelf12 = std::pow(10.0, 12.0 / 20.0), shelfMinus12 = std::pow(10.0, -12.0 / 20.0);
    const Case cases[] = {
        {"FilterLP1(1000)",
         [] { return std::make_unique<FilterLP1>(1000.0f); },
         {{100, 0.95, 1.01}, {10000, 0, 0.2}}},
        {"FilterLP2(1000)",
         [] { return std::make_unique<FilterLP2>(1000.0f); },
         {{100, 0.95, 1.05}, {10000, 0, 0.05}}},
        {"FilterHP1(1000)",
         [] { return std::make_unique<FilterHP1>(1000.0f); },
         {{100, 0, 0.2}, {10000, 0.9, 1.01}}},
        {"FilterHP2(1000)",
         [] { return std::make_unique<FilterHP2>(1000.0f); },
         {{100, 0, 0.05}, {10000, 0.95, 1.05}}},
        {"FilterLS2(1000, 12)",
         [] { return std::make_unique<FilterLS2>(1000.0f, 12.0f); },
         {{30, 0.9 * shelf12, 1.1 * shelf12}, {15000, 0.9, 1.1}}},
        {"FilterHS2(1000, -12)",
         [] { return std::make_unique<FilterHS2>(1000.0f, -12.0f); },
         {{30, 0.9, 1.1}, {15000, 0.9 * shelfMinus12, 1.1 * shelfMinus12}}},
        {"FilterPeakingBand2(1000, 12, 1)",
         [] { return std::make_unique<FilterPeakingBand2>(1000.0f, 12.0f, 1.0f); },
         {{1000, 0.95 * shelf12, 1.05 * shelf12}, {30, 0.9, 1.1}}},
        {"FilterBandPass2(1000, 1)",
         [] { return std::make_unique<FilterBandPass2>(1000.0f, 1.0f); },
         {{1000, 0.9, 1.1}, {30, 0, 0.1}}},
    };
    for (const Case& c : cases) {
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(std::string(c.script) + " at " + std::to_string(p.frequency) + " Hz");
            build(c.script);
            const double viaScript = engineGain(p.frequency);
            auto effect = c.make();
            const double direct = directGain(*effect, p.frequency);
            EXPECT_NEAR(viaScript, direct, 1e-4 + 1e-3 * direct);
            EXPECT_GE(viaScript, p.low);
            EXPECT_LE(viaScript, p.high);
        }
    }
}

} // namespace
} // namespace TESK::testing
