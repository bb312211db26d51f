// Lifetimes of scene objects that scripts hold: each record holds a count, so an object that
// leaves its scene, or a scene that leaves its holder, stays alive while a script keeps it.
#include "framework/lua/RegisterFramework.h"
#include "scene/LuaThreadManager.h"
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

// The threads' timer is one the manager only reads: a script cannot destroy it while it is set,
// and one that its owner destroys reads as no timer.
const oxel::test::LifetimeRow ThreadTimerCases[] = {
    {"the threads' timer cannot be destroyed while it is set",
     "local tm = oxel.core.g_Application.GetTimeManager() local m = zorn.g_LuaThreadManager.Instance()"
     " local t = tm.AttachTimer('threads', nil) m.SetTimer(t) t.Destroy() tm.RemoveTimer(t)"
     " result = tostring(tm.GetTimer('threads') ~= nil) .. ' ' .. m.GetElapsedTime() m.SetTimer(nil) t.Destroy()"
     " result = result .. ' ' .. tostring(tm.GetTimer('threads'))",
     "true 0 nil",
     "CTimer.Destroy: error - the timer or one below it is held by its owner; it stays.\n"
     "CTimeManager.RemoveTimer: error - the timer or one below it is held by its owner; it stays."},
    {"the threads' timer that its wrapper took away reads as none",
     "local tm = oxel.core.g_Application.GetTimeManager() local m = zorn.g_LuaThreadManager.Instance()"
     " do local w = oxel.core.CTimerWrapper(tm.AttachTimer('threads', nil)) w.Get().SetTime(5) m.SetTimer(w.Get())"
     " result = m.GetElapsedTime() end collectgarbage() collectgarbage()"
     " result = result .. ' ' .. m.GetElapsedTime() .. ' ' .. tostring(tm.GetTimer('threads'))",
     "5 0 nil"},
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

TEST_F(ScriptLifetimeScene, TheThreadsTimerCannotDangle)
{
    oxel::test::ExpectLifetimeRows(m_Lua, ThreadTimerCases, "",
                                   [] { zorn::CLuaThreadManager::Instance().SetTimer(nullptr); });
}

}  // namespace
