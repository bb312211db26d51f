// The profiles' script names: the manager's eleven, a profile's and the campaign data's.
#include "game/RegisterGame.h"

#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "game/profiles/Achievements.h"
#include "game/profiles/ProfileManager.h"
#include "tests/support/AssertReports.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <string>

namespace {

// Fixture that gives each test its own Lua state and temporary folder, while the profile manager
// is the process-wide instance. Whatever a test does to that manager has to be undone in the
// destructor, or later tests would see it.
class RegisterProfiles : public testing::Test
{
protected:
    RegisterProfiles()
    {
        oxel::lua::RegisterFrameworkApi(m_Lua);
        brim::RegisterLuaApi(m_Lua);
        m_Manager.SetSavesFolder((m_Folder.Path() / "saves").wstring());
    }
    // Deletion goes by name and repeats until the lookup finds nothing, so several profiles of one
    // name all go, and a name the test never created is passed over.
    ~RegisterProfiles() override
    {
        // The game's manager outlives the test: its profiles go, its folder is put back.
        for (const wchar_t* name : {L"Lua One", L"Lua Two", L"Lua Renamed"})
            while (m_Manager.GetProfile(name))
                m_Manager.DeleteProfile(name);
        // Comes after the deletions, so that they run before the manager is pointed back at its
        // earlier folder.
        m_Manager.SetSavesFolder(m_Saves);
    }

    // The text of a Lua expression, "<error>" when it does not run.
    std::string Evaluate(const std::string& _expression)
    {
        // The text goes inside tostring(), so it must be one expression; callers that need
        // statements wrap them in a function called on the spot. Nil and numbers come back as
        // text, such as "nil" or "1250".
        if (!m_Lua.Run("result = tostring(" + _expression + ")"))
            return "<error>";
        lua_State* state = m_Lua.GetLuaState();
        lua_getglobal(state, "result");
        // Copied before the pop: the pointer belongs to Lua and is only sure to stay valid while
        // the value is on the stack.
        const std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    oxel::test::CTempDir m_Folder;
    brim::CProfileManager& m_Manager = brim::CProfileManager::Instance();
    // Initialised before the constructor body changes the folder, and declared after m_Manager
    // because its initialiser reads through that reference.
    const std::wstring m_Saves = m_Manager.GetSavesFolder();
    oxel::lua::CLua m_Lua{L"", false};
};

TEST_F(RegisterProfiles, ScriptsMakeChooseRenameAndSaveProfiles)
{
    // These names are Lua globals, so the later calls on the same state can go on using profiles
    // and one.
    ASSERT_TRUE(m_Lua.Run(R"lua(
        profiles = brim.g_ProfileManager.Instance()
        count = profiles.EnumProfiles()
        one = profiles.CreateProfile("Lua One", false)
        two = profiles.CreateProfile("Lua Two", true)
    )lua"));
    // The number of profiles there were before the script ran, which is also the position of "Lua
    // One". With 3 earlier profiles the total is 5, count is 3, and the two new ones sit at
    // positions 3 and 4.
    const unsigned count = m_Manager.EnumProfiles() - 2;
    EXPECT_EQ("Lua Two", Evaluate("profiles.GetCurrentProfile().GetName()"));
    EXPECT_EQ(std::to_string(count + 2), Evaluate("profiles.EnumProfiles()"));
    EXPECT_EQ("Lua One", Evaluate("profiles.GetProfile(" + std::to_string(count) + ").GetName()"));
    EXPECT_EQ("Lua Two", Evaluate("profiles.GetProfile('Lua Two').GetName()"));
    EXPECT_EQ("nil", Evaluate("profiles.GetProfile('nobody')"));
    EXPECT_EQ("nil", Evaluate("profiles.GetProfile(100000)"));

    // The number chooses by position, the text by name.
    EXPECT_EQ("Lua One", Evaluate("(function() profiles.SetCurrentProfile(" + std::to_string(count) +
                                  ") return profiles.GetCurrentProfile().GetName() end)()"));
    EXPECT_EQ("Lua Two", Evaluate("(function() profiles.SetCurrentProfile('Lua Two') "
                                  "return profiles.GetCurrentProfile().GetName() end)()"));
    // Taken before the rename, because the save file's name is built from it further down. Copying
    // it character by character into a narrow string works only for ASCII text.
    const std::wstring guid = m_Manager.GetProfile(L"Lua One")->GetGUID();
    EXPECT_EQ(std::string(guid.begin(), guid.end()), Evaluate("one.GetGUID()"));
    // The script's object was obtained under the old name and still reports the new one, so it
    // refers to the manager's profile and is no copy.
    EXPECT_EQ("Lua Renamed", Evaluate("(function() profiles.Rename('Lua One', 'Lua Renamed') "
                                      "return one.GetName() end)()"));
    // An item whose level was never set reads as -1, not 0.
    EXPECT_EQ("1250 70 3 -1", Evaluate("(function() local data = one.GetClassicData() "
                                       "data.SetMoney(1250) data.SetScore(70) data.SetItemLevel('red_totem', 3) "
                                       "return data.GetMoney() .. ' ' .. data.GetScore() .. ' ' .. "
                                       "data.GetItemLevel('red_totem') .. ' ' .. data.GetItemLevel('nothing') end)()"));
    EXPECT_EQ(1250, m_Manager.GetProfile(L"Lua Renamed")->GetClassicData().GetMoney());
    EXPECT_EQ("1 2", Evaluate("brim.CProfile.GameModeFlagPuzzle .. ' ' .. brim.CProfile.GameModeFlagEndless"));

    const std::string saves = (m_Folder.Path() / "saves").string();
    EXPECT_EQ(saves, Evaluate("profiles.GetSavesFolder()"));
    // The argument is not one of the mode flags checked above: 1 writes the endless save here,
    // while GameModeFlagEndless is 2. Only Save() writes the profile list, hence the file checks
    // before and after it.
    ASSERT_TRUE(m_Lua.Run("one.SaveGameType(1)"));
    const std::string endless = std::string(guid.begin(), guid.end()) + "_endless.sav";
    EXPECT_TRUE(std::filesystem::exists(m_Folder.Path() / "saves" / endless));
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Path() / "saves" / "saves_new.xml"));
    ASSERT_TRUE(m_Lua.Run("profiles.Save()"));
    EXPECT_TRUE(std::filesystem::exists(m_Folder.Path() / "saves" / "saves_new.xml"));

    ASSERT_TRUE(m_Lua.Run("profiles.DeleteProfile('Lua Two')"));
    // "Lua Two" was the current profile. Deleting it leaves none current, even though "Lua
    // Renamed" still exists.
    EXPECT_EQ("nil", Evaluate("profiles.GetCurrentProfile()"));
    EXPECT_EQ(nullptr, m_Manager.GetProfile(L"Lua Two"));
}

TEST_F(RegisterProfiles, ScriptsReadAchievementsAndKeepRecords)
{
    // Without a saves folder the progress stays in memory: the game's achievements outlive the
    // test's folder.
    m_Manager.SetSavesFolder(std::wstring());
    // The profile is created as the current one and given a score, which AddRecord(0) below turns
    // into a record without being passed either.
    ASSERT_TRUE(m_Lua.Run(R"lua(
        profiles = brim.g_ProfileManager.Instance()
        one = profiles.CreateProfile("Lua One", true)
        one.GetClassicData().SetScore(4321)
        records = brim.CRecordTable and brim.g_RecordTable.Instance()
        progress = brim.g_Achievements.Instance().GetProfileAchievements(one)
    )lua"));
    {
        // An achievement of no such id is reported, and reads as none.
        const oxel::test::CExpectAssertReports unknown{"progress != m_AchievementsProgress.end()", 2};
        EXPECT_EQ("0 0 0", Evaluate("progress.GetScore() .. ' ' .. progress.GetProgress('nothing') .. ' ' .. "
                                    "progress.IsCompleted('nothing')"));
    }
    // Both this call and GetLastRecord answer 1 for the new record, yet GetRecord finds it at
    // index 0.
    EXPECT_EQ("1", Evaluate("records.AddRecord(0)"));
    EXPECT_EQ("Lua One 4321 0", Evaluate("(function() local r = records.GetRecord(0, 0) "
                                         "return tostring(r.Name) .. ' ' .. r.Score .. ' ' .. r.Time end)()"));
    // Ten rows are counted after a single AddRecord, so the count is no measure of records earned;
    // the lowest score stays 0.
    EXPECT_EQ("1 0 10", Evaluate("records.GetLastRecord(0) .. ' ' .. records.GetLastMode() .. ' ' .. "
                                 "records.EnumRecords(0)"));
    EXPECT_EQ("0", Evaluate("records.GetMinimalRecord(0)"));
    ASSERT_TRUE(m_Lua.Run("records.Clear(0)"));

    // The settings, one by one and all together; the staged data lists the field's achievements.
    // Loaded once, as the game does: an earlier test may have loaded them already.
    if (brim::CAchievements::Instance().GetAchievementsSettings().empty())
        brim::CAchievements::Instance().LoadSettings();
    const auto& settings = brim::CAchievements::Instance().GetAchievementSettings("supercombo");
    // The expected text is built from the loaded settings, so changed values in the data do not
    // break the test.
    EXPECT_EQ(std::to_string(settings.MaxProgress) + " " + std::to_string(settings.Score),
              Evaluate("(function() local s = brim.g_Achievements.Instance().GetAchievementSettings('supercombo') "
                       "return s.MaxProgress .. ' ' .. s.Score end)()"));
    // Walks the iterator to its end, counting the pairs. found starts as an empty string, so if
    // "supercombo" were never met, the text would end after the space and the comparison would
    // fail.
    EXPECT_EQ(std::to_string(brim::CAchievements::Instance().GetAchievementsSettings().size()) + " " +
                  std::to_string(settings.MaxProgress),
              Evaluate("(function() local it = brim.g_Achievements.Instance().GetAchievementSettingsIterator() "
                       "local count, found = 0, '' "
                       "while not it.IsEnd() do local pair = it.Get() count = count + 1 "
                       "if tostring(pair.first) == 'supercombo' then found = pair.second.MaxProgress end "
                       "it.Next() end return count .. ' ' .. found end)()"));
    EXPECT_EQ("true true", Evaluate("tostring(brim.CAchievements.AchievementSettings ~= nil) .. ' ' .. "
                                    "tostring(brim.CAchievements.ConstSettingsIteratorT ~= nil)"));
    // After Clear(0) there is no last record, which reads as -1, and the first row holds the
    // default name again.
    EXPECT_EQ("-1", Evaluate("records.GetLastRecord(0)"));
    EXPECT_EQ("Player", Evaluate("records.GetRecord(0, 0).Name"));
}

}  // namespace
