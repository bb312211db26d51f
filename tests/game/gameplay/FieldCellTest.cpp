// Cells: positions of their caps, cap ownership, locks and the wobble of a hovered cap.
#include "game/gameplay/FieldCell.h"

#include "game/gameplay/FieldCap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brim;
using oxel::misc::Vector;

namespace {

// Checks a cell on its own, without a field around it. A cell's place is its index times 83 pixels
// plus the cap offset, while the wobble shows up only in the wobble offset and the matrices.
// Swapping hands over the cap pointer and leaves position, offset and locks behind, and time
// reaches the wobble only through Update, in milliseconds.
TEST(FieldCell, CapPositionsCountWholeCellsPlusTheOffset)
{
    struct Case
    {
        int X, Y;
        Vector<float> Offset;
        bool Center;
        Vector<float> Expected;
    };
    // First case: 2 * 83 + 41 = 207 and 5 * 83 - 83 + 41 = 373; without the centre the 41 falls
    // away.
    const Case cases[] = {
        {2, 5, {0, -83}, true, {207, 373}},
        {2, 5, {0, -83}, false, {166, 332}},
        {0, 0, {0, 0}, true, {41, 41}},
        {7, 7, {1.5f, 2.5f}, false, {582.5f, 583.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y << " centre " << c.Center);
        CFieldCell cell;
        cell.SetCellPos(c.X, c.Y);
        cell.SetCapOffset(c.Offset);
        cell.SetWobble(1.0f);
        cell.Update(100.0f);                    // the wobble is not part of the position
        EXPECT_EQ(c.Expected, cell.GetCapPos(c.Center));
        EXPECT_EQ(Vector<float>(c.X * 83, c.Y * 83), cell.GetCellOffset());
    }
}

TEST(FieldCell, SwappingExchangesOnlyTheCaps)
{
    CFieldCell a, b;
    a.SetCellPos(1, 2);
    b.SetCellPos(1, 3);
    a.SetCap(new CFieldCap());
    a.GetCap()->SetType(CFieldCap::CapTypeRed);
    a.AddLock();
    b.SetCapOffset(0, -83);
    a.SwapCap(b);
    EXPECT_EQ(nullptr, a.GetCap());
    ASSERT_NE(nullptr, b.GetCap());
    EXPECT_EQ(CFieldCap::CapTypeRed, b.GetCap()->GetType());
    // The lock belongs to the cell: a stays locked although its cap has gone, and b stays free
    // although it received one.
    EXPECT_FALSE(a.IsFree());
    EXPECT_TRUE(b.IsFree());
    EXPECT_EQ(Vector<float>(0, -83), b.GetCapOffset());
    EXPECT_EQ(Vector<int>(1, 2), a.GetCellPos());
    a.DecLock();
    EXPECT_TRUE(a.IsFree());
}

TEST(FieldCell, TheWobbleStaysWithinThreePixelsAndDiesOutAfter125StepsOf20Ms)
{
    CFieldCell cell;
    cell.SetCellPos(4, 4);
    cell.SetWobble(1.0f);
    float largest = 0.0f;
    int steps = 0;
    // The limit of 1000 steps ends the loop if the wobble does not die out; 125 steps of 20 ms are
    // 2.5 s.
    while (cell.GetWobble() > 0.0f && steps < 1000)
    {
        cell.Update(20.0f);
        ++steps;
        largest = std::max({largest, std::fabs(cell.GetWobbleOffset().X), std::fabs(cell.GetWobbleOffset().Y)});
        ASSERT_LE(std::fabs(cell.GetWobbleOffset().X), 3.0f);
        ASSERT_LE(std::fabs(cell.GetWobbleOffset().Y), 3.0f);
    }
    EXPECT_EQ(125, steps);
    // A cap that hardly moved would also stay within three pixels, so the wobble has to come near
    // the limit.
    EXPECT_GT(largest, 2.5f);
    // The first step: t = 0.02 s, amplitude 1.
    CFieldCell first;
    first.SetWobble(1.0f);
    first.Update(20.0f);
    const float pi = 3.1415927f;
    EXPECT_FLOAT_EQ(std::sin(0.04f * pi + 1.0f) * 3.0f, first.GetWobbleOffset().X);
    EXPECT_FLOAT_EQ(std::cos(0.02f * 1.8379263877868652f * pi + 2.0f) * 3.0f, first.GetWobbleOffset().Y);
    // The matrices carry the wobble.
    EXPECT_FLOAT_EQ(first.GetWobbleOffset().X, first.GetCapMatrix().M[6]);
    // The centre matrix adds 41.5, half of 83, where GetCapPos adds a whole 41.
    EXPECT_FLOAT_EQ(41.5f + first.GetWobbleOffset().Y, first.GetCenterMatrix().M[7]);
    // A settled cap does not move.
    const Vector<float> settled = cell.GetWobbleOffset();
    cell.Update(20.0f);
    EXPECT_EQ(settled, cell.GetWobbleOffset());
}

}  // namespace
