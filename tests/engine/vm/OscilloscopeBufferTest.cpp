#include "engine/vm/OscilloscopeBuffer.h"
#include "tests/engine/vm/VmTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace TESK::testing {
namespace {

TEST(OscilloscopeBufferTest, TheCapturePublishesWithThe1025thSample) {
    auto scope = std::make_unique<OscilloscopeBuffer>();
    for (int i = 1; i <= 1024; ++i) {
        const auto x = static_cast<float>(i);
        scope->write(x, -x, 2 * x, -2 * x);
    }
    EXPECT_FALSE(scope->cleared);
    EXPECT_EQ(scope->display[0][5], 0.0f);
    scope->write(0.0f, 0.0f, 0.0f, 0.0f);
    // From the zero state the first write lands at position 1: position 0 belongs to a trigger.
    EXPECT_EQ(scope->display[0][0], 0.0f);
    for (int p = 1; p < 1024; ++p) {
        ASSERT_EQ(scope->display[0][p], static_cast<float>(p)) << p;
        ASSERT_EQ(scope->display[1][p], -static_cast<float>(p)) << p;
        ASSERT_EQ(scope->display[2][p], 2.0f * static_cast<float>(p)) << p;
        ASSERT_EQ(scope->display[3][p], -2.0f * static_cast<float>(p)) << p;
    }
}

TEST(OscilloscopeBufferTest, ARearmedBufferTriggersAfterANonPositiveFirstChannelSample) {
    auto scope = std::make_unique<OscilloscopeBuffer>();
    for (int i = 0; i < 1024; ++i) scope->write(0.5f, 0.0f, 0.0f, 0.0f);
    // Publishing; the louder input is above 0.707 of the held peak, so it re-arms at once.
    scope->write(0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(scope->armed);
    scope->write(0.4f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(scope->armed);
    scope->write(-0.1f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(scope->armed);
    scope->write(0.3f, 0.1f, 0.2f, 0.4f);
    EXPECT_FALSE(scope->armed);
    EXPECT_EQ(scope->count, 0);
    EXPECT_EQ(scope->capture[0][0], 0.3f);
    EXPECT_EQ(scope->capture[3][0], 0.4f);
    scope->write(0.25f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(scope->capture[0][1], 0.25f);
}

TEST(OscilloscopeBufferTest, LongWaitsEndInATriggerOrARearm) {
    auto scope = std::make_unique<OscilloscopeBuffer>();
    for (int i = 0; i < 1025; ++i) scope->write(1.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(scope->armed);
    // Never at or below zero: the trigger comes when the count, running on from the capture, passes 4096.
    int writes = 0;
    while (scope->armed && writes < 10000) {
        scope->write(0.5f, 0.0f, 0.0f, 0.0f);
        ++writes;
    }
    EXPECT_EQ(writes, 4097 - 1024);
    // Quiet after a loud capture: no re-arm by level, but after 4096 samples.
    auto quiet = std::make_unique<OscilloscopeBuffer>();
    quiet->write(1.0f, 0.0f, 0.0f, 0.0f);
    int waited = 0;
    while (!quiet->armed && waited < 10000) {
        quiet->write(0.01f, 0.0f, 0.0f, 0.0f);
        ++waited;
    }
    EXPECT_EQ(waited, 4096);
}

class OscilloscopeCaptureTest : public VmFixture {};

TEST_F(OscilloscopeCaptureTest, TheEngineCapturesWhileTheWindowIsOpenAndClearsOnceWhenClosed) {
    build("Drive1(0.5)");
    vm->oscilloscopeCapture = true;
    processConstant(0.5f, 64);
    EXPECT_TRUE(vm->getOscilloscope().cleared); // window closed: nothing captured
    vm->openWindow(nullptr, 0, 0);
    StereoBuffers ramp(1025);
    for (int j = 0; j < 1025; ++j) ramp.inL[static_cast<size_t>(j)] = 0.001f * static_cast<float>(j);
    process(ramp);
    const OscilloscopeBuffer& scope = vm->getOscilloscope();
    EXPECT_FALSE(scope.cleared);
    EXPECT_FLOAT_EQ(scope.display[0][100], 0.001f * 99.0f);
    EXPECT_FLOAT_EQ(scope.display[2][100], 0.0005f * 99.0f);
    vm->closeWindow();
    processConstant(0.5f, 64);
    EXPECT_TRUE(scope.cleared);
    EXPECT_EQ(scope.display[0][100], 0.0f);
}

} // namespace
} // namespace TESK::testing
