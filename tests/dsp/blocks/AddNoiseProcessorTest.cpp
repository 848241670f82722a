/*
 * Checks what a newly built AddNoiseProcessor holds: the owner it was given, a zeroed noise buffer
 * of 8192 samples, a bandwidth computed from a Q of 5, a zeroed work area, and its two filters'
 * settings.
 */
#include "dsp/blocks/AddNoiseProcessor.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

TEST(AddNoiseProcessor, HoldsTwoFiltersAndATenthOfASecondOfBuffer) {
    int owner = 0;
    const AddNoiseProcessor processor(&owner);
    EXPECT_EQ(processor.owner, &owner);
    EXPECT_EQ(processor.noiseBufferSize, 8192u); // smallest power of two >= 4410
    // The mask is size - 1, so an index and-ed with it wraps inside the buffer.
    EXPECT_EQ(processor.noiseBufferMask, 8191u);
    ASSERT_EQ(processor.noiseBuffer.size(), 8192u);
    for (float v : processor.noiseBuffer) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(processor.bandwidth, static_cast<float>(qToBandwidth(5.0)));
    for (uint32_t w : processor.workArea) EXPECT_EQ(w, 0u);
    EXPECT_EQ(processor.filterA.type, 1);
    EXPECT_EQ(processor.filterB.frequency, 100.0f);
}

} // namespace
} // namespace TESK
