// Lifetimes of scene objects that scripts hold: each record holds a count, so an object that
// leaves its scene, or a scene that leaves its holder, stays alive while a script keeps it.
#include "framework/lua/RegisterFramework.h"
#include "scene/LuaThreadManager.h"
#include "scene/RegisterScene.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/scene/SceneFixture.h"
#include "tests/scene/SceneWidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>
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
    {"an object's parent group reads nil once the group went, and the object still updates",
     "local o = zorn.CClipObject() do local g = zorn.CSceneGroup() o.SetParentGroup(g) end"
     " collectgarbage() collectgarbage() o.Update() result = tostring(o.GetParentGroup())",
     "nil"},
    {"an object's parent group reads while the group lives",
     "local o = zorn.CClipObject() local g = zorn.CSceneGroup() o.SetParentGroup(g)"
     " collectgarbage() o.Update() result = tostring(o.GetParentGroup() ~= nil)",
     "true"},
    {"a scene's parent level reads nil once the level went",
     "local s = zorn.CScene() do local l = zorn.CLevel() s.SetParentLevel(l) end"
     " collectgarbage() collectgarbage() result = tostring(s.GetParentLevel())",
     "nil"},
    {"the cursor draws its hint in its font after the font was removed",
     "local rm = oxel.core.g_Application.GetResourceManager() local c = zorn.CCursor() c.SetHintFont('hint')"
     " c.SetHintText('ab', false) rm.RemoveFont('hint') collectgarbage() collectgarbage()"
     " c.Draw(oxel.core.g_Application.GetRenderer())"
     " result = tostring(rm.GetFont('hint')) .. ' ' .. c.GetHintText().c_str()",
     "nil ab"},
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

// Object scripts run as threads the way the game's main script runs them: the scene widget
// hands each its object, the threads are resumed once a frame, and Wait gives way until the
// thread manager's timer has run that long.
const char* const ThreadedScripts = R"(
threads = {}
function CreateScript(name, object)
    threads[#threads + 1] = {thread = coroutine.create(_G[name]), object = object}
end
function ManageThreads()
    local running = threads
    threads = {}
    for _, entry in ipairs(running) do
        local object = entry.object
        entry.object = nil
        local ok, message = coroutine.resume(entry.thread, object)
        if not ok then
            Note("failed " .. tostring(message))
        elseif coroutine.status(entry.thread) ~= "dead" then
            threads[#threads + 1] = entry
        end
    end
end
function Wait(milliseconds)
    local manager = zorn.g_LuaThreadManager.Instance()
    local finish = manager.GetElapsedTime() + milliseconds
    while manager.GetElapsedTime() < finish do
        coroutine.yield()
    end
end
function Frame() zorn.g_LuaThreadManager.Instance().ResumeLuaThreads() end
function collect() collectgarbage() collectgarbage() end
)";

const oxel::test::LifetimeRow ObjectScriptLifetimeCases[] = {
    {"a click script keeps its object across Wait while the object leaves its scene",
     "local box = AddBox('box', 'Wait(100) Note(\"after \" .. tostring(self.GetId()))')"
     " ClickScene(10, 10) Frame() TheScene().RemoveObject(box) box = nil collect()"
     " Frame() Advance(100) Frame() collect() result = LogText()",
     "SetScriptObject box|Pre|after box|Post"},
};

// The scene widget's fixture with a host that keeps its reports, and the compiled steps a row
// takes: boxes with a click script, clicks, and the thread manager's timer.
class ObjectScriptLifetime : public zorn::test::CSceneWidgetFixture
{
protected:
    void SetUp() override
    {
        CSceneWidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        s_Self = this;
        // The host "main" again, keeping its reports for the rows.
        m_Lua.reset();
        auto lua = std::make_unique<oxel::test::CReportingLua>(L"main");
        Reporting = lua.get();
        m_Lua = std::move(lua);
        oxel::lua::RegisterFrameworkApi(*m_Lua);
        zorn::RegisterLuaBindings(*m_Lua);
        m_Lua->Insert(tether::Declare("")
                          ->AddFunction(tether::Function("AddBox", &AddScriptedBox))
                          ->AddFunction(tether::Function("ClickScene", &ClickAt))
                          ->AddFunction(tether::Function("TheScene", &TheScene))
                          ->AddFunction(tether::Function("Advance", &Advance)));
        ASSERT_TRUE(m_Lua->Run(std::string(zorn::test::RecordingHooks) + ThreadedScripts));
        zorn::CLuaThreadManager::Instance().SetLua(*m_Lua);
        // A timer of the application's manager: the thread manager holds only timers that a
        // manager owns.
        m_Timer = oxel::core::g_Application->GetTimeManager().AttachTimer(L"threads", nullptr);
        zorn::CLuaThreadManager::Instance().SetTimer(m_Timer);
    }

    void TearDown() override
    {
        zorn::CLuaThreadManager::Instance().SetTimer(nullptr);
        s_Self = nullptr;
        CSceneWidgetFixture::TearDown();
    }

    static zorn::CBaseSceneObject* AddScriptedBox(const char* _id, const char* _click)
    {
        return s_Self->AddBox(oxel::misc::Utf8ToWide(_id), 0, 0, 100, 100, _click).get();
    }
    static void ClickAt(int _x, int _y) { s_Self->ClickScene(_x, _y); }
    static zorn::CScene* TheScene() { return s_Self->Scene.get(); }
    static void Advance(float _milliseconds) { s_Self->m_Timer->SetTime(s_Self->m_Timer->GetTime() + _milliseconds); }

    static ObjectScriptLifetime* s_Self;
    oxel::core::CTimer* m_Timer = nullptr;   // the application's manager owns it
    oxel::test::CReportingLua* Reporting = nullptr;
};

ObjectScriptLifetime* ObjectScriptLifetime::s_Self = nullptr;

TEST_F(ObjectScriptLifetime, AnObjectScriptsThreadKeepsItsObject)
{
    oxel::test::ExpectLifetimeRows(*Reporting, ObjectScriptLifetimeCases);
}

TEST_F(ScriptLifetimeScene, TheThreadsTimerCannotDangle)
{
    oxel::test::ExpectLifetimeRows(m_Lua, ThreadTimerCases, "",
                                   [] { zorn::CLuaThreadManager::Instance().SetTimer(nullptr); });
}

}  // namespace
