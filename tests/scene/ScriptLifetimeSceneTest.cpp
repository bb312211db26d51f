// Lifetimes of scene objects that scripts hold: each record holds a count, so an object that
// leaves its scene, or a scene that leaves its holder, stays alive while a script keeps it.
#include "framework/lua/RegisterFramework.h"
#include "scene/RegisterScene.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/scene/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const oxel::test::LifetimeRow SceneLifetimeCases[] = {
    {"an object removed from its scene stays alive while the script holds it",
     "local o = zorn.CImageObject() local s = zorn.CScene() s.InsertObject(o, nil) s.RemoveObject(o)"
     " collectgarbage() collectgarbage() result = tostring(o.GetParentGroup()) .. type(o.GetId())",
     "niluserdata"},
    {"an object whose scene went stays alive while the script holds it",
     "local o = zorn.CImageObject() do local s = zorn.CScene() s.InsertObject(o, nil) end"
     " collectgarbage() collectgarbage() result = type(o.GetId())",
     "userdata"},
    {"a clone kept after its source went",
     "local c do local s = zorn.CScene() c = s.Clone() end collectgarbage() collectgarbage()"
     " result = type(c.GetId()) .. __get_typeex(c)",
     "userdatazorn.CScene"},
    {"the cursor draws its hint in its font after the font was removed",
     "local rm = oxel.core.g_Application.GetResourceManager() local c = zorn.CCursor() c.SetHintFont('hint')"
     " c.SetHintText('ab', false) rm.RemoveFont('hint') collectgarbage() collectgarbage()"
     " c.Draw(oxel.core.g_Application.GetRenderer())"
     " result = tostring(rm.GetFont('hint')) .. ' ' .. c.GetHintText().c_str()",
     "nil ab"},
};

class ScriptLifetimeScene : public zorn::test::CSceneFixture
{
protected:
    void SetUp() override
    {
        CSceneFixture::SetUp();
        Folder.Write("hint.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<data><Font Space="4" PixHeight="12" Baseline="2"/><Char Code="a" Rect="0 0 8 11" Width="8"/>
<Char Code="b" Rect="8 0 16 11" Width="7"/></data>)");
        Manager->LoadResources(LoadSettings(R"(<Fonts><font id="hint" file="hint.xml" image="logo"/></Fonts>)"));
        oxel::lua::RegisterFrameworkApi(m_Lua);
        zorn::RegisterLuaBindings(m_Lua);
    }

    oxel::test::CReportingLua m_Lua;
};

TEST_F(ScriptLifetimeScene, SceneObjectsLiveAsLongAsAnyHolder)
{
    oxel::test::ExpectLifetimeRows(m_Lua, SceneLifetimeCases);
}

}  // namespace
