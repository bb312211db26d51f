// The game's script names of levels, achievements, records, the shell and the game's free
// functions, checked as a name list: each row at its path with its signature and constness, and
// nothing else in the tables these rows own. Rows whose classes the game does not have yet are
// listed as pending and left out of the walk.
#include "game/RegisterGame.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "game/GameOptions.h"
#include "game/shell/App.h"
#include "tests/framework/lua/ApiTable.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

namespace {

using namespace oxel::test;
using oxel::graphics::CAnimatedTexture;
using oxel::graphics::Color;
using oxel::graphics::CParticleSystem;
using oxel::graphics::CRenderer;
using oxel::graphics::CTexture;
using oxel::gui::CBaseWidget;
using oxel::gui::CBaseWindow;
using oxel::gui::CWindow;
using std::wstring;

const ApiRow Rows[] = {
    // The game shell.
    Class("brim.CGameOptions"),
    Method<>("brim.CGameOptions.UpdateLocalSettings", NonConst, "void"),
    Method<>("brim.CGameOptions.Save", NonConst, "void"),
    Method<>("brim.CGameOptions.RestoreOptions", NonConst, "void"),
    Method<>("brim.CGameOptions.RestoreResolution", NonConst, "void"),
    Method<float>("brim.CGameOptions.SetSoundVolume", NonConst, "void"),
    Method<>("brim.CGameOptions.GetSoundVolume", Const, "float"),
    Method<float>("brim.CGameOptions.SetMusicVolume", NonConst, "void"),
    Method<>("brim.CGameOptions.GetMusicVolume", Const, "float"),
    Method<>("brim.CGameOptions.GetScreenMode", Const, "ScreenModeInfo"),
    Method<const brim::ScreenModeInfo&>("brim.CGameOptions.SetScreenMode", NonConst, "bool"),
    Method<>("brim.CGameOptions.GetFullScreenMode", NonConst, "bool"),
    Method<bool>("brim.CGameOptions.SetFullScreenMode", NonConst, "void"),
    Method<>("brim.CGameOptions.GetUseCustomCursors", Const, "bool"),
    Method<bool>("brim.CGameOptions.SetUseCustomCursors", NonConst, "void"),
    Method<>("brim.CGameOptions.ApplyOptionsChanges", NonConst, "bool"),
    Method<>("brim.CGameOptions.ApplyMusicChanges", NonConst, "void"),
    Function<>("brim.g_GameOptions.Instance", "CGameOptions&"),
    Class("brim.CFPSCounter"),
    Method<>("brim.CFPSCounter.GetAvrFPS", Const, "float"),
    Method<>("brim.CFPSCounter.GetMaxFPS", Const, "float"),
    Method<>("brim.CFPSCounter.GetMinFPS", Const, "float"),
    Function<>("brim.GetFPSCounter", "const CFPSCounter&"),
    Function<>("brim.DropFPSCounter", "void"),
    Function<bool>("brim.EnableFPSCounter", "bool"),
    Function<>("brim.misc.CreateGUIDString", "wstring"),
    Function<CRenderer*, const CTexture*, const CTexture*, float, float>("brim.misc.RenderTextureSector", "void"),
    Function<CRenderer*, const CAnimatedTexture*, float, float, const Color&, const oxel::misc::Vector<float>*>(
        "brim.misc.RenderBorderedImage", "void"),
    // The game's free functions.
    Function<CBaseWidget*, const Color&, float, float>("brim.AddEffectToWidget", "void"),
    Function<CBaseWidget*, float, float, float, CBaseWidget*>("brim.AddShowEffectToWidget", "void"),
    Function<CBaseWidget*, const Color&, const Color&, float, float, bool>("brim.AddShowToWidget", "void"),
    Function<CBaseWidget*, float, float, float, CBaseWidget*>("brim.AddHideEffectToWidget", "void"),
    Function<CBaseWidget*, float>("brim.AddRemoveEffectToWidget", "void"),
    Function<float, float, float, boost::intrusive_ptr<CBaseWindow>, bool>("brim.AddChangeMainWindowEffect", "bool"),
    Function<const CWindow&>("brim.WindowHasEffects", "bool"),
    Function<CParticleSystem&, Color&>("brim.SetParticleSystemColor", "void"),
    Function<const wstring&>("brim.IsAllSpaces", "bool"),
    Function<const wstring&, int, int>("brim.StringFormat", "wstring"),
    Function<const wstring&, int>("brim.StringFormat", "wstring"),
    Function<const wstring&, const wstring&>("brim.StringFormat", "wstring"),
    Function<const wstring&, const wstring&, const wstring&>("brim.StringFormat", "wstring"),
    Function<const wstring&>("brim.ReplaceDollarByS", "wstring"),
    Function<CRenderer*>("brim.effects.StartShaderSurface", "void"),
    Function<CRenderer*, bool>("brim.effects.SetShaderSurface", "void"),
    Function<CRenderer*>("brim.effects.FlushShaderSurface", "void"),
};

// Pending: their classes come with the level catalogue's, the achievements' and records', the
// shell visuals', the colour-to-offset pass's and the strategies' script rows; each moves into
// Rows with its signature when its owner registers it.
const char* const Pending[] = {
    "brim.CGameStruct", "brim.g_GameStruct", "brim.CLevelsSystem", "brim.CBaseLevelInfo", "brim.CHogLevelInfo",
    "brim.CMatchLevelInfo", "brim.Dependence", "brim.PrizeTime", "brim.CAchievements", "brim.g_Achievements",
    "brim.CProfileAchievements", "brim.CRecordTable", "brim.g_RecordTable", "brim.RecordInfo",
    "brim.CTrackManager", "brim.g_TrackManager", "brim.CGameBackground", "brim.g_GameBackground",
    "brim.CSystemMenu", "brim.g_SystemMenu", "brim.strategy.CreateFirstMoveTutorial",
    "brim.strategy.CreateRedTotemTutorial", "brim.CreateCBenchmarkStrategy",
};

// The tables these rows own; what other rows of "brim" hold is theirs to check.
const char* const Owned[] = {"brim.CGameOptions", "brim.g_GameOptions", "brim.CFPSCounter", "brim.misc"};

bool OwnedExtra(const std::string& _failure)
{
    const std::string extra = "extra: ";
    if (_failure.compare(0, extra.size(), extra) != 0)
        return true;
    const std::string path = _failure.substr(extra.size());
    for (const char* owned : Owned)
    {
        const std::string prefix = std::string(owned) + ".";
        if (path == owned || path.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

TEST(RegisterGameApi, EveryRowOfTheShellAndTheFreeFunctionsStandsAtItsPathWithItsSignature)
{
    brim::CApp app;
    oxel::lua::CLua lua(L"", false);
    oxel::lua::RegisterFrameworkApi(lua);
    brim::RegisterLuaApi(lua);
    std::vector<std::string> failures;
    for (const std::string& failure : CheckApi(lua, "brim", Rows))
        if (OwnedExtra(failure))
            failures.push_back(failure);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
    // The screen mode stays undeclared: scripts change it through the full-screen flag.
    EXPECT_EQ(nullptr, lua.FindClassByType(&typeid(brim::ScreenModeInfo)));
    // A pending name that has arrived is noted in the test's record, for its rows to move in.
    for (const char* path : Pending)
    {
        const std::string walk = std::string("local v = _G for part in string.gmatch('") + path +
                                 "', '[^.]+') do v = type(v) == 'table' and v[part] or nil end result = v ~= nil";
        if (EvaluateResult(lua, walk) == "true")
            testing::Test::RecordProperty(std::string("arrived_") + path, "move its rows into Rows");
    }
}

}  // namespace
