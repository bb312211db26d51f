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
};

class ScriptLifetimeScene : public zorn::test::CSceneFixture
{
protected:
    void SetUp() override
    {
        CSceneFixture::SetUp();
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
