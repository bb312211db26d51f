// The achievements earned on the field: what each counts, the progress it reports, whether it
// closes for the rest of the level, the five-second windows over the profile's play time, the
// popup at a passed step, and achievements the profile completed before.
#include "game/effects/BaseFieldEffect.h"
#include "game/effects/cap/BaseCapEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameField.h"
#include "game/profiles/ProfileAchievements.h"
#include "game/profiles/ProfileManager.h"
#include "tests/game/support/FieldFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace brim;

namespace {

// A field effect that runs a function in its first update, inside the field's frame as the
// destroy-match effect does, and ends.
class CFrameCall : public effects::CBaseFieldEffect
{
public:
    CFrameCall(oxel::core::CTimer* _parent, std::function<void()> _call) : CBaseFieldEffect(_parent), m_Call(std::move(_call)) {}
    void Update() override
    {
        if (m_Call)
            std::exchange(m_Call, nullptr)();
        SetFinished(true);
    }

private:
    std::function<void()> m_Call;
};

// What a chained cap carries; breaking the chain ends it.
class CChainMark : public effects::cap::CBaseCapEffect
{
public:
    CChainMark() : CBaseCapEffect("chain_effect", 15, nullptr) {}
    void Update() override {}
    void Draw(oxel::graphics::CRenderer*) override {}
};

class FieldAchievementsTest : public test::CFieldFixture
{
protected:
    FieldAchievementsTest()
    {
        SetStartField(QuietRows());
        MakeField();
        Calls();
    }

    // The first _count cells in column order, their caps changed by _change, destroyed as one
    // match inside a frame of the field.
    void DestroyInFrame(int _count, const std::function<void(CFieldCap&)>& _change = nullptr, bool _by_player = false)
    {
        CGameField::CellsT cells;
        for (int i = 0; i < _count; ++i)
        {
            CFieldCell* cell = Field().GetCell(i / CGameField::FieldSize, i % CGameField::FieldSize);
            CFieldCap* cap = cell->GetCap();
            if (_change && cap)
                _change(*cap);
            if (cap && cap->IsChain())
                cap->AddEffect(new CChainMark());
            cell->AddLock();
            cells.push_back(cell);
        }
        Field().GetGameInfo().DustCount = 0.0f;     // no frenzy from these matches
        Field().AddEffect(new CFrameCall(Field().GetTimer(), [this, cells, _by_player] {
            Field().OnMatchDestroyed(cells, true, _by_player);
        }));
        Frame(16.0f);
    }

    // The popups shown since the last call, one "id progress completed" a line.
    std::string Popups()
    {
        std::string popups;
        std::string calls = Calls() + "\n";
        for (size_t at = 0, end; (end = calls.find('\n', at)) != std::string::npos; at = end + 1)
        {
            const std::string line = calls.substr(at, end - at);
            const std::string head = "achievements._ShowPopup(";
            if (line.compare(0, head.size(), head) == 0)
                popups += line.substr(head.size(), line.size() - head.size() - 1) + "\n";
        }
        return popups;
    }

    int Progress(const char* _id) { return Field().GetAchievements()->GetProgress(_id); }

    // A field of the quiet rows for a new current profile, which has earned nothing yet.
    void FreshField()
    {
        static int profiles = 0;
        CProfileManager::Instance().CreateProfile(L"Achiever" + std::to_wstring(++profiles), true);
        SetStartField(QuietRows());
        MakeField();
        Calls();
    }
};

TEST_F(FieldAchievementsTest, EachTriggerReportsItsProgressAndClosesOrStaysOpen)
{
    using Flags = CGameField::AchievementFlags;
    struct Case
    {
        const char* Id;
        Flags Flag;
        std::function<void()> Act;
        int Progress;                           // reported in all
        bool Closed;                            // for the rest of the level
    };
    const Case cases[] = {
        // At a turn's end with a combo above 10.
        {"supercombo", CGameField::AchievementFlagSuperCombo,
         [this] {
             Field().SetShowComboText(false);
             Field().SetCombo(10);
             Frame(16.0f);
             Field().SetCombo(11);
             Frame(16.0f);
         },
         1, false},
        // A player's match of exactly seven; a cascade's does not count.
        {"seven_caps", CGameField::AchievementFlagSevenCaps,
         [this] {
             DestroyInFrame(7, nullptr, false);
             DestroyInFrame(6, nullptr, true);
             DestroyInFrame(7, nullptr, true);
         },
         1, true},
        // Every frenzy start.
        {"super_regime_60_activations", CGameField::AchievementFlagSuperModeTotal,
         [this] {
             for (int i = 0; i < 3; ++i)
             {
                 Field().RunScoreFrenzy();
                 Field().StopScoreFrenzy();
             }
         },
         3, false},
        // A frenzy's end after more than five in the level.
        {"super_regime_5_activations", CGameField::AchievementFlagSuperModePerLevel,
         [this] {
             for (int i = 0; i < 7; ++i)
             {
                 Field().RunScoreFrenzy();
                 Field().StopScoreFrenzy();
             }
         },
         1, true},
        // Caps, gems, bonuses and chains of one turn.
        {"reactor", CGameField::AchievementFlagCapsInCombo,
         [this] {
             DestroyInFrame(39);
             DestroyInFrame(1);
         },
         1, true},
        {"combo_10_gems", CGameField::AchievementFlagGemsInCombo,
         [this] { DestroyInFrame(10, [](CFieldCap& _cap) { _cap.SetGem(true); }); }, 1,
         true},
        {"combo_bonuses", CGameField::AchievementFlagBonusesInCombo,
         [this] {
             DestroyInFrame(7, [](CFieldCap& _cap) {
                 _cap.SetBonus(bonus::TypeScoreMul);
                 _cap.SetBonusForce(1);
             });
         },
         1, true},
        // A match of chains alone leaves no hole: the turn ends in the frame they break.
        {"combo_ice", CGameField::AchievementFlagChainInCombo,
         [this] { DestroyInFrame(5, [](CFieldCap& _cap) { _cap.SetChain(true); }); }, 1,
         true},
        // More than 25 caps or 10 gems within five seconds of play.
        {"fast_destroy", CGameField::AchievementFlagFastDestroy,
         [this] { DestroyInFrame(26); }, 1, true},
        {"fast_gems_collect", CGameField::AchievementFlagFastGemsCollect,
         [this] { DestroyInFrame(11, [](CFieldCap& _cap) { _cap.SetGem(true); }); }, 1,
         true},
        // Per frame: the caps, the gems and the score's growth.
        {"cups_destroyer", CGameField::AchievementFlagCupsDestroyer,
         [this] {
             DestroyInFrame(4);
             DestroyInFrame(3);
         },
         7, false},
        {"gems_2500", CGameField::AchievementFlagGemsDestroyer,
         [this] {
             DestroyInFrame(4, [](CFieldCap& _cap) { _cap.SetGem(true); });
             DestroyInFrame(3, [](CFieldCap& _cap) { _cap.SetGem(true); });
             DestroyInFrame(5);
         },
         7, false},
        {"one_million_scores", CGameField::AchievementFlagOneMillionScore,
         [this] {
             Field().AddEffect(new CFrameCall(Field().GetTimer(), [this] { Field().AddScoreToProfile(1234); }));
             Frame(16.0f);
             Field().AddScoreToProfile(99);  // outside a frame: counted with the next one
             Frame(16.0f);
         },
         1234, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Id);
        FreshField();
        ASSERT_TRUE(Field().IsAchievementOpen(c.Flag));
        const int before = Progress(c.Id);
        c.Act();
        EXPECT_EQ(c.Progress, Progress(c.Id) - before);
        EXPECT_EQ(c.Closed, !Field().IsAchievementOpen(c.Flag));
    }
}

// "fast_destroy": 20 caps at 1000 ms of play and 6 more at 5500 ms make 26 within five seconds;
// the window follows the profile's play time, not the level's.
TEST_F(FieldAchievementsTest, TheFiveSecondWindowsSumThePlayTimesLastFiveSeconds)
{
    struct Case
    {
        const char* Name;
        float FirstAt, SecondAt;                // the profile's total play time, ms
        bool Reported;
    };
    const Case cases[] = {
        {"4.5 s apart", 1000.0f, 5500.0f, true},
        {"exactly 5 s apart", 1000.0f, 6000.0f, false},
        {"6 s apart", 1000.0f, 7000.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FreshField();
        const int before = Progress("fast_destroy");
        Field().SetGameTime(0.0f);
        ProfileData.SetTotalTime(c.FirstAt);
        DestroyInFrame(20);
        EXPECT_EQ(before, Progress("fast_destroy"));
        ProfileData.SetTotalTime(c.SecondAt);
        DestroyInFrame(6);
        EXPECT_EQ(before + (c.Reported ? 1 : 0), Progress("fast_destroy"));
        EXPECT_EQ(c.Reported, !Field().IsAchievementOpen(CGameField::AchievementFlagFastDestroy));
        const std::string popups = Popups();
        EXPECT_EQ(c.Reported, popups.find("fast_destroy, 1, true") != std::string::npos) << popups;
    }
}

// A completed achievement is never open in a later level and gets no progress; the popup comes
// at completion or when a step is passed (target 100, step 10).
TEST_F(FieldAchievementsTest, CompletedOnesStayClosedAndPopupsComeAtPassedSteps)
{
    CProfileAchievements* progress = Field().GetAchievements();
    ASSERT_NE(nullptr, progress);
    progress->AddProgress("reactor", 1);
    MakeField();
    EXPECT_FALSE(Field().IsAchievementOpen(CGameField::AchievementFlagCapsInCombo));
    DestroyInFrame(40);
    EXPECT_EQ(1, Progress("reactor"));
    EXPECT_EQ(std::string::npos, Popups().find("reactor"));

    // "super_regime_60_activations" of the fixture: target 60, step 10.
    struct Case
    {
        int From, To;
        std::string Popup;
    };
    const Case cases[] = {
        {0, 9, ""},
        {9, 11, "super_regime_60_activations, 11, false\n"},
        {11, 15, ""},
        {15, 20, "super_regime_60_activations, 20, false\n"},
        {20, 60, "super_regime_60_activations, 60, true\n"},
    };
    Calls();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.To);
        ASSERT_EQ(c.From, Progress("super_regime_60_activations"));
        Field().AddAchievementProgress(progress, "super_regime_60_activations", c.To - c.From);
        EXPECT_EQ(c.Popup, Popups());
    }
}

}  // namespace
