/*
 * Checks ScopedCPUFlags, a scope guard that sets the flush-to-zero and denormals-are-zero modes in
 * the thread's floating-point control register and, when the scope ends, clears only the modes it
 * set itself. ControlRegisterGuard saves the register in each test and writes it back on exit, so
 * a failed expectation cannot leave changed modes behind for later tests.
 */
#include "engine/instance/ScopedCPUFlags.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>

using namespace TESK;

namespace {

constexpr uint32_t kFlushToZero = 0x8000u;
constexpr uint32_t kDenormalsAreZero = 0x0040u;

// Restores the thread's control register whatever a test leaves behind.
class ControlRegisterGuard {
public:
    ControlRegisterGuard() : saved(ScopedCPUFlags::readControl()) {}
    ~ControlRegisterGuard() { ScopedCPUFlags::writeControl(saved); }

private:
    uint32_t saved;
};

// The volatile copy stops the compiler from computing the product ahead of time, so the
// multiplication runs under whatever modes the register holds.
float halve(float x) {
    volatile float v = x;
    return v * 0.5f;
}

} // namespace

TEST(ScopedCPUFlags, SetsBothModesForItsScopeAndRestoresWhatItChanged) {
    ControlRegisterGuard guard;
    const uint32_t modes = kFlushToZero | kDenormalsAreZero;
    // base is the current register with both modes cleared. The four cases start from each
    // combination of the two, and only the case with both already set leaves the guard nothing to
    // change, which hasChanged reports.
    const uint32_t base = ScopedCPUFlags::readControl() & ~modes;
    const struct Case {
        uint32_t before;
        bool changes;
    } cases[] = {
        {base, true}, {base | kFlushToZero, true}, {base | kDenormalsAreZero, true}, {base | modes, false}};
    for (const Case& c : cases) {
        ScopedCPUFlags::writeControl(c.before);
        {
            ScopedCPUFlags flags;
            EXPECT_EQ(flags.hasChanged(), c.changes) << std::hex << c.before;
            EXPECT_EQ(ScopedCPUFlags::readControl(), c.before | modes);
        }
        EXPECT_EQ(ScopedCPUFlags::readControl(), c.before) << std::hex << c.before;
    }
}

TEST(ScopedCPUFlags, AGuardThatChangedNothingRestoresNothing) {
    ControlRegisterGuard guard;
    const uint32_t modes = kFlushToZero | kDenormalsAreZero;
    ScopedCPUFlags::writeControl(ScopedCPUFlags::readControl() | modes);
    {
        ScopedCPUFlags flags;
        // Something inside the audio call turns flush-to-zero off; the guard did not set it, so it leaves it.
        ScopedCPUFlags::writeControl(ScopedCPUFlags::readControl() & ~kFlushToZero);
    }
    EXPECT_EQ(ScopedCPUFlags::readControl() & modes, kDenormalsAreZero);
}

TEST(ScopedCPUFlags, DenormalResultsAndInputsBecomeZeroInside) {
    ControlRegisterGuard guard;
    ScopedCPUFlags::writeControl(ScopedCPUFlags::readControl() & ~(kFlushToZero | kDenormalsAreZero));
    EXPECT_GT(halve(FLT_MIN), 0.0f); // gradual underflow outside
    {
        ScopedCPUFlags flags;
        EXPECT_EQ(halve(FLT_MIN), 0.0f);                    // a denormal result is flushed
        EXPECT_EQ(halve(FLT_TRUE_MIN * 4.0f) * 4.0f, 0.0f); // a denormal input counts as zero
    }
    EXPECT_GT(halve(FLT_MIN), 0.0f);
}
