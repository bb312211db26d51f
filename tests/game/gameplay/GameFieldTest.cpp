// The field's construction, generation, restore, refill, snapshot and prize index.
#include "game/gameplay/GameField.h"

#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/gameplay/FieldCap.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

using namespace brim;

namespace {

class GameFieldTest : public test::CFieldFixture
{
};

TEST_F(GameFieldTest, SmokeConstruction)
{
    SetStartField({"0 1 2 3 4 5 6 0", "1 2 3 4 5 6 0 1"});
    CGameField& field = MakeField();
    EXPECT_EQ(Rows()[0], "0 1 2 3 4 5 6 0");
    EXPECT_EQ(Calls(), "game.OnAddScore()");
    (void)field;
}

}  // namespace
