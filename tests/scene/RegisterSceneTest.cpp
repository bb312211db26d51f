// The table "zorn" as scripts see it: constants, the process-wide instances, and an alpha effect
// made and added from a script.
#include "binding/CallLuaFunction.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "scene/EffectsList.h"
#include "scene/ImageObject.h"
#include "scene/Quest.h"
#include "scene/RegisterScene.h"
#include "tests/scene/SceneFixture.h"

namespace {

using namespace zorn;

// Checks the Lua bindings from the script side. SetUp registers the framework's and the scene's
// functions in the fixture's own Lua state, and Evaluate turns an expression into the text of its
// value, so tests compare plain strings. Longer scripts go through m_Lua.Run and leave their
// result in a global, which Evaluate then reads from the same state. Scripts and C++ code share
// the process-wide quest and effects list, so objects built on one side can be found on the other.
class RegisterScene : public zorn::test::CSceneFixture
{
protected:
    void SetUp() override
    {
        CSceneFixture::SetUp();
        oxel::lua::RegisterFrameworkApi(m_Lua);
        RegisterLuaBindings(m_Lua);
        // The text is compiled after "return ", so it must be an expression; statements have to be
        // wrapped in a function that is called at once. assert turns a failed compile, where
        // loadstring gives nil, into a Lua error.
        ASSERT_TRUE(m_Lua.Run(std::string("function Evaluate(text) return tostring(assert(loadstring("
                                          "'return ' .. text))()) end")));
    }

    std::string Evaluate(const std::string& _expression)
    {
        return tether::CallLuaFunction<std::string>(m_Lua, "Evaluate", 1, _expression);
    }

    oxel::lua::CLua m_Lua{L"", false};
};

TEST_F(RegisterScene, ConstantsAndInstancesAreThereForTheScripts)
{
    struct Case
    {
        const char* Expression;
        const char* Value;
    };
    const Case cases[] = {
        {"zorn.CBaseSceneObject.ObjectFlagHidden", "2"},
        {"zorn.CBaseSceneObject.ObjectFlagRemoved", "4"},
        {"zorn.CBaseSceneObject.ScriptMouseLeave", "2"},
        {"zorn.CBaseSceneObject.GroupType", "2"},
        {"zorn.CLevel.ScriptStart", "1"},
        // Each call reaches the same instance.
        {"(function() zorn.g_Cursor.Instance().SetShowHints(false) return zorn.g_Cursor.Instance().GetShowHints() "
         "end)()",
         "false"},
        {"(function() zorn.g_Cursor.Instance().SetShowHints(true) return zorn.g_Cursor.Instance().GetShowHints() "
         "end)()",
         "true"},
        {"zorn.g_Quest.Instance().EnumLevels()", "0"},
        {"zorn.g_LuaThreadManager.Instance().GetElapsedTime()", "0"},
        {"type(zorn.GetClipTime)", "function"},
        {"type(zorn.CSceneWidget.ClearScriptCache)", "function"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Value, Evaluate(c.Expression)) << c.Expression;
}

// A kind without a script gives the script an empty text of its own: a write through it, made
// writable with __const, never reaches what the next miss reads.
TEST_F(RegisterScene, AWriteThroughADeConstedMissingScriptLeavesTheNextMissEmpty)
{
    // The three parts joined by bars are a new object's missing script (still empty), the text
    // written through s, and the real script 0, which the write must not touch.
    EXPECT_EQ("|planted|click()",
              Evaluate("(function() local o = zorn.CImageObject() o.SetLuaScript('click()', 0) "
                       "local s = __const(o.GetLuaScript(zorn.CBaseSceneObject.ScriptsCount), false) "
                       "s.append('planted') return zorn.CImageObject().GetLuaScript(zorn.CBaseSceneObject"
                       ".ScriptsCount).c_str() .. '|' .. s.c_str() .. '|' .. "
                       "o.GetLuaScript(0).c_str() end)()"));
}

TEST_F(RegisterScene, AScriptFadesAnObjectOutThroughTheEffectsList)
{
    CLevelPtr level(new CLevel());
    CScenePtr scene(new CScene());
    level->InsertScene(scene, nullptr);
    boost::intrusive_ptr<CImageObject> key(new CImageObject());
    key->SetId(L"key");
    scene->InsertObject(key, nullptr);
    CQuest::Instance().InsertLevel(level, nullptr);
    // The ids are set after the insertions, so the script's look-ups work only if ids are compared
    // at the time of the call.
    level->SetId(L"attic");
    scene->SetId(L"room");
    ASSERT_TRUE(m_Lua.Run(std::string(R"(
        local level = zorn.g_Quest.Instance().GetLevelById("attic")
        local key = level.FindObjectById("key", false, false)
        local effect = zorn.CAlphaEffect(zorn.CBaseSceneObjectPtrT(key), false, false, 400, nil)
        zorn.g_EffectsList.Instance().AddEffect(zorn.CBaseEffectPtrT(effect))
        key.RaiseObjectFlag(zorn.CBaseSceneObject.ObjectFlagHidden)
        found = tostring(level.GetSceneById("room").GetId())
    )")));
    EXPECT_EQ("room", Evaluate("found"));
    EXPECT_TRUE(key->ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden));
    EXPECT_EQ(1u, CEffectsList::Instance().EnumEffects());
    // The clock has not been moved since the effect was added, so this update computes the fade at
    // its very start.
    CEffectsList::Instance().Update();
    EXPECT_FLOAT_EQ(1.0f, key->GetFadeAlpha()) << "at time 0 the fade-out starts opaque";
    // The quest is process-wide: a level left in it would break the test that expects EnumLevels()
    // to be 0.
    CQuest::Instance().Clear();
}

}  // namespace
