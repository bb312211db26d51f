// Insets and their two orders.
#include "framework/misc/Insets.h"

#include <gtest/gtest.h>

#include <cstddef>

using oxel::gui::Insets;

TEST(Insets, StoresLeftRightTopBottomButTakesLeftTopRightBottom)
{
    const Insets<float> insets(1, 2, 3, 4);
    EXPECT_EQ(1.0f, insets.Left);
    EXPECT_EQ(2.0f, insets.Top);
    EXPECT_EQ(3.0f, insets.Right);
    EXPECT_EQ(4.0f, insets.Bottom);
    // The storage order is what readers of the raw fields see.
    static_assert(offsetof(Insets<float>, Right) == 1 * sizeof(float));
    static_assert(offsetof(Insets<float>, Top) == 2 * sizeof(float));
    static_assert(offsetof(Insets<float>, Bottom) == 3 * sizeof(float));
    EXPECT_EQ(Insets<int>(0, 0, 0, 0), Insets<int>());
    static_assert(sizeof(Insets<int>) == 4 * sizeof(int));
}
