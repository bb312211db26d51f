// Display modes as the renderer lists them.
#include "framework/graphics/dx/DX.h"

#include <gtest/gtest.h>

namespace oxel::graphics {
namespace {

// Checks that AddResolution appends a mode only if it has 32 bits and is at least as wide as high,
// and that its return value tells whether it did.
TEST(DX, AddResolutionKeepsThirtyTwoBitModesAtLeastAsWideAsHigh)
{
    struct Case { uint32_t Width, Height, Bits; bool Added; };
    const Case cases[] = {
        {800, 600, 16, false},
        {600, 800, 32, false},
        {800, 600, 32, true},
        {768, 768, 32, true},                   // square counts as wide enough
        {1024, 768, 24, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << "@" << c.Bits);
        // Starts with one entry, so a refused mode must leave the size at 1, while 800x600 at 32
        // bits makes it 2 and is found at the back.
        ResolutionsT modes(1);
        EXPECT_EQ(c.Added, AddResolution(modes, c.Width, c.Height, c.Bits));
        ASSERT_EQ(c.Added ? 2u : 1u, modes.size());
        if (c.Added)
        {
            EXPECT_EQ(c.Width, modes.back().Width);
            EXPECT_EQ(c.Height, modes.back().Height);
            EXPECT_TRUE(modes.back().Bpp32);
        }
    }
}

TEST(DX, AddResolutionListsASizeOncePerRefreshRate)
{
    // The call takes no refresh rate, so equal sizes are kept as separate entries.
    ResolutionsT modes;
    EXPECT_TRUE(AddResolution(modes, 800, 600, 32));
    EXPECT_TRUE(AddResolution(modes, 800, 600, 32));
    EXPECT_EQ(2u, modes.size());
}

}  // namespace
}  // namespace oxel::graphics
