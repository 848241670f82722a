// Effects size their memory for the sample rate, which allocates and can take long with many of them.
// Hosts change the rate while processing is off, and a rebuilt script is prepared on the GUI thread: in
// both cases the sizing is done there, and the audio thread's next call allocates nothing.
#include "dsp/effects/EffectBase.h"
#include "tests/engine/vm/VmTestSupport.h"
#include "tests/support/CountedAllocations.h"

#include <cmath>
#include <functional>

namespace TESK::testing {
namespace {

// Delay memory that changes size between 48 and 96 kHz, beside effects that only re-tune.
const char* const kHeavyScript = "Delay1(0.25, 0.5, 0.3, 1000, 0.7, 1, 0.5)\n"
                                 "Chorus2(0.5, 0.5, 0.5, 0.5)\n"
                                 "SetCurrentEffectPath(1)\n"
                                 "Delay1(0.5, 0, 1.5, 2000, 0.7, 1, 0.5)\n"
                                 "FilterLP2(2000)\n";

class VirtualMachineGUISampleRateTest : public VmFixture {
protected:
    // The allocations one audio call makes on the calling thread; answers whether its output is finite.
    long allocationsOfOneCall(bool& finite) {
        StereoBuffers buffers(256, 0.25f, -0.25f);
        allocationsCounted.store(0);
        countAllocationsHere = true;
        process(buffers);
        countAllocationsHere = false;
        finite = true;
        for (size_t j = 0; j < buffers.outL.size(); ++j)
            finite = finite && std::isfinite(buffers.outL[j]) && std::isfinite(buffers.outR[j]);
        return allocationsCounted.load();
    }
    bool everyEffectAt(int32_t rate) {
        for (EffectBase* effect : vm->getLiveEffects()) {
            if (effect->sampleRate != rate) return false;
        }
        return !vm->getLiveEffects().empty();
    }
};

TEST_F(VirtualMachineGUISampleRateTest, TheAudioThreadNeverSizesEffectsForARateChangedWhileSuspended) {
    struct Case {
        const char* what;
        std::function<void()> betweenCalls;
        int32_t rateAfter;
    } cases[] = {
        {"a rate change while suspended",
         [this] {
             vm->suspended();
             vm->setSampleRate(96000);
             vm->resumed();
         },
         96000},
        {"a rebuilt script",
         [this] {
             rewrite(std::string(kHeavyScript) + "Gain1(-1)\n");
             vm->timerTick();
         },
         44100},
        {"a rate change while suspended, then a rebuilt script",
         [this] {
             vm->suspended();
             vm->setSampleRate(96000);
             rewrite(std::string(kHeavyScript) + "Gain1(-2)\n");
             vm->timerTick();
             vm->resumed();
         },
         96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(kHeavyScript);
        vm->resumed();
        bool finite = false;
        EXPECT_EQ(allocationsOfOneCall(finite), 0) << "the first call after the build";
        EXPECT_TRUE(finite);

        c.betweenCalls();
        EXPECT_TRUE(everyEffectAt(c.rateAfter)) << "sized before the next audio call";
        EXPECT_EQ(allocationsOfOneCall(finite), 0);
        EXPECT_TRUE(finite);
        EXPECT_FLOAT_EQ(vm->getAudioEngine().sampleRate(), static_cast<float>(c.rateAfter));
    }
}

// A host that changes the rate while processing still gets it, at the start of the next audio call, and
// the effects never see it in the middle of one.
TEST_F(VirtualMachineGUISampleRateTest, ARateChangedWhileProcessingFollowsAtTheNextAudioCall) {
    build(kHeavyScript);
    vm->resumed();
    processConstant(0.25f, 64);
    vm->setSampleRate(96000);
    EXPECT_TRUE(everyEffectAt(44100));
    EXPECT_FLOAT_EQ(vm->getAudioEngine().sampleRate(), 44100.0f);
    processConstant(0.25f, 64);
    EXPECT_TRUE(everyEffectAt(96000));
    EXPECT_FLOAT_EQ(vm->getAudioEngine().sampleRate(), 96000.0f);
}

} // namespace
} // namespace TESK::testing
