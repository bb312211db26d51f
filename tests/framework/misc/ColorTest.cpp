// Colours and their packed form.
#include "framework/misc/Color.h"

#include <gtest/gtest.h>

using oxel::graphics::Color;

// Checks Color's packed 32-bit form, with alpha in the top byte, then red, green and blue, and its
// product by channel.
TEST(Color, PackedValueRoundTripsWithAHighAlpha)
{
    const Color c(0x80FF0000u);
    EXPECT_EQ(255, c.Red);
    EXPECT_EQ(0, c.Green);
    EXPECT_EQ(0, c.Blue);
    EXPECT_EQ(128, c.Alpha);
    EXPECT_EQ(static_cast<int32_t>(0x80FF0000u), c.ToARGB());
    EXPECT_LT(c.ToARGB(), 0);
    EXPECT_EQ(-1, Color().ToARGB());            // opaque white
    EXPECT_EQ(Color(255, 1, 2, 3), Color(1, 2, 3));
}

TEST(Color, ProductTruncatesPerChannelThenClamps)
{
    // Each channel is a * b / 255: red 100 * 128 / 255 = 50.2 gives 50.
    const Color product = Color(200, 100, 50, 255) * Color(128, 128, 128, 128);
    EXPECT_EQ(50, product.Red);
    EXPECT_EQ(25, product.Green);
    EXPECT_EQ(128, product.Blue);
    EXPECT_EQ(100, product.Alpha);

    Color bright(255, 400, -20, 255);           // out of range channels are kept until clamped
    EXPECT_EQ(400, bright.Red);
    // White multiplies by 255 / 255, so only the clamping changes the channels.
    bright *= Color();
    EXPECT_EQ(255, bright.Red);
    EXPECT_EQ(0, bright.Green);
}
