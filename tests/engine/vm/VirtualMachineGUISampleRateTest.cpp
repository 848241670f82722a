// Effects size their memory for the sample rate, which allocates and can take long with many of them.
// Hosts change the rate while processing is off, and a rebuilt script is prepared on the GUI thread: in
// both cases the sizing is done there, and the audio thread's next call allocates nothing.
#include "dsp/effects/EffectBase.h"
#include "tests/engine/vm/VmTestSupport.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>

namespace {
// Allocations made on a thread that has switched counting on; every other allocation passes through.
thread_local bool countingHere = false;
std::atomic<int> allocationsCounted{0};

void* countedAllocation(std::size_t size, std::size_t alignment) {
    if (countingHere) allocationsCounted.fetch_add(1, std::memory_order_relaxed);
    const std::size_t bytes = size == 0 ? 1 : size;
    void* block = alignment <= alignof(std::max_align_t)
                      ? std::malloc(bytes)
                      : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
} // namespace

// Every form is replaced: a sanitizer runtime supplies its own array, aligned and nothrow forms, which
// would not count. GCC takes free() inside a replaced operator delete for a mismatched pair; here it is the
// pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    return countedAllocation(size, 0);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return countedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return countedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return countedAllocation(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}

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
    int allocationsOfOneCall(bool& finite) {
        StereoBuffers buffers(256, 0.25f, -0.25f);
        allocationsCounted.store(0);
        countingHere = true;
        process(buffers);
        countingHere = false;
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
