// The game's script table as scripts use it: its constants and singletons, the flag sets and
// saved levels of profiles made by scripts, a small level catalogue read through the scripts'
// casts, who owns what the scripts hold, and calls given nil where they need an object.
#include "game/RegisterGame.h"

#include "binding/Tether.h"
#include "framework/gui/Widget.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Assert.h"
#include "game/GameOptions.h"
#include "game/gameplay/GameFieldWidget.h"
#include "game/levels/GameStruct.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "game/profiles/RecordTable.h"
#include "game/shell/App.h"
#include "game/shell/GameBackground.h"
#include "game/shell/SystemMenu.h"
#include "game/shell/TrackManager.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <lua.hpp>

#include <string>

namespace {

using namespace brim;

// Two difficulty levels: a match level with a hint file and a dependence, one without either,
// and a hidden-object level. Each has the generation parameters and default dust speed every
// difficulty level of the game has.
#define BRIM_CAPS_OPTIONS                                                                    \
    "<caps_options><param id='steel_probability' base='0.02' step='0.01' koef='1' start_level='1'/>" \
    "<param id='steel_max_count' base='0' step='0.5' koef='1' start_level='1'/>"            \
    "<param id='chain_probability' base='0.05' step='0.01' koef='1' start_level='1'/>"      \
    "<param id='chain_max_count' base='2' step='0.5' koef='1' start_level='1'/></caps_options>"
// The tests depend on the order and number of these levels. The first group holds three, with the
// hidden-object level at index 2, and the second holds one. The times, guids and ids in the
// expected texts below are taken from here, so change both together.
const char* const Catalogue =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DifLevels><Levels def_dust_out_speed='0.02'>" BRIM_CAPS_OPTIONS
    "<chapter>"
    "<level gems='5' gold_time='0:10' level_info_guid='abc'><building_dep item_id='mill' level='2'/></level>"
    "<level gems='7'/><hog_level level_id='attic' scene_id='attic_scene' score='100'/>"
    "</chapter></Levels><Levels def_dust_out_speed='0.02'>" BRIM_CAPS_OPTIONS
    "<chapter><level/></chapter></Levels></DifLevels>";
#undef BRIM_CAPS_OPTIONS

// Each test gets its own Lua state and catalogue, but the game's singletons are shared by the
// whole process. A test that changes one of them has to put it back.
class RegisterGameCases : public testing::Test
{
protected:
    RegisterGameCases()
    {
        // The chunks use both the oxel and the brim tables, so both registrations have to be done
        // before the first script runs.
        oxel::lua::RegisterFrameworkApi(m_Lua);
        RegisterLuaApi(m_Lua);
        // The files have to exist before Load, which is given a relative name. The guid 'abc' on
        // the first level matches the name of the second file, and that level's hint name is later
        // expected beside it as abc.hint.
        m_Folder.Write("levels.xml", Catalogue);
        m_Folder.Write("properties/common_settings/level_info/abc.xml", "<LevelInfo/>");
        m_Levels.Load(L"levels.xml");
        // The cast to a pointer to const picks T as const CLevelsSystem, so scripts receive the
        // catalogue read-only. The later tests of __const and of the refused level rely on this.
        SetGlobal("catalogue", static_cast<const CLevelsSystem*>(&m_Levels));
    }

    // The object as the scripts' global of that name, not owned by Lua.
    template <class T>
    void SetGlobal(const char* _name, T* _object)
    {
        lua_State* state = m_Lua.GetLuaState();
        // A failed ASSERT returns from this function only, before the global is set, and the
        // caller goes on. The macro needs a function returning void, which is one reason this is
        // not written straight into the constructor.
        ASSERT_EQ(1, tether::impl::PushUnbound<T*>(m_Lua, state, static_cast<T*>(_object)));
        // Setting the global also pops the pushed value, so the Lua stack is left as it was found.
        lua_setglobal(state, _name);
    }

    // The object a global holds, null for none.
    void* ObjectOf(const char* _name)
    {
        lua_State* state = m_Lua.GetLuaState();
        lua_getglobal(state, _name);
        // The record is read while the value is still on the stack. The pointer stays usable after
        // the pop because the global itself still refers to the object.
        const tether::impl::CustomLuaVariable* record = tether::impl::GetRecord(state, -1);
        void* object = record ? record->GetObject() : nullptr;
        lua_pop(state, 1);
        return object;
    }

    // A chunk hands back its answer through the global "result", and the tests compare it as text.
    // Values that may be nil or boolean go through tostring, since Lua raises an error when asked
    // to concatenate them.
    std::string Evaluate(const std::string& _chunk) { return oxel::test::EvaluateResult(m_Lua, _chunk); }

    // The order of these members matters, as they are built downwards and destroyed upwards.
    // m_Current is initialised from m_Folder's path, so it has to come after it.
    CApp m_App;
    oxel::test::CTempDir m_Folder;
    oxel::test::CCurrentDir m_Current{m_Folder.Path()};
    CLevelsSystem m_Levels;
    // Declared last so that the Lua state is closed first, while the levels that its "catalogue"
    // global points to still exist.
    oxel::test::CReportingLua m_Lua;
};

struct Case
{
    const char* Chunk;      // sets "result"
    const char* Expected;
};

TEST_F(RegisterGameCases, ConstantsAndTablesStandWhereScriptsLookForThem)
{
    // The cases with nil pin down where a name must not be found. GameModeFlagPuzzle, for one, is
    // absent from GameModeFlagsT, yet that table itself has to exist: indexing a nil value would
    // raise an error instead of giving "nil".
    const Case cases[] = {
        {"result = brim.ConstsFieldSizeX .. ' ' .. brim.ConstsFieldSizeY", "8 8"},
        {"result = brim.items.ItemsCount .. ' ' .. brim.bonus.BonusTypesCount", "16 7"},
        {"result = brim.CProfile.GameModeFlagEndless", "2"},
        {"result = tostring(brim.CProfile.GameModeFlagsT.GameModeFlagPuzzle)", "nil"},
        {"result = tostring(brim.CProfileDataClassic.ClassicTutorialFlagsT.TutorialFlagHOG) .. ' ' .. "
         "brim.CProfileDataClassic.TutorialFlagHOG",
         "nil 16"},
        {"result = brim.CMatchLevelInfo.PrizeTimeUnknown", "-1"},
        {"result = brim.CGameStruct.GameTypePuzzle .. ' ' .. tostring(brim.CGameStruct.GameTypeUnknown)", "2 nil"},
        {"result = type(zorn) .. ' ' .. tostring(brim.zorn)", "table nil"},
        {"result = tostring(brim.strategy.CreateCBenchmarkStrategy)", "nil"},
        {"result = type(brim.effects.visual.CTextClip) .. ' ' .. type(brim.game_helpers.GetItemIdByIndex)",
         "table function"},
        {"result = tostring(brim.game_helpers.GetItemIdByIndex(7))", "dynamite_bonus"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk)) << c.Chunk;
    // Reports gather over the whole loop, so this one check covers every case above.
    EXPECT_TRUE(m_Lua.Reports.empty()) << oxel::test::JoinLines(m_Lua.Reports);
}

TEST_F(RegisterGameCases, EverySingletonTableHandsOutTheOneObject)
{
    struct Singleton
    {
        const char* Table;
        const void* Object;
    };
    // The addresses come from the C++ side, so the test compares what a script receives with the
    // very object the game uses, not with an equal copy.
    const Singleton singletons[] = {
        {"g_SystemMenu", &CSystemMenu::Instance()},       {"g_GameStruct", &CGameStruct::Instance()},
        {"g_GameBackground", &CGameBackground::Instance()}, {"g_ProfileManager", &CProfileManager::Instance()},
        {"g_GameOptions", &CGameOptions::Instance()},     {"g_TrackManager", &CTrackManager::Instance()},
        {"g_Achievements", &CAchievements::Instance()},   {"g_RecordTable", &CRecordTable::Instance()},
    };
    for (const Singleton& s : singletons)
    {
        SCOPED_TRACE(s.Table);
        // Instance is called twice and both results are kept in globals, where ObjectOf can read
        // them. A failure here ends the whole test, as there would be nothing to compare.
        ASSERT_TRUE(m_Lua.Run(std::string("first = brim.") + s.Table + ".Instance() second = brim." + s.Table +
                              ".Instance()"));
        EXPECT_EQ(s.Object, ObjectOf("first"));
        EXPECT_EQ(s.Object, ObjectOf("second"));
        // match gives nil when the type text lacks " owned", and "or ''" turns that into the
        // expected empty string. An owned singleton would be destroyed by Lua's collector.
        EXPECT_EQ("", Evaluate("result = __get_typeex(first):match(' owned') or ''"));
    }
    // A change through one is seen through the next.
    const float volume = CGameOptions::Instance().GetMusicVolume();
    // 0.25 is exact in binary, so it survives the trip through a float and prints unchanged. A
    // value such as 0.1 could come back with extra digits.
    EXPECT_EQ("0.25", Evaluate("brim.g_GameOptions.Instance().SetMusicVolume(0.25) "
                               "result = brim.g_GameOptions.Instance().GetMusicVolume()"));
    // The options object outlives this test, so the old volume is put back. The check above is an
    // EXPECT, which lets the test reach this line even when it fails.
    CGameOptions::Instance().SetMusicVolume(volume);
    EXPECT_EQ("Lua Same", Evaluate("brim.g_ProfileManager.Instance().CreateProfile('Lua Same', false) "
                                   "result = tostring(brim.g_ProfileManager.Instance().GetProfile('Lua Same').GetName())"));
    // The profile manager is shared too, and the profile made by the script would otherwise remain
    // there for later tests.
    CProfileManager::Instance().DeleteProfile(L"Lua Same");
}

// The rules of a flag set, on a profile's own flags: the mask is raised only when none of its
// bits is set, cleared only when one is.
TEST_F(RegisterGameCases, FlagSetsChangeTheProfilesOwnFlags)
{
    // The profile is kept in a global so that the collector cannot free it between chunks while
    // the two flag handles are in use.
    ASSERT_TRUE(m_Lua.Run("profile = brim.CProfile() flags = profile.GetGameModeFlags() "
                          "tutorial = profile.GetClassicData().GetTutorialFlags()"));
    // Expected is the mask after the operation when the operation returns nothing, and otherwise
    // the returned answer.
    struct FlagCase
    {
        int Before;
        const char* Operation;
        const char* Expected;
    };
    // The masks overlap only in part, to tell "some bit" from "all bits". Raising 3 on 1 leaves 1,
    // since 1 & 3 is not zero, where a plain OR would give 3. Reading 6 on 2 is true through the
    // single shared bit, and on 1 it is false.
    const FlagCase cases[] = {
        {1, "RaiseFlag(3)", "1"},  {0, "RaiseFlag(3)", "3"},  {1, "ClearFlag(3)", "0"},
        {4, "ClearFlag(3)", "4"},  {2, "ReadFlag(6)", "true"}, {1, "ReadFlag(6)", "false"},
        {5, "SetFlags(0)", "0"},
    };
    for (const char* set : {"flags", "tutorial"})
        for (const FlagCase& c : cases)
        {
            // The "and ... or" picks the mask when r is nil, and tostring(r) otherwise. This works
            // for an empty mask because 0 counts as true in Lua. The test is on nil and not on
            // falsehood, so a false from ReadFlag is shown as "false" and not replaced by the
            // mask.
            const std::string chunk = std::string(set) + ".SetFlags(" + std::to_string(c.Before) + ") local r = " +
                                      set + "." + c.Operation + " result = r == nil and " + set +
                                      ".GetFlags() or tostring(r)";
            EXPECT_EQ(c.Expected, Evaluate(chunk)) << chunk;
        }
    // The sets are the profile's own: a change shows through the next handle.
    EXPECT_EQ("3 16", Evaluate("flags.SetFlags(3) profile.GetClassicData().GetTutorialFlags().SetFlags(16) "
                               "result = profile.GetGameModeFlags().GetFlags() .. ' ' .. tutorial.GetFlags()"));
}

TEST_F(RegisterGameCases, SavedLevelsSnapshotsAndStepsBackOfAScriptsProfile)
{
    ASSERT_TRUE(m_Lua.Run("profile = brim.CProfile()"));
    // The checks in this loop build on each other: set both values, drop them, then set only the
    // index. The data lives in the global profile, so what one chunk does is seen by the next.
    for (const char* data : {"GetClassicData", "GetEndlessData", "GetPuzzleData"})
    {
        SCOPED_TRACE(data);
        // A Lua local ends with its chunk, so each chunk has to fetch the data again.
        const std::string get = std::string("local d = profile.") + data + "() ";
        EXPECT_EQ("true", Evaluate(get + "d.SetSavedLevelDifficulty(1) d.SetSavedLevelIndex(2) "
                                         "result = tostring(d.HasSavedLevelInfo())"));
        EXPECT_EQ("false -1 -1", Evaluate(get + "d.DropSavedLevelInfo() result = tostring(d.HasSavedLevelInfo()) "
                                                ".. ' ' .. d.GetSavedLevelDifficulty() .. ' ' .. "
                                                "d.GetSavedLevelIndex()"));
        // After the drop the difficulty is still -1, so an index of 3 alone does not count as a
        // saved level.
        EXPECT_EQ("false", Evaluate(get + "d.SetSavedLevelIndex(3) result = tostring(d.HasSavedLevelInfo())"));
    }
    EXPECT_EQ("false", Evaluate("local d = profile.GetPuzzleData() d.DropSavedLevelInfo() "
                                "result = tostring(d.StepBack())"));
    // The delta is measured from the snapshot, not from zero: 50 at the snapshot gives 0, and 57
    // after adding 7 gives 7.
    EXPECT_EQ("0 7", Evaluate("local d = profile.GetClassicData() d.SetScore(50) d.CreateSnapshot() "
                              "local before = d.GetScoreDelta() d.AddScore(7) result = before .. ' ' .. "
                              "d.GetScoreDelta()"));
    // A level's record comes as a copy and goes back whole.
    EXPECT_EQ("-1 true 4", Evaluate("local d = profile.GetClassicData() local r = d.GetLevelProgress(0, 1) "
                                    "local progress = r.GetProgress() r.SetFinished(true) r.SetMovesCount(4) "
                                    "d.SetLevelProgress(0, 1, r) local back = d.GetLevelProgress(0, 1) "
                                    "result = progress .. ' ' .. tostring(back.IsFinished()) .. ' ' .. "
                                    "back.GetMovesCount()"));
    // Index 99 still yields something whose fields can be read. If nil came back, c.DifLevel would
    // be a script error instead of "0 0".
    EXPECT_EQ("0 0", Evaluate("local c = profile.GetClassicData().GetMatchLevelByIndex(99) "
                              "result = c.DifLevel .. ' ' .. c.LevelIndex"));
}

TEST_F(RegisterGameCases, ScriptsReadTheCatalogueThroughItsCasts)
{
    // Indices count match and hidden-object levels together: level 0 of the second group has
    // overall index 3, after the three of the first, and (0, 3) is one past the end. The gold time
    // '0:10' is read back as 10000. The brackets around the second level's hint name make an empty
    // string visible in the expected text.
    const Case cases[] = {
        {"result = catalogue.GetDifLevelsCount() .. ' ' .. catalogue.GetLevelsCount(0) .. ' ' .. "
         "catalogue.GetLevelIndex(1, 0)",
         "2 3 3"},
        {"result = tostring(catalogue.GetLevel(-1, -1)) .. ' ' .. tostring(catalogue.GetLevel(0, 3))", "nil nil"},
        {"local l = __cast(catalogue.GetLevel(0, 0), brim.CMatchLevelInfo) "
         "result = l.GetGemsTarget() .. ' ' .. tostring(l.GetHintFileName()) .. ' ' .. l.GetPrizeTimeInfo(0).Time",
         "5 properties\\common_settings\\level_info\\abc.hint 10000"},
        {"result = '[' .. tostring(__cast(catalogue.GetLevel(0, 1), brim.CMatchLevelInfo).GetHintFileName()) .. ']'",
         "[]"},
        {"local l = __cast(catalogue.GetLevel(0, 1), brim.CMatchLevelInfo) local it = l.GetDependences() "
         "result = tostring(it.IsEnd()) .. ' ' .. l.EnumDependences()",
         "true 0"},
        {"local it = __cast(catalogue.GetLevel(0, 0), brim.CMatchLevelInfo).GetDependences() "
         "local d = it.Get() local id, level = tostring(d.BuildingId), d.BuildingLevel it.Next() "
         "result = id .. ' ' .. level .. ' ' .. tostring(it.IsEnd())",
         "mill 2 true"},
        {"local h = __cast(catalogue.GetLevel(0, 2), brim.CHogLevelInfo) "
         "result = tostring(h.GetLevelId()) .. ' ' .. tostring(h.GetSceneId()) .. ' ' .. h.GetPrizePoints() .. ' ' .. "
         "h.GetChapterIndex() .. ' ' .. h.GetLevelIndexInChapter()",
         "attic attic_scene 100 0 2"},
        // A cast to the other kind finds no such object.
        {"result = tostring(__cast(catalogue.GetLevel(0, 2), brim.CMatchLevelInfo)) .. ' ' .. "
         "tostring(__cast(catalogue.GetLevel(0, 0), brim.CHogLevelInfo))",
         "nil nil"},
        // The catalogue's levels are read-only until a script says otherwise; settings made from
        // one belong to the script.
        {"local l = __cast(catalogue.GetLevel(0, 0), brim.CMatchLevelInfo) "
         "local before = __get_typeex(l) local s = brim.GameplaySettings(__const(l, false)) s.SetBonusForce(2, 3) "
         "result = before .. ' ' .. __get_typeex(s) .. ' ' .. s.GetItemLevel('dynamite_bonus')",
         "brim.CMatchLevelInfo const brim.GameplaySettings owned 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk)) << c.Chunk;
    // This check has to stay ahead of the refused call below, which adds a report on purpose.
    EXPECT_TRUE(m_Lua.Reports.empty()) << oxel::test::JoinLines(m_Lua.Reports);
    // Settings take a writable level: the catalogue's read-only record is refused and reported.
    EXPECT_EQ("nil", Evaluate("result = tostring((brim.GameplaySettings(__cast(catalogue.GetLevel(0, 1), "
                              "brim.CMatchLevelInfo))))"));
    // The extra parentheses in the chunk cut the call's results to exactly one value. Without
    // them, a constructor returning nothing would leave tostring with no argument, which is an
    // error in Lua.
    EXPECT_FALSE(m_Lua.Reports.empty());
}

TEST_F(RegisterGameCases, AGameTypeOutsideTheThreeIsReportedAndGivesNil)
{
    // GameTypePuzzle is 2, so the 7 passed below fails the upper bound of this condition.
    oxel::test::CExpectAssertReports reports{"_type >= GameTypeClassic && _type <= GameTypePuzzle", 1};
    EXPECT_EQ("nil", Evaluate("result = tostring(brim.g_GameStruct.Instance().GetLevelsSystem(7))"));
    EXPECT_EQ(1u, reports.Count());
    // A valid type hands out the system as const and without "owned", so scripts may read it but
    // neither change nor free it.
    EXPECT_EQ("brim.CLevelsSystem const",
              Evaluate("result = __get_typeex(brim.g_GameStruct.Instance().GetLevelsSystem(0))"));
}

// What a script makes with a constructor is Lua's; what the game hands out stays the game's.
TEST_F(RegisterGameCases, ScriptsOwnWhatTheyMakeAndNotWhatTheyAreHanded)
{
    // This pointer keeps the widget alive for the whole test. The script's global does not own it,
    // and the pointer object made by the script further down comes and goes.
    const boost::intrusive_ptr<CGameFieldWidget> widget(new CGameFieldWidget());
    // Pushed as the base class, so the scripts have to use __cast to reach the members of
    // CGameFieldWidget.
    SetGlobal("widget", static_cast<oxel::gui::CWidget*>(widget.get()));
    const Case cases[] = {
        {"result = __get_typeex(brim.CProfile())", "brim.CProfile owned"},
        {"result = __get_typeex(brim.CProfile().GetClassicData())", "brim.CProfileDataClassic"},
        {"result = __get_typeex(__cast(widget, brim.CGameFieldWidget))", "brim.CGameFieldWidget"},
        {"result = tostring(__cast(widget, brim.CGameFieldWidget).GetGameField())", "nil"},
        // A clip of an id with no clip file ends at its first update.
        {"local clip = brim.effects.visual.CTextClip('none', 'text', oxel.misc.FloatVector(1, 2), 1, nil) "
         "clip.Update() result = __get_typeex(clip) .. ' ' .. tostring(clip.IsDead())",
         "brim.effects.visual.CTextClip owned true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk)) << c.Chunk;
    // The pointer class takes a widget the script made over, and stands for it.
    EXPECT_EQ("brim.CGameFieldWidgetPtrT owned brim.CGameFieldWidget",
              Evaluate("local w = brim.CGameFieldWidgetPtrT(__cast(widget, brim.CGameFieldWidget)) "
                       "result = __get_typeex(w) .. ' ' .. __get_type(w.get())"));
    EXPECT_TRUE(m_Lua.Reports.empty()) << oxel::test::JoinLines(m_Lua.Reports);
    // Everything the helpers and chunks pushed has to be popped again, and a leftover value would
    // show here.
    EXPECT_EQ(0, lua_gettop(m_Lua.GetLuaState()));
}

// A call that needs an object and is given nil is reported and does nothing; the script goes on.
TEST_F(RegisterGameCases, NilWhereACallNeedsAnObjectIsReportedAndDoesNothing)
{
    // The money of 5 is a known value to compare with after the failed calls. The level is made
    // writable first because GameplaySettings refuses a const one.
    ASSERT_TRUE(m_Lua.Run("profile = brim.CProfile() profile.GetClassicData().SetMoney(5) "
                          "level = __const(__cast(catalogue.GetLevel(0, 0), brim.CMatchLevelInfo), false) "
                          "settings = brim.GameplaySettings(level)"));
    // Some of these calls set no result, so the loop checks only that the chunk did not end in an
    // error and that something was reported.
    const char* const chunks[] = {
        "result = brim.game_helpers.GetRandomCellForGem(nil)",
        "result = brim.game_helpers.GetRandomNullCell(nil)",
        "profile.GetClassicData().SetLevelProgress(0, 0, nil)",
        "settings.GetInfoFromProfile(nil)",
        "settings.FormSettingsInfo(nil)",
        "result = brim.GameplaySettings(nil)",
        "result = brim.g_Achievements.Instance().GetProfileAchievements(nil)",
        "result = profile.GetPuzzleData().ReturnToGameSnapShot(nil, 0)",
    };
    for (const char* chunk : chunks)
    {
        // Cleared for each chunk, or the report from the first would satisfy the check for all the
        // later ones.
        m_Lua.Reports.clear();
        EXPECT_NE("<error>", Evaluate(chunk)) << chunk;
        EXPECT_FALSE(m_Lua.Reports.empty()) << chunk;
    }
    // Nothing changed.
    EXPECT_EQ("5 -1", Evaluate("local d = profile.GetClassicData() "
                               "result = d.GetMoney() .. ' ' .. d.GetLevelProgress(0, 0).GetProgress()"));
    // A pointer argument arrives as null: the clip's draw checks it.
    oxel::test::CExpectAssertReports reports{"_renderer", 1};
    // The nil passed as the constructor's last argument is accepted, as in the ownership test.
    // Only the nil given to Draw is meant to raise the one expected report, and the script still
    // has to finish.
    EXPECT_NE("<error>", Evaluate("brim.effects.visual.CTextClip('none', 'text', oxel.misc.FloatVector(1, 2), 1, "
                                  "nil).Draw(nil)"));
    EXPECT_EQ(1u, reports.Count());
    // Calls that were refused must leave the stack balanced as well.
    EXPECT_EQ(0, lua_gettop(m_Lua.GetLuaState()));
}

}  // namespace
