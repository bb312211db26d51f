// The field's whole script interface on "game.field": every operation in the scripts' order, the
// objects it hands out, the strategies scripts install, and the hints they show.
#include "game/RegisterGame.h"

#include "framework/gui/Widget.h"
#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"
#include "game/effects/Explosion.h"
#include "game/effects/MixCaps.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/effects/visual/HintForMove.h"
#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/strategy/BaseFieldStrategy.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <iterator>
#include <string>
#include <vector>

using namespace brim;

namespace {

// Counts the test strategies alive, so that the field's deletes show.
int g_StrategiesAlive = 0;

// Constructor and destructor move the global count in step, so the count shows when a strategy is
// really destroyed, even when the last holder knows it only by its base type.
class CCountedStrategy : public strategy::CBaseFieldStrategy
{
public:
    CCountedStrategy() { ++g_StrategiesAlive; }
    ~CCountedStrategy() override { --g_StrategiesAlive; }
};

// Each test runs script text against game.field and then checks the C++ field, or changes the
// field and reads it back through a script. Calls() hands over the recorded script calls and
// empties the record, so a later search sees only what came after the previous one.
class FieldScriptTest : public test::CFieldFixture
{
protected:
    // The count is global and outlives a test, so it starts from zero here. Settings and clips are
    // loaded before MakeField, and game.field is set last because it needs the finished field. The
    // result is checked with EXPECT_TRUE since gtest's fatal assertions cannot be used in a
    // constructor.
    FieldScriptTest()
    {
        g_StrategiesAlive = 0;
        effects::CMixCaps::LoadSettings();
        // The hints' clip: without one a hint is reported and ends at once.
        WriteFile("clips/hint_on_field.xml", R"(<Clip id="hint_on_field" x="-10" y="-10" w="20" h="20"/>)");
        oxel::misc::anim::g_ClipLibrary.Load();
        effects::visual::CHintForMove::LoadSettings();
        SetStartField(QuietRows());
        MakeField();
        Calls();
        EXPECT_TRUE(SetLuaGameField(*Lua, &Field()));
    }

    // A derived destructor runs before its base's, so the script's reference is cleared while the
    // fixture's field and Lua state still exist.
    ~FieldScriptTest() override
    {
        SetLuaGameField(*Lua, nullptr);
        effects::visual::CHintForMove::ReleaseSettings();
    }

    // The text of a Lua expression, "<error>" when it does not run.
    std::string Evaluate(const std::string& _expression)
    {
        // Wrapping in tostring gives every result one comparable form: nil becomes "nil" and true
        // becomes "true". The text goes through the script global "result", which each call
        // overwrites.
        if (!Lua->Run("result = tostring(" + _expression + ")"))
            return "<error>";
        lua_State* state = Lua->GetLuaState();
        lua_getglobal(state, "result");
        // The characters belong to Lua and are only sure to last while the value is on the stack,
        // so they are copied before the pop, which also leaves the stack balanced.
        const std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    // Makes the object the script global _name.
    template <typename T>
    void Give(const std::string& _name, T* _object)
    {
        // The script function only assigns its argument to a global: for "widget" the text is
        // "function __Give(value) widget = value end". T is deduced from the pointer, so callers
        // cast to the base type the script should receive. A failed assertion leaves Give, not the
        // calling test.
        ASSERT_TRUE(Lua->Run("function __Give(value) " + _name + " = value end"));
        Lua->CallLuaFunction("__Give", _object, 0);
    }

    template <typename T>
    int CountEffects()
    {
        // Both lists are walked, since an effect may be in either. The dynamic_cast also counts
        // classes derived from T.
        int count = 0;
        for (const auto* effect : Field().GetEffectLists().GetEffects())
            count += dynamic_cast<const T*>(effect) ? 1 : 0;
        for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
            count += dynamic_cast<const T*>(effect) ? 1 : 0;
        return count;
    }
};

TEST_F(FieldScriptTest, EveryOperationOfTheFieldRunsFromScripts)
{
    struct Step
    {
        const char* Lua;                // an expression, or a statement when no result is expected
        const char* Result;
    };
    // An empty Result marks a statement. Such a call returns nothing, and tostring raises an error
    // when it gets no value, so it is run directly instead of through Evaluate. The plain name Lua
    // here is the fixture's state, reached through this, while _step.Lua is the script text.
    auto run = [this](const Step& _step) {
        if (*_step.Result)
            EXPECT_EQ(_step.Result, Evaluate(_step.Lua)) << _step.Lua;
        else
            EXPECT_TRUE(Lua->Run(_step.Lua)) << _step.Lua;
    };
    // In the order the scripts' documentation lists them; each call with the effect it shows.
    const Step steps[] = {
        {"game.field.DropField()", "true"},
        {"game.field.ShowHintForMove(500)", "false"},           // the drop holds every cell
    };
    for (const Step& step : steps)
        run(step);
    // The drop ends; the field is idle again.
    Advance(3000.0f);
    // This is fatal because the next list expects a hint to be shown, which the field refused
    // while the drop was running. The Calls() after it discards what the drop recorded.
    ASSERT_FALSE(Field().IsEffectsOnField());
    Calls();

    // Columns run from 0 to 7, so GetCell(8, 0) gives nil. BlowUpCell is tried in both its forms,
    // with a cell object and with a column and row.
    const Step idle_steps[] = {
        {"game.field.ShowHintForMove(500)", "true"},
        {"game.field.GetCell(8, 0)", "nil"},
        {"game.field.GetCell(2, 3).GetCellPos().X", "2"},
        {"game.field.BlowUpCell(game.field.GetCell(1, 1), 2, 3)", ""},
        {"game.field.BlowUpCell(5, 5, 3, 1.5)", ""},
    };
    // The order matters: many entries set a value that the next one reads back, and later ones
    // build on earlier state, as when the cap at (7, 7) is asked about after a gem was put there.
    const Step later_steps[] = {
        {"game.field.GetCurrentActiveTotem()", "-1"},
        {"game.field.SetCurrentActiveTotem(4)", ""},
        {"game.field.GetCurrentActiveTotem()", "4"},
        {"game.field.SetCurrentTotemStage(2)", ""},
        {"game.field.GetCurrentTotemStage()", "2"},
        {"game.field.GetGameTime() >= 0", "true"},
        {"game.field.SetGameTime(1234)", ""},
        {"game.field.GetGameTime()", "1234"},
        {"game.field.GetDestroyedGems()", "0"},
        {"type(game.field.GetPrizeIndex())", "number"},
        {"type(game.field.GetMoneyPrize())", "number"},
        {"game.field.GetGameplaySettings().GetGemTarget()", "0"},
        {"game.field.GetPlayerProfile() ~= nil", "true"},
        {"game.field.SetHintResumeTime(700)", ""},
        {"game.field.GetHintResumeTime()", "700"},
        {"game.field.SetHintBonusTime(900)", ""},
        {"game.field.GetHintBonusTime()", "900"},
        {"game.field.AddScoreToProfile(100)", ""},
        {"game.field.IsChainShield()", "false"},
        {"game.field.SetChainShield(true)", ""},
        {"game.field.IsChainShield()", "true"},
        {"game.field.SetSteelShield(true)", ""},
        {"game.field.IsSteelShield()", "true"},
        {"game.field.GetRandomColor() >= 0 and game.field.GetRandomColor() <= 6", "true"},
        {"game.field.AddGemToCell(game.field.GetCell(7, 7), true)", ""},
        {"game.field.GetCell(7, 7).GetCap().IsGem()", "true"},
        {"game.field.AddBonusToCell(game.field.GetCell(7, 6), 3, true, 2)", ""},
        {"game.field.ChangeCapType(game.field.GetCell(7, 5), 6)", ""},
        {"game.field.GetCell(7, 5).GetCap().GetType()", "6"},
        {"game.field.SetShakedWidget(widget)", ""},
        {"game.field.SetLoseTime(2)", ""},
        {"game.field.InitMatchesCheck()", ""},
        {"game.field.InitNoEffectsEvent()", ""},
        {"game.field.ShouldDropNewCaps(false)", ""},
        {"game.field.GetGameInfo().GetPlayersDropsCount()", "2"},
        {"game.field.ShowHintByIndexes(oxel.misc.IntVector(0, 7), oxel.misc.IntVector(0, 6), 400)", "true"},
        {"game.field.ShowHintByIndexes(oxel.misc.IntVector(8, 0), oxel.misc.IntVector(7, 0), 400)", "false"},
        {"#tostring(game.field.GetHash())", "32"},
        {"game.field.GetFieldSize().X .. ' ' .. game.field.GetFieldSize().Y", "664 664"},
        {"game.field.PlayClipOnField('combo_x5')", ""},
        {"game.field.GetGemsCountToWin()", "0"},
        {"game.field.GetOffsetOnGameWindow().X", "180"},
        {"game.field.SetHintCapType(3)", ""},
        {"game.field.AddCompositeEffect(oxel.misc.FloatVector(200, 100), 'Boom')", ""},
        {"game.field.ClearAchFlag(brim.CGameField.AchievementFlagSuperCombo)", ""},
        {"game.field.SetShowComboText(false)", ""},
        {"game.field.HasStrategy()", "false"},
        {"game.field.DropStrategy()", ""},
        {"game.field.ForceFinishOfStartLevel()", ""},
        {"game.field.AddTextClip('combo_x7', 'Seven!', oxel.misc.FloatVector(30, 40), 1.5, nil)", ""},
        {"game.field.IsEffectsOnField()", "true"},
        {"game.field.RunScoreFrenzy()", ""},
        {"game.field.StopGameTime()", ""},
        {"game.field.ClearAllAchievements()", ""},
        {"game.field.DropCollectedGems()", ""},
        {"game.field.GetMaxNewGemsCount()", "-1"},
        {"game.field.FinishGame()", ""},
    };
    // The test keeps its own reference, so the widget's offset can still be read at the end
    // whatever the script and the field do with theirs.
    auto widget = boost::intrusive_ptr<oxel::gui::CWidget>(new oxel::gui::CWidget(L"shaken", 0, 0));
    // A rest offset other than zero lets the final check tell a return to rest from a reset to the
    // origin.
    widget->SetOffset(10.0f, 20.0f);
    Field().SetOffsetOnGameWindow(oxel::misc::Vector<float>(180.0f, 52.0f));
    Give("widget", static_cast<oxel::gui::CBaseWidget*>(widget.get()));
    const int score = ProfileData.GetScore();
    for (const Step& step : idle_steps)
        run(step);
    // Checked before the later steps add effects of their own. The plus around (1, 1) reaches
    // column and row 2 and the square around (5, 5) starts at 4, so no cell is shared and the
    // locked cells add up to 14. The shake forces add up too: 3 + 1.5 = 4.5.
    EXPECT_EQ(2, CountEffects<effects::CExplosion>());
    EXPECT_EQ(5 + 9, CountLockedCells()) << "a plus of 5 and a square of 9";
    EXPECT_EQ(4.5f, Field().GetFieldShake().GetForce()) << "both shake forces";
    for (const Step& step : later_steps)
        run(step);

    EXPECT_EQ(score + 100, ProfileData.GetScore());
    EXPECT_EQ(bonus::TypeScoreMul, Field().GetCell(7, 6)->GetCap()->GetBonus());
    EXPECT_TRUE(Field().IsMatchCheckRequested());
    EXPECT_FALSE(Field().IsDropNewCaps());
    // One hint comes from ShowHintForMove on the idle field and one from ShowHintByIndexes. The
    // attempts during the drop and with column 8 returned false and add none.
    EXPECT_EQ(2, CountEffects<effects::visual::CHintForMove>());
    EXPECT_EQ(3, Field().GetHintCapType());
    EXPECT_TRUE(Field().IsFrenzy());
    EXPECT_TRUE(Field().IsTimeStopped());
    EXPECT_TRUE(Field().IsFinishing());
    EXPECT_EQ(0, Field().GetOpenAchievements());
    EXPECT_EQ(1, Field().GetGemsOnField());
    bool boom = false;
    // The script gives a point in the game window and the effect is stored relative to the field:
    // with the offset (180, 52), the point (200, 100) becomes (20, 48).
    for (const auto* effect : Field().GetEffectLists().GetVisualEffects())
        if (const auto* composite = dynamic_cast<const effects::visual::CCompositeParticleEffect*>(effect))
            boom = boom || (composite->GetName() == "Boom" && composite->GetX() == 20.0f && composite->GetY() == 48.0f);
    EXPECT_TRUE(boom) << "at the point of the game window";
    EXPECT_GE(CountEffects<effects::visual::CTextClip>(), 2);

    // The shaken widget follows the shake and is back at rest when it has ended.
    Advance(100.0f);
    // By now the shake must be over. The offsets are compared exactly, so the rest position has to
    // be restored in full, not just approached.
    Advance(2000.0f);
    EXPECT_EQ(10.0f, widget->GetOffset().X);
    EXPECT_EQ(20.0f, widget->GetOffset().Y);
}

// One Add and one Dec bring the count back to 0 and the field is idle. A further Dec makes it -1,
// and the field counts as busy again, so scripts have to pair the two calls.
TEST_F(FieldScriptTest, TheScriptCountOfEffectsKeepsTheFieldBusyEvenBelowNothing)
{
    ASSERT_FALSE(Field().IsEffectsOnField());
    ASSERT_TRUE(Lua->Run("game.field.AddLuaEffectsCount() game.field.DecLuaEffectsCount()"));
    EXPECT_EQ("false", Evaluate("game.field.IsEffectsOnField()"));
    ASSERT_TRUE(Lua->Run("game.field.DecLuaEffectsCount()"));
    EXPECT_EQ(-1, Field().GetLuaEffectsCount());
    EXPECT_EQ("true", Evaluate("game.field.IsEffectsOnField()"));
}

TEST_F(FieldScriptTest, GemCountsAndCollectedGemsStartAgain)
{
    SetStartField(QuietRows(), "gems=\"10\"");
    // This replaces the field made in the constructor, so game.field has to be set again before
    // any script uses it.
    MakeField();
    ASSERT_TRUE(SetLuaGameField(*Lua, &Field()));
    ASSERT_EQ(10, Field().GetGameplaySettings()->GemTarget);
    Field().GetGameInfo().DestroyedGems = 4;
    for (int x : {0, 3, 6})
        Field().AddGemToCell(Field().GetCell(x, 2), true);
    ASSERT_EQ(3, Field().GetGemsOnField());
    // With a target of 10, 4 destroyed and 3 on the field, there is room for 10 - 4 - 3 = 3 new
    // gems. The count still to win ignores the gems on the field: 10 - 4 = 6.
    EXPECT_EQ("3", Evaluate("game.field.GetMaxNewGemsCount()"));
    EXPECT_EQ("6", Evaluate("game.field.GetGemsCountToWin()"));

    Field().GetGameInfo().DestroyedGems = 10;
    // The event is raised by a frame's update, not by the change of the count, so a frame has to
    // pass before the calls are searched.
    Advance(16.0f);
    EXPECT_NE(std::string::npos, Calls().find("game.OnAllGemsCollected()"));
    EXPECT_EQ("0", Evaluate("game.field.GetGemsCountToWin()"));
    // Going past the target is not clamped: 10 - 12 = -2. The next frame is above the target as
    // well, yet must not raise the event again.
    Field().GetGameInfo().DestroyedGems = 12;
    EXPECT_EQ("-2", Evaluate("game.field.GetGemsCountToWin()"));
    Advance(16.0f);
    EXPECT_EQ(std::string::npos, Calls().find("game.OnAllGemsCollected()")) << "once";

    // Besides setting the count to zero, this lets the event be raised once more, as the return to
    // 10 below shows.
    ASSERT_TRUE(Lua->Run("game.field.DropCollectedGems()"));
    EXPECT_EQ("0", Evaluate("game.field.GetDestroyedGems()"));
    Advance(16.0f);
    EXPECT_EQ(std::string::npos, Calls().find("game.OnAllGemsCollected()"));
    Field().GetGameInfo().DestroyedGems = 10;
    Advance(16.0f);
    EXPECT_NE(std::string::npos, Calls().find("game.OnAllGemsCollected()")) << "again, once the target is reached anew";
}

TEST_F(FieldScriptTest, TheFieldHoldsTheStrategiesScriptsInstallAndTheirRecordsHoldThemToo)
{
    // The test never deletes these two: once given to the script they belong to their script
    // records, and the field shares the hold on the one it is using.
    auto* first = new CCountedStrategy();
    auto* second = new CCountedStrategy();
    Give("first", static_cast<strategy::CBaseFieldStrategy*>(first));
    Give("second", static_cast<strategy::CBaseFieldStrategy*>(second));
    ASSERT_TRUE(Lua->Run("game.field.SetStrategy(first) game.field.SetStrategy(first)"));
    EXPECT_EQ(2, g_StrategiesAlive) << "the same strategy again stays";
    EXPECT_EQ("true", Evaluate("game.field.HasStrategy()"));
    ASSERT_TRUE(Lua->Run("game.field.SetStrategy(second)"));
    EXPECT_EQ(second, Field().GetStrategy());
    EXPECT_EQ(2, g_StrategiesAlive) << "the first is its record's again";
    // Only the record still holds the first strategy, so collecting it destroys the object. Had
    // the repeated SetStrategy above taken a second hold, the count would stay at 2. The
    // collection runs twice because Lua frees an object with a finaliser only in a cycle after the
    // one that finalises it.
    ASSERT_TRUE(Lua->Run("first = nil collectgarbage() collectgarbage()"));
    EXPECT_EQ(1, g_StrategiesAlive) << "and goes with it";

    // A steered game is not saved: the profile data hears nothing.
    const size_t snapshots = ProfileData.SnapshotKinds.size();
    EXPECT_FALSE(Field().CreateSnapshot(CGameField::SnapshotOnTurnEnd));
    EXPECT_EQ(snapshots, ProfileData.SnapshotKinds.size());

    ASSERT_TRUE(Lua->Run("second = nil collectgarbage() collectgarbage()"));
    EXPECT_EQ(1, g_StrategiesAlive) << "the field holds the one it took";
    ASSERT_TRUE(Lua->Run("game.field.DropStrategy()"));
    EXPECT_EQ(0, g_StrategiesAlive) << "its last holder let go";
    EXPECT_EQ("false", Evaluate("game.field.HasStrategy()"));
    // The same call that was refused under a strategy now succeeds and adds exactly one kind to
    // the profile data.
    EXPECT_TRUE(Field().CreateSnapshot(CGameField::SnapshotOnTurnEnd));
    EXPECT_EQ(snapshots + 1, ProfileData.SnapshotKinds.size());

    // The field lets go of the one it still holds when it goes.
    Field().SetStrategy(new CCountedStrategy());
    // This strategy came straight from C++ and has no script record, so the field is its only
    // holder.
    EXPECT_EQ(1, g_StrategiesAlive);
    // The script's reference is cleared first, because MakeField replaces the field it points to.
    // The old field's end then brings the count to 0.
    SetLuaGameField(*Lua, nullptr);
    MakeField();
    EXPECT_EQ(0, g_StrategiesAlive);
}

TEST_F(FieldScriptTest, ObjectsHandedOutAreTheFieldsOwnAndReadAsDeclared)
{
    // The script keeps what the getters return in globals, and the setters' values are then read
    // from the C++ side, which shows that the script works on the field's own info and not on a
    // copy.
    ASSERT_TRUE(Lua->Run(R"lua(
        info = game.field.GetGameInfo()
        info.SetTotemsUsedCount(3)
        info.SetAchievementRecivedCount(2)
        info.SetPlayersDropsCount(5)
        settings = game.field.GetGameplaySettings()
    )lua"));
    EXPECT_EQ(3, Field().GetGameInfo().TotemsUsedCount);
    EXPECT_EQ(2, Field().GetGameInfo().AchievementsReceivedCount);
    // The first three numbers are the ones set above. The other four counters were never touched
    // and read 0.
    EXPECT_EQ("3 2 5 0 0 0 0", Evaluate("info.GetTotemsUsedCount() .. ' ' .. info.GetAchievementRecivedCount() .. ' ' "
                                        ".. info.GetPlayersDropsCount() .. ' ' .. info.GetBestCombo() .. ' ' .. "
                                        "info.GetDestroyedCapsCount() .. ' ' .. info.GetBonusUsed() .. ' ' .. "
                                        "info.GetMovesCount()"));
    EXPECT_EQ("0 1", Evaluate("brim.GameplaySettings.BonusesListWeak .. ' ' .. brim.GameplaySettings.BonusesListStrong"));
    EXPECT_EQ("4096", Evaluate("brim.CGameField.AchievementFlagFastGemsCollect"));
    EXPECT_NE("nil", Evaluate("brim.CGameFieldWidget"));
    EXPECT_NE("nil", Evaluate("brim.strategy.CBaseFieldStrategy"));
    EXPECT_NE("nil", Evaluate("brim.CBaseProfileData"));
    EXPECT_NE("nil", Evaluate("brim.CMatchLevelInfo"));

    // The bonus force: checked, stored at the bonus's item.
    GameplaySettings& settings = *Field().GetGameplaySettings();
    ASSERT_TRUE(Lua->Run("game.field.GetGameplaySettings()"));
    Give("own", &settings);
    ASSERT_TRUE(Lua->Run("own.SetBonusForce(2, 3)"));
    EXPECT_EQ("3", Evaluate("own.GetItemLevel('dynamite_bonus')"));
    // Forces from 0 to 4 are accepted without a report. Of the two calls below only the 7 breaks
    // that range, hence one expected report. The call with type 0 has a valid force and is turned
    // down for its type, with a message on stderr.
    const oxel::test::CExpectAssertReports out_of_range{"_force >= 0 && _force <= 4", 1};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Lua->Run("own.SetBonusForce(2, 7) own.SetBonusForce(0, 2)"));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("SetBonusForce: error - 0 names no bonus type")) << reported;
    EXPECT_EQ("7", Evaluate("own.GetItemLevel('dynamite_bonus')")) << "a force out of range is still stored";
}

// A bonus type one past the last, or any other number, is a script's mistake: refused with a
// report, and no item level is read or written.
TEST_F(FieldScriptTest, ABonusForceForATypeThatNamesNoBonusIsRefused)
{
    GameplaySettings& settings = *Field().GetGameplaySettings();
    Give("own", &settings);
    // A copy of all the levels, so that a write to any of them shows, not just one to the item a
    // wrong type might be taken for.
    const std::vector<int32_t> before(std::begin(settings.ItemLevels), std::end(settings.ItemLevels));
    // The values cover the first number past the types, a negative one and both ends of the 32-bit
    // range. The force passed with them is 1, which is within range, so only the type can be the
    // reason for the refusal.
    for (const char* type : {"brim.bonus.BonusTypesCount", "16", "-1", "2^31 - 1", "-2^31"})
    {
        SCOPED_TRACE(type);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Lua->Run(std::string("own.SetBonusForce(") + type + ", 1)"));
        // gtest allows one stderr capture at a time, so each pass has to end its own before the
        // next begins.
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, reported.find("names no bonus type; no item level is changed")) << reported;
        EXPECT_EQ(before, std::vector<int32_t>(std::begin(settings.ItemLevels), std::end(settings.ItemLevels)));
    }
}

// A widget the script made and handed over goes with its last holder, not with its record.
TEST_F(FieldScriptTest, AShakenWidgetTheScriptMadeLivesWhileTheFieldHoldsIt)
{
    // The widget is never stored in a script variable, so after the two collections only the
    // field's hold can keep it alive when the blast starts the shake.
    ASSERT_TRUE(Lua->Run("game.field.SetShakedWidget(oxel.gui.CWidget('made', 0, 0)) collectgarbage() "
                         "collectgarbage() game.field.BlowUpCell(3, 3, 0, 4)"));
    // This frame moves the shake on, and with it the widget, which must therefore still exist.
    Frame(16.0f);
    EXPECT_TRUE(Field().GetFieldShake().IsRunning());
    // Nil is refused, so the field keeps the widget through further collections and frames; it
    // lets go of it when it goes.
    ASSERT_TRUE(Lua->Run("collectgarbage() collectgarbage()"));
    Frame(16.0f);
    EXPECT_TRUE(Field().GetFieldShake().IsRunning());
}

TEST_F(FieldScriptTest, TheShakenWidgetMovesByTheShakeTheFieldByHalfAndBothRestWhenItEnds)
{
    auto widget = boost::intrusive_ptr<oxel::gui::CWidget>(new oxel::gui::CWidget(L"shaken", 0, 0));
    widget->SetOffset(10.0f, 20.0f);
    Give("widget", static_cast<oxel::gui::CBaseWidget*>(widget.get()));
    ASSERT_TRUE(Lua->Run("game.field.SetShakedWidget(widget) game.field.BlowUpCell(3, 3, 0, 4)"));
    int frames = 0;
    // The bound of 200 frames, 3.2 seconds at 16 ms each, keeps a shake that never stops from
    // hanging the test.
    for (; Field().GetFieldShake().IsRunning() && frames < 200; ++frames)
    {
        Frame(16.0f);
        const oxel::misc::Vector<float> moved = widget->GetOffset() - oxel::misc::Vector<float>(10.0f, 20.0f);
        // If the widget is 4 to the right of its rest, the field is drawn 2 to the right. The
        // tolerance covers the rounding from taking the rest offset away again.
        EXPECT_NEAR(moved.X * 0.5f, Field().GetDrawOffset().X, 1e-4f);
        EXPECT_NEAR(moved.Y * 0.5f, Field().GetDrawOffset().Y, 1e-4f);
        // Asked again after the frame, because the shake may have ended in it, and then the widget
        // is already back at rest with no movement.
        if (Field().GetFieldShake().IsRunning())
        {
            EXPECT_NE(0.0f, moved.X * moved.X + moved.Y * moved.Y) << "frame " << frames;
        }
    }
    // A shake that never started would skip the loop and pass the rest checks below, so a minimum
    // length is required.
    EXPECT_GT(frames, 10);
    // Back at rest in the update in which the shake ended.
    EXPECT_EQ(10.0f, widget->GetOffset().X);
    EXPECT_EQ(20.0f, widget->GetOffset().Y);
    EXPECT_EQ(0.0f, Field().GetDrawOffset().X);
}

TEST_F(FieldScriptTest, ANullShakenWidgetIsReportedAndChangesNothing)
{
    // Expects the assertion's report for as long as it is in scope, so it is set up before the
    // script runs.
    oxel::test::CExpectAssertReports refused{"_widget"};
    testing::internal::CaptureStderr();
    // The script itself still runs to its end: the refusal is reported and does not become a Lua
    // error.
    ASSERT_TRUE(Lua->Run("game.field.SetShakedWidget(nil)"));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("_widget")) << reported;
}

}  // namespace
