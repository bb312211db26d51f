// A strategy belongs to the field it was made for, and to one field at a time: another field
// refuses it, a field that lets it go gives it back to its other holders, and one whose field
// went steers nothing and still goes cleanly.
#include "game/gameplay/GameField.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "game/strategy/FirstMoveTutorialStrategy.h"
#include "tests/game/support/FieldFixture.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <string>

namespace brim {
namespace {

// Strategies alive right now: the constructor adds one and the destructor takes one off, so a test
// can tell a strategy that was merely let go from one that was deleted.
int g_Alive = 0;

class CCountedStrategy : public strategy::CBaseFieldStrategy
{
public:
    explicit CCountedStrategy(CGameField* _field = nullptr) : CBaseFieldStrategy(_field) { ++g_Alive; }
    ~CCountedStrategy() override { --g_Alive; }
};

// Drops itself from inside its own update, then asks the field to take it again.
class CReinstallingStrategy : public CCountedStrategy
{
public:
    explicit CReinstallingStrategy(CGameField& _field) : CCountedStrategy(&_field), m_Field(_field) {}

    void Update(float /*_dt*/) override
    {
        // The second and later updates do nothing, so the strategy leaves and returns exactly
        // once.
        if (m_Done)
            return;
        m_Done = true;
        // After this call the field no longer has the strategy, yet the code goes on using this
        // and m_Field. That works only because a strategy dropped inside its own call is kept
        // alive until the call returns.
        m_Field.DropStrategy();
        m_Field.SetStrategy(this);
    }

private:
    CGameField& m_Field;
    bool m_Done = false;
};

class FieldStrategyOwner : public test::CFieldFixture
{
protected:
    // The counter is global and outlives a test, so each test starts it again from zero.
    FieldStrategyOwner() { g_Alive = 0; }
};

TEST_F(FieldStrategyOwner, AFieldRefusesAStrategyAnotherFieldHoldsOrThatWasMadeForAnother)
{
    CGameField& first = MakeField();
    {
        // The second field lives only in this block, so that the count after the block shows what
        // its destruction deleted.
        CGameField second(first.GetLevelInfo(), &ProfileData, Settings().weak_from_this().lock(), false);
        struct Case
        {
            const char* Name;
            strategy::CBaseFieldStrategy* Strategy;
            const char* Report;                 // null: taken
        };
        // No smart pointer is kept here: the first field is the only holder, and its DropStrategy
        // at the end must bring the count to 0.
        auto* held = new CCountedStrategy();
        first.SetStrategy(held);
        // These three pointers hold a reference of their own, so a strategy that the second field
        // refuses or replaces stays alive for the checks.
        const boost::intrusive_ptr<strategy::CBaseFieldStrategy> made_for_first(new CCountedStrategy(&first));
        const boost::intrusive_ptr<strategy::CBaseFieldStrategy> made_for_second(new CCountedStrategy(&second));
        const boost::intrusive_ptr<strategy::CBaseFieldStrategy> made_for_none(new CCountedStrategy());
        // The order matters: the two refused cases run while the second field has no strategy.
        // Then the one made for it is taken, and the one made for no field replaces it.
        const Case cases[] = {
            {"held by the first", held, "another field holds the strategy"},
            {"made for the first", made_for_first.get(), "made for another field"},
            {"made for the second", made_for_second.get(), nullptr},
            {"made for no field", made_for_none.get(), nullptr},
        };
        for (const Case& c : cases)
        {
            testing::internal::CaptureStderr();
            second.SetStrategy(c.Strategy);
            const std::string printed = testing::internal::GetCapturedStderr();
            if (c.Report)
            {
                EXPECT_NE(std::string::npos, printed.find(c.Report)) << c.Name << ": " << printed;
                EXPECT_NE(c.Strategy, second.GetStrategy()) << c.Name;
            }
            else
            {
                EXPECT_EQ("", printed) << c.Name;
                EXPECT_EQ(c.Strategy, second.GetStrategy()) << c.Name;
            }
        }
        EXPECT_EQ(held, first.GetStrategy());
        // The four are held and the three made above. The one made for the second field has been
        // replaced by now and lives on through its pointer.
        EXPECT_EQ(4, g_Alive) << "the strategies the second field let go of are their holders' again";
    }
    EXPECT_EQ(1, g_Alive) << "the other field deleted nothing of the first's";
    // Here the last reference goes, so the strategy is deleted at once and not when the field is.
    first.DropStrategy();
    EXPECT_EQ(0, g_Alive);
}

TEST_F(FieldStrategyOwner, AStrategyDroppedInsideItsOwnCallIsTakenAgainAndGoesOnce)
{
    CGameField& field = MakeField();
    field.SetStrategy(new CReinstallingStrategy(field));
    Advance(16.0f);
    EXPECT_TRUE(field.HasStrategy()) << "it outlived its call and is the field's again";
    // One means that the drop did not delete the strategy and that taking it again made no second
    // one.
    EXPECT_EQ(1, g_Alive);
    field.DropStrategy();
    EXPECT_EQ(0, g_Alive);
}

TEST_F(FieldStrategyOwner, AStrategyWhoseFieldWentSteersNothingAndGoesCleanly)
{
    CGameField& field = MakeField();
    // This reference keeps the tutorial alive after its field is gone, which is the state under
    // test.
    const boost::intrusive_ptr<strategy::CFirstMoveTutorialStrategy> tutorial(
        new strategy::CFirstMoveTutorialStrategy(field, CFieldCap::CapTypeYellow, 0.0f));
    field.SetStrategy(tutorial.get());
    Advance(100.0f);
    EXPECT_EQ(1, tutorial->GetState()) << "it hints on its field";
    // From here on the reference field is dangling, so the checks below go through Field() and
    // tutorial.
    MakeField();                                // the old field goes, its strategy's holder stays

    testing::internal::CaptureStderr();
    tutorial->Update(16.0f);
    tutorial->OnPlayerMatch({});
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, tutorial->GetState()) << "it steers nothing";
    const std::string report = "[Lua Error!] CBaseFieldStrategy: error - the field the strategy was made for is gone";
    const size_t at = printed.find(report);
    EXPECT_NE(std::string::npos, at) << printed;
    // Two calls were made on the orphaned strategy, but only one report may appear, so the search
    // goes on just behind the first hit. Had there been no hit, npos + 1 wraps to 0 and the whole
    // text is searched again, harmlessly.
    EXPECT_EQ(std::string::npos, printed.find(report, at + 1)) << "once: " << printed;
    EXPECT_FALSE(Field().HasStrategy()) << "the new field took nothing over";
}

}  // namespace
}  // namespace brim
