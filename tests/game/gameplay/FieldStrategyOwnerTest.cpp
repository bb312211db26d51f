// A strategy belongs to the one field that took it over: another field, or the same field once it
// retired the strategy, does not take it too, so it is deleted once.
#include "framework/misc/Assert.h"
#include "game/gameplay/GameField.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

namespace brim {
namespace {

int g_Alive = 0;

class CCountedStrategy : public strategy::CBaseFieldStrategy
{
public:
    CCountedStrategy() { ++g_Alive; }
    ~CCountedStrategy() override { --g_Alive; }
};

// Drops itself from inside its own update, then asks the field to take it again.
class CReinstallingStrategy : public CCountedStrategy
{
public:
    explicit CReinstallingStrategy(CGameField& _field) : m_Field(_field) {}

    void Update(float /*_dt*/) override
    {
        if (m_Done)
            return;
        m_Done = true;
        m_Field.DropStrategy();
        m_Field.SetStrategy(this);
    }

private:
    CGameField& m_Field;
    bool m_Done = false;
};

class FieldStrategyOwner : public test::CFieldFixture
{
};

TEST_F(FieldStrategyOwner, AStrategyOneFieldTookOverIsNotTakenByAnother)
{
    g_Alive = 0;
    CGameField& first = MakeField();
    {
        CGameField second(first.GetLevelInfo(), &ProfileData, Settings().weak_from_this().lock(), false);
        auto* strategy = new CCountedStrategy();
        first.SetStrategy(strategy);
        const uint32_t reports = oxel::misc::GetAssertReportCount();
        second.SetStrategy(strategy);
        EXPECT_EQ(reports + 1, oxel::misc::GetAssertReportCount()) << "refused with a failed check";
        EXPECT_FALSE(second.HasStrategy());
        EXPECT_EQ(strategy, first.GetStrategy());
    }
    EXPECT_EQ(1, g_Alive) << "the other field deleted nothing of the first's";
    first.DropStrategy();
    EXPECT_EQ(0, g_Alive);
}

TEST_F(FieldStrategyOwner, AStrategyAFieldDroppedIsNotTakenAgain)
{
    g_Alive = 0;
    CGameField& field = MakeField();
    field.SetStrategy(new CReinstallingStrategy(field));
    const uint32_t reports = oxel::misc::GetAssertReportCount();
    Advance(16.0f);
    EXPECT_EQ(reports + 1, oxel::misc::GetAssertReportCount()) << "refused with a failed check";
    EXPECT_FALSE(field.HasStrategy());
    EXPECT_EQ(0, g_Alive) << "deleted once its call returned";
}

}  // namespace
}  // namespace brim
