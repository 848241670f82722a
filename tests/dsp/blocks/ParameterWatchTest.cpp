#include "dsp/blocks/ParameterWatch.h"

#include <gtest/gtest.h>

#include <limits>

namespace TESK {
namespace {

TEST(ParameterWatch, ReportsEachChangeOnceAndRefreshesEveryValue) {
    ParameterWatch watch;
    EXPECT_FALSE(watchParametersChanged(watch));

    float a = 1, b = 2, c = 3;
    watch.add(&a);
    addWatchedParameter(watch, &b);
    watch.add(&c);
    EXPECT_FALSE(watchParametersChanged(watch));

    a = 5;
    c = 7; // both changes are taken in, though the first already answers
    EXPECT_TRUE(watchParametersChanged(watch));
    EXPECT_FALSE(watchParametersChanged(watch));
    EXPECT_EQ(watch.lastValues[2], 7.0f);

    b = -0.0f; // equal to 0 only; 2 -> -0 is a change, -0 -> +0 is not
    EXPECT_TRUE(watchParametersChanged(watch));
    b = 0.0f;
    EXPECT_FALSE(watchParametersChanged(watch));
}

TEST(ParameterWatch, NaNNeverCountsAsAChange) {
    ParameterWatch watch;
    float a = 1;
    watch.add(&a);
    a = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(watchParametersChanged(watch));
    EXPECT_FALSE(watchParametersChanged(watch)); // NaN against NaN
    a = 4;
    EXPECT_FALSE(watchParametersChanged(watch)); // NaN against 4
    a = 5;
    EXPECT_TRUE(watchParametersChanged(watch));
}

} // namespace
} // namespace TESK
