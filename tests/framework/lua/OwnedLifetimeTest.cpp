<<<<<<< HEAD
// Lifetimes of objects that a list, a tree or a manager owns without a count: timers, settings
// groups, key states, path points and segments. A script's record of one checks on every use
// that it still exists; used after it went it reports once and gives nil. Timers that compiled
// code holds cannot be destroyed from a script. Each row is a script, the value it leaves in
// "result" and the reports it must make; the sanitizer build checks that no row touches freed
// memory.
#include "framework/lua/RegisterFramework.h"

#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/lua/Lua.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/support/ClipFixture.h"

#include <gtest/gtest.h>

=======
// Lifetimes of what the framework owns and scripts only reach: fonts and textures that widgets,
// images and the cursor draw with, Lua hosts that widgets and trees call, and the iterators
// over the framework's lists. Each row is a script, the value it leaves in "result" and the
// reports it must make (none but the listed ones); the sanitizer build checks that no row
// touches freed memory.
#include "framework/lua/RegisterFramework.h"

#include "framework/core/ResourceManager.h"
#include "framework/gui/Cursor.h"
#include "framework/lua/Lua.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
>>>>>>> i59b
#include <memory>
#include <string>

namespace oxel::lua {
namespace {

<<<<<<< HEAD
// What compiled code of the game holds: the shell owns "game_timer" through a wrapper and lets
// it go at quit; the field uses it through a handle.
core::CTimerWrapper g_GameTimer;
core::CTimerHandle g_FieldTimer;

void StageGame()
{
    core::CTimeManager& times = core::g_Application->GetTimeManager();
    if (!g_GameTimer.Get())
        g_GameTimer.Reset(times.AttachTimer(L"game_timer", nullptr));
    g_FieldTimer.Reset(g_GameTimer.Get());
}

// The quit: the field goes, then the shell resets its timer.
void Quit()
{
    g_FieldTimer.Reset(nullptr);
    g_GameTimer.Reset(nullptr);
}

// The compiled removal of a subtree, which no holder below stops.
void RemoveFromCompiled(core::CTimer* _timer)
{
    core::g_Application->GetTimeManager().RemoveTimer(_timer);
}

float FieldTimerTime()
{
    const core::CTimer* timer = g_FieldTimer.Get();
    return timer ? timer->GetTime() : -1.0f;
}

const char* const Prelude = R"(
tm = oxel.core.g_Application.GetTimeManager()
a = oxel.misc.anim
v = oxel.misc.FloatVector
=======
class COwnedLua : public test::CTextReportingLua
{
public:
    COwnedLua() : CTextReportingLua(L"ui") {}
};

const char* const Resources = R"(<Resources>
  <image id="glyphs" file="glyphs.png"/>
  <image id="gui_cursors_pointer" file="glyphs.png"/>
  <image id="gui_cursors_acc_pointer_acc" file="glyphs.png"/>
  <font id="main" file="font.xml" image="glyphs"/>
</Resources>)";

const char* const Prelude = R"(
rm = oxel.core.g_Application.GetResourceManager()
gui = oxel.gui
anim = oxel.misc.anim
icon = oxel.graphics.CImage('')
>>>>>>> i59b
kept = {}
function collect() collectgarbage() collectgarbage() end
)";

<<<<<<< HEAD
const char* const HeldReport = "CTimer.Destroy: error - the timer or one below it is held by its owner; it stays.";
const char* const RemoveHeldReport =
    "CTimeManager.RemoveTimer: error - the timer or one below it is held by its owner; it stays.";

const test::LifetimeRow TimerRows[] = {
    {"the game timer destroyed from a script stays, and the quit lets go of it",
     "StageGame() local t = tm.GetTimer('game_timer') t.Destroy() result = tostring(tm.GetTimer('game_timer') ~= nil)"
     " .. ' ' .. t.GetId().c_str() Quit()",
     "true game_timer", HeldReport},
    {"the game timer removed through the manager stays as well",
     "StageGame() tm.RemoveTimer(tm.GetTimer('game_timer')) result = tostring(tm.GetTimer('game_timer') ~= nil) Quit()",
     "true", RemoveHeldReport},
    {"a parent of a held timer stays",
     "StageGame() local p = tm.AttachTimer('parent', nil) local w = oxel.core.CTimerWrapper(p.AttachTimer('inner'))"
     " p.Destroy() result = tostring(tm.GetTimer('parent') ~= nil) .. ' ' .. w.Get().GetId().c_str()"
     " w = nil collect() p.Destroy() result = result .. ' ' .. tostring(tm.GetTimer('parent')) Quit()",
     "true inner nil", HeldReport},
    {"a child of a removed timer reads nil",
     "local t = tm.AttachTimer('script_parent', nil) local c = t.AttachTimer('script_child') tm.RemoveTimer(t)"
     " result = tostring(c.GetId()) .. ' ' .. tostring(c.GetK())",
     "nil nil", "oxel.core.CTimer used after it was destroyed"},
    {"a timer whose script wrapper was collected is not destroyed again, nor another at its place",
     "local t = tm.AttachTimer('wrapped', nil) do local w = oxel.core.CTimerWrapper(t) end collect()"
     " for i = 1, 20 do kept[i] = tm.AttachTimer('other' .. i, nil) end"
     " tm.RemoveTimer(t) t.Destroy() local alive = 0"
     " for i = 1, 20 do if tm.GetTimer('other' .. i) then alive = alive + 1 end end"
     " for i = 1, 20 do tm.RemoveTimer(kept[i]) end"
     " result = tostring(tm.GetTimer('wrapped')) .. ' ' .. alive",
     "nil 20", "oxel.core.CTimer used after it was destroyed"},
    {"a second wrapper of a timer is refused",
     "local t = tm.AttachTimer('once', nil) local w = oxel.core.CTimerWrapper(t) local second = oxel.core.CTimerWrapper(t)"
     " result = tostring(second) .. ' ' .. w.Get().GetId().c_str()",
     "nil once", "CTimerWrapper: error - the timer is held already; a second holder is refused."},
    {"a wrapper of a timer that compiled code uses is refused",
     "StageGame() local w = oxel.core.CTimerWrapper(tm.GetTimer('game_timer')) result = tostring(w) Quit()",
     "nil", "CTimerWrapper: error - the timer is held already; a second holder is refused."},
    {"a wrapper's copy holds a clone, and both go with their records",
     "local t = tm.AttachTimer('original', nil) do local w = oxel.core.CTimerWrapper(t) local c = oxel.core.CTimerWrapper(w)"
     " result = tostring(c.Get() ~= t) end collect() result = result .. ' ' .. tostring(tm.GetTimer('original'))",
     "true nil"},
    {"a held timer that compiled code removes with its parent leaves its holders empty",
     "StageGame() local p = tm.AttachTimer('subtree', nil) local w = oxel.core.CTimerWrapper(p.AttachTimer(''))"
     " local inner = w.Get() RemoveFromCompiled(p) result = tostring(w.Get()) .. ' ' .. tostring(inner.GetK())"
     " RemoveFromCompiled(tm.GetTimer('game_timer')) result = result .. ' ' .. FieldTimerTime() Quit()",
     "nil nil -1", "oxel.core.CTimer used after it was destroyed"},
};

const test::LifetimeRow SettingsRows[] = {
    {"a group kept after its shared pointer was collected reads nil",
     "local g do local p = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('g')) g = p.get()"
     " result = g.GetId().c_str() end collect() result = result .. ' ' .. tostring(g.GetId())",
     "g nil", "oxel.core.CSettingsGroup used after it was destroyed"},
    {"a group kept after RemoveChild reads nil",
     "local root = oxel.core.CSettingsGroup('root')"
     " root.AddChild(oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('kid')), '')"
     " local kid = root.GetFirstChildRef() root.RemoveChild(kid) collect() result = tostring(kid.GetValue('x'))"
     " .. ' ' .. root.EnumChildren('')",
     "nil 0", "oxel.core.CSettingsGroup used after it was destroyed"},
    {"a group kept after its script-made root was collected reads nil",
     "local kid do local root = oxel.core.CSettingsGroup('root')"
     " root.AddChild(oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('kid')), 'k')"
     " kid = root.GetNamedChildRef('k', false) end collect() result = tostring(kid.GetId())",
     "nil", "oxel.core.CSettingsGroup used after it was destroyed"},
    {"a group that another holder keeps stays readable",
     "local root = oxel.core.CSettingsGroup('root') local p = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('kid'))"
     " root.AddChild(p, '') local kid = root.GetFirstChildRef() root.RemoveChild(kid) result = kid.GetId().c_str()",
     "kid"},
};

const test::LifetimeRow AnimationRows[] = {
    {"a key state kept after DeleteKeyState reads nil",
     "local o = a.CTextObject() o.InsertKeyState(10, false, a.CClipObjectState(), false)"
     " local k = o.FindKeyState(10) o.DeleteKeyState(k, false) result = tostring(k.Time) .. ' ' .. o.EnumKeyStates()",
     "nil 0", "oxel.misc.anim.CClipObject.KeyState used after it was destroyed"},
    {"key states kept after ClearKeyStates read nil, once each",
     "local o = a.CTextObject() o.InsertKeyState(10, false, a.CClipObjectState(), false)"
     " o.InsertKeyState(20, false, a.CClipObjectState(), false) local k = o.FindKeyState(10) local l = o.FindKeyState(20)"
     " o.ClearKeyStates() result = tostring(k.Time) .. ' ' .. tostring(l.State) .. ' ' .. tostring(k.Time)",
     "nil nil nil",
     "oxel.misc.anim.CClipObject.KeyState used after it was destroyed\n"
     "oxel.misc.anim.CClipObject.KeyState used after it was destroyed"},
    {"a key state kept after its object was collected reads nil",
     "local k do local o = a.CTextObject() o.InsertKeyState(10, false, a.CClipObjectState(), false)"
     " k = o.FindKeyState(10) end collect() result = tostring(k.Time)",
     "nil", "oxel.misc.anim.CClipObject.KeyState used after it was destroyed"},
    {"a key state whose object lives stays writable",
     "local o = a.CTextObject() o.InsertKeyState(10, false, a.CClipObjectState(), false) local k = o.FindKeyState(10)"
     " o.InsertKeyState(5, false, a.CClipObjectState(), false) k.Time = 12 result = o.FindKeyState(12).Time",
     "12"},
    {"a point kept after DeletePoint reads nil",
     "local p = a.CPath() local first = p.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0)) p.AddAbsPoint(v(10, 0), v(0, 0), v(0, 0))"
     " p.DeletePoint(first) result = tostring(first.Pos) .. ' ' .. p.EnumPoints()",
     "nil 1", "oxel.misc.anim.CPath.Point used after it was destroyed"},
    {"a point and a segment kept after their path was collected read nil",
     "local point, segment do local p = a.CPath() point = p.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0))"
     " p.AddAbsPoint(v(10, 0), v(0, 0), v(0, 0)) segment = p.GetSegment(0) end collect()"
     " local other = a.CPath() other.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0))"
     " result = tostring(point.Pos) .. ' ' .. other.GetSegmentNum(segment)",
     "nil -1",
     "oxel.misc.anim.CPath.Point used after it was destroyed\n"
     "oxel.misc.anim.CPath.Segment used after it was destroyed"},
    {"a segment kept after one of its points was deleted reads nil",
     "local p = a.CPath() p.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0)) p.AddAbsPoint(v(10, 0), v(0, 0), v(0, 0))"
     " local s = p.GetSegment(0) local before = p.GetSegmentNum(s) p.DeletePoint(p.GetPoint(1))"
     " result = before .. ' ' .. p.GetSegmentNum(s)",
     "0 -1", "oxel.misc.anim.CPath.Segment used after it was destroyed"},
    {"a script-made path object set on an object stays with it after its record is collected",
     "local o = a.CTextObject() do local path = a.CPathObject() path.SetId('track')"
     " local data = path.GetPathData() data.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0))"
     " data.AddAbsPoint(v(100, 0), v(0, 0), v(0, 0)) o.SetPath(path) end collect()"
     " o.SnapToPath(true) o.SetPos(v(40, 30)) result = o.GetPath().GetId().c_str() .. ' ' .. o.GetPos().Y",
     "track 0"},
    {"a path object of another object reads nil once that object went",
     "local o = a.CTextObject() local owner = a.CTextObject() local path = a.CPathObject() path.SetId('p')"
     " owner.SetPath(path) o.SetPath(path) owner = nil collect() result = tostring(o.GetPath()) .. ' ' .. tostring(path.GetId())",
     "nil nil", "oxel.misc.anim.CPathObject used after it was destroyed"},
};

class OwnedLifetime : public test::CClipFixture
=======
const test::LifetimeRow OwnedCases[] = {
    // Fonts, textures and surfaces: a removal takes the name at once, the object goes with its
    // last user.
    {"a label lays text out with its font after the font was removed",
     "local l = gui.CLabelWidget(rm.GetFont('main'), 'ab', 'l', 0, 0) rm.RemoveFont('main') collect()"
     " l.ResizeToFitText(true) result = tostring(rm.GetFont('main')) .. ' ' .. l.GetSize().X",
     "nil 15"},
    {"a script's record of a removed font that nothing uses reads nil",
     "local f = rm.GetFont('main') rm.RemoveFont('main') collect() result = tostring(f.GetStringWidth('ab'))",
     "nil", "oxel.graphics.CFont used after it was destroyed"},
    {"a script's record of a removed font that a label uses still reads it",
     "local f = rm.GetFont('main') kept.l = gui.CLabelWidget(f, 'ab', 'l', 0, 0) rm.RemoveFont('main') collect()"
     " result = f.GetStringWidth('ab')",
     "15"},
    {"a font keeps its texture after the texture was removed",
     "local l = gui.CLabelWidget(rm.GetFont('main'), 'ab', 'l', 0, 0) rm.RemoveFont('main')"
     " rm.RemoveTexture('glyphs') collect() l.ResizeToFitText(true)"
     " result = tostring(rm.GetTexture('glyphs')) .. ' ' .. l.GetSize().X",
     "nil 15"},
    {"an image widget keeps its texture after RemoveTexture",
     "local w = gui.CImageWidget('glyphs', 'w', 0, 0) rm.RemoveTexture(rm.GetTexture('glyphs')) collect()"
     " result = tostring(rm.GetTexture('glyphs')) .. ' ' .. w.GetImage().GetTextureSize().X",
     "nil 64"},
    {"an image keeps its surfaces after the surface and the texture were removed and unused ones collected",
     "local i = oxel.graphics.CImage('glyphs') rm.RemoveSurface(rm.GetSurface(surface_path))"
     " rm.RemoveTexture('glyphs') collect() CollectSurfaces() i.Draw(oxel.core.g_Application.GetRenderer())"
     " result = i.GetTextureSize().X .. ' ' .. tostring(rm.GetSurface(surface_path))",
     "64 nil"},
    {"the cursor keeps its pictures after RemoveTexture",
     "local c = gui.g_Cursor.Instance() c.EnableCustomCursors(true) c.SetCustomCursor(rm.GetTexture('glyphs'))"
     " rm.RemoveTexture('glyphs') rm.RemoveTexture('gui_cursors_acc_pointer_acc') collect()"
     " c.SetCursor(gui.CCursor.CursorPointer) UpdateCursor() c.EnableCustomCursors(false) UpdateCursor()"
     " result = tostring(rm.GetTexture('gui_cursors_acc_pointer_acc'))",
     "nil"},

    // Lua hosts: a holder is told when its host goes; a host gives up only its own id.
    {"a Lua widget whose script-made host was collected calls no hook",
     "local h = oxel.lua.CLua('side', false) h.Run(std.string('T = {} function T.DoUpdate(w) return true end'))"
     " local w = gui.CLuaWidget('w', 0, 0) w.SetOverloadTable('T') w.SetLua('side') h = nil collect()"
     " w.Update() result = w.GetId().c_str()",
     "w"},
    {"a tree whose handler's host was collected handles its events without it",
     "local h = oxel.lua.CLua('side', false) h.Run(std.string('function Keep() return true end'))"
     " local t = gui.CTreeWidget() t.SetEventHandler(h, 'Keep') h = nil collect()"
     " local n = t.AddNode(icon, 'n', 0, 0) result = tostring(n.GetText())",
     "n"},
    {"a second host with an id in use is refused and the first keeps the id",
     "local h = oxel.lua.CLua('ui', false) h = nil collect() local again = oxel.lua.CLua.GetLua('ui')"
     " result = tostring(again ~= nil and again.GetId().c_str() == 'ui')",
     "true", "Lua host \"ui\" already exists; the new one is not registered"},
    {"a record of a host that was collected reads nil",
     "local h = oxel.lua.CLua('side', false) local g = oxel.lua.CLua.GetLua('side') h = nil collect()"
     " result = tostring(g.Run(std.string('x = 1'))) .. ' ' .. tostring(oxel.lua.CLua.GetLua('side'))",
     "nil nil", "oxel.lua.CLua used after it was destroyed"},

    // Iterators over the framework's lists: stale once their list changed or went.
    {"a widget iterator after RemoveAllWidgets",
     "local p = gui.CWidget('p', 0, 0) p.AddWidget(gui.CWidget('c', 0, 0)) local it = p.GetWidgets()"
     " p.RemoveAllWidgets() collect() local ended = it.IsEnd() local got = it.Get()"
     " result = tostring(ended) .. ' ' .. tostring(got)",
     "true nil", "IteratorT: error - the iterator's list changed or was destroyed.\n"
                 "IteratorT: error - the iterator's list changed or was destroyed."},
    {"a widget iterator after its widget was collected",
     "local p = gui.CWidget('p', 0, 0) p.AddWidget(gui.CWidget('c', 0, 0)) local it = p.GetWidgets()"
     " p = nil collect() it.Next() local got = it.Get() result = tostring(got)",
     "nil", "IteratorT: error - the iterator's list changed or was destroyed.\n"
            "IteratorT: error - the iterator's list changed or was destroyed."},
    {"a key state iterator after ClearKeyStates",
     "local o = anim.CTextObject() o.InsertKeyState(0, false, anim.CClipObjectState(), false)"
     " local it = o.GetKeyStates() o.ClearKeyStates() local got = it.Get() result = tostring(got)",
     "nil", "IteratorT: error - the iterator's list changed or was destroyed."},
    {"a path's point and segment iterators after DeletePoint",
     "local path = anim.CPath() local v = oxel.misc.FloatVector path.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0))"
     " local last = path.AddAbsPoint(v(9, 0), v(9, 0), v(9, 0)) local points = path.GetPoints()"
     " local segments = path.GetSegments() points.Next() path.DeletePoint(last) local got = points.Get()"
     " result = tostring(got) .. ' ' .. tostring(segments.IsEnd())",
     "nil true", "IteratorT: error - the iterator's list changed or was destroyed.\n"
                 "IteratorT: error - the iterator's list changed or was destroyed."},
};

test::CResourceApplication* g_Application = nullptr;   // the fixture's

void CollectSurfaces()
{
    g_Application->GetResourceManager()->CollectUnusedResources();
}
// The cursor shows its pictures once loading has finished.
void UpdateCursor()
{
    const uint32_t state = g_Application->GetLoadingState();
    g_Application->SetLoadingState(core::CApplication::LoadingFinished);
    gui::CCursor::Instance().Update();
    g_Application->SetLoadingState(state);
}

class OwnedLifetime : public test::CWidgetFixture
>>>>>>> i59b
{
protected:
    void SetUp() override
    {
<<<<<<< HEAD
        CClipFixture::SetUp();
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<test::CReportingLua>();
        RegisterFrameworkApi(*Lua);
        Lua->Insert(tether::Declare("")
                        ->AddFunction(tether::Function("StageGame", &StageGame))
                        ->AddFunction(tether::Function("Quit", &Quit))
                        ->AddFunction(tether::Function("RemoveFromCompiled", &RemoveFromCompiled))
                        ->AddFunction(tether::Function("FieldTimerTime", &FieldTimerTime)));
=======
        CWidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        WritePng("glyphs.png", 64, 32);
        Folder.Write("font.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<data>
  <Font Space="4" PixHeight="16" Baseline="3"/>
  <Char Code="a" Rect="0 0 8 15" Width="8"/>
  <Char Code="b" Rect="8 16 16 31" Width="7"/>
</data>)");
        g_Application = Application.get();
        MakeManager();
        m_Resources = &LoadSettings(Resources);
        RestoreResources();
        Lua = std::make_unique<COwnedLua>();
        RegisterFrameworkApi(*Lua);
        Lua->Insert(tether::Declare("")
                        ->AddFunction(tether::Function("CollectSurfaces", &CollectSurfaces))
                        ->AddFunction(tether::Function("UpdateCursor", &UpdateCursor)));
        const std::wstring path = Full(L"glyphs.png");
        ASSERT_TRUE(Lua->Run("surface_path = [[" + std::string(path.begin(), path.end()) + "]]"));
>>>>>>> i59b
    }

    void TearDown() override
    {
        Lua.reset();
<<<<<<< HEAD
        Quit();
        CClipFixture::TearDown();
    }

    std::unique_ptr<test::CReportingLua> Lua;
};

TEST_F(OwnedLifetime, TimersThatScriptsReachCannotDangle)
{
    test::ExpectLifetimeRows(*Lua, TimerRows, Prelude, &Quit);
}

TEST_F(OwnedLifetime, SettingsGroupsKeptByScriptsReadNilOnceTheyWent)
{
    test::ExpectLifetimeRows(*Lua, SettingsRows, Prelude);
}

TEST_F(OwnedLifetime, KeyStatesPointsAndPathsKeptByScriptsCannotDangle)
{
    test::ExpectLifetimeRows(*Lua, AnimationRows, Prelude);
=======
        g_Application = nullptr;
        CWidgetFixture::TearDown();
    }

    // Each row starts with the texture and the font under their names, and the cursor without
    // a custom picture.
    void RestoreResources()
    {
        gui::CCursor& cursor = gui::CCursor::Instance();
        const int kind = cursor.GetCursor();
        cursor.SetCustomCursor(nullptr);
        cursor.SetCursor(kind);
        Manager->LoadResources(*m_Resources);
    }

    std::unique_ptr<COwnedLua> Lua;

private:
    const core::CSettingsGroup* m_Resources = nullptr;
};

TEST_F(OwnedLifetime, WhatTheFrameworkOwnsOutlivesItsUsersOrReadsNil)
{
    test::ExpectLifetimeRows(*Lua, OwnedCases, Prelude, [this] { RestoreResources(); });
>>>>>>> i59b
}

}  // namespace
}  // namespace oxel::lua
