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

#include <memory>
#include <string>

namespace oxel::lua {
namespace {

// What compiled code of the game holds: the shell owns "game_timer" through a wrapper and lets
// it go at quit; the field uses it through a handle.
core::CTimerWrapper g_GameTimer;
// Goes empty when the timer is removed underneath it, which FieldTimerTime shows to scripts as -1.
core::CTimerHandle g_FieldTimer;

// Called by the rows that need a timer held by compiled code. It can be repeated: a timer still
// held is kept, and one that was removed is attached anew.
void StageGame()
{
    core::CTimeManager& times = core::g_Application->GetTimeManager();
    // Without this check a second call would attach another "game_timer" while the first is still
    // held.
    if (!g_GameTimer.Get())
        g_GameTimer.Reset(times.AttachTimer(L"game_timer", nullptr));
    g_FieldTimer.Reset(g_GameTimer.Get());
}

// The quit: the field goes, then the shell resets its timer.
void Quit()
{
    // Runs up to three times over: from a row's script, after the row and in TearDown. Both
    // holders may therefore be empty already, and a reset to null must then change nothing.
    g_FieldTimer.Reset(nullptr);
    g_GameTimer.Reset(nullptr);
}

// The compiled removal of a subtree, which no holder below stops.
void RemoveFromCompiled(core::CTimer* _timer)
{
    // Goes straight to the manager, unlike a script's tm.RemoveTimer, which refuses a held timer
    // with RemoveHeldReport. The rows use it to take a timer away from under its wrapper and its
    // handle.
    core::g_Application->GetTimeManager().RemoveTimer(_timer);
}

// Lets a script see whether the compiled handle still has its timer, without a record of its own
// for that timer.
float FieldTimerTime()
{
    const core::CTimer* timer = g_FieldTimer.Get();
    return timer ? timer->GetTime() : -1.0f;
}

// Runs before every row, so each one starts with an empty kept table. collect makes two passes
// because Lua only runs an object's finaliser in the cycle that finds it dead and frees its memory
// in a later one.
const char* const Prelude = R"(
tm = oxel.core.g_Application.GetTimeManager()
a = oxel.misc.anim
v = oxel.misc.FloatVector
kept = {}
function collect() collectgarbage() collectgarbage() end
)";

// The runner compares whole first lines, so this text must match the report exactly. It differs
// from the next one only in the call it names, which shows the path by which the refusal was
// reached.
const char* const HeldReport = "CTimer.Destroy: error - the timer or one below it is held by its owner; it stays.";
const char* const RemoveHeldReport =
    "CTimeManager.RemoveTimer: error - the timer or one below it is held by its owner; it stays.";

// Held timers resist scripts but not compiled code, and stale records report once. In the parent
// row, p.Destroy() is refused while w holds the inner timer; once w is collected the second call
// succeeds, hence "true inner nil" with a single report. The row with twenty others attaches them
// after the first timer went, so that one may land at its old address; RemoveTimer and Destroy on
// the stale record must leave all 20 alive and make one report between them.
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

// A group lives as long as a shared pointer or a parent keeps it. After RemoveChild the kid reads
// nil if the parent was its last holder, but in the last row p still holds it, so its id is read
// and nothing is reported. In the first row pcall gives true because the refusal is a report and
// not a Lua error, and the text stays owned by the script.
const test::LifetimeRow SettingsRows[] = {
    {"a group the binding makes for one call from a text is not taken over by a shared pointer",
     "local text = std.wstring('t') local ok = pcall(oxel.core.SettingsGroupPtrT, text) collect()"
     " result = tostring(ok) .. ' ' .. text.c_str() .. ' ' .. __get_typeex(text)",
     "true t std.wstring owned",
     "SettingsGroupPtrT: error - the record does not own the group; it is not taken over."},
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

// Records of parts go stale with the part or its owner. After ClearKeyStates k is read twice and l
// once, which makes two reports, one per record. A path running from (0, 0) to (100, 0) shows that
// a kept path object still works: a position of (40, 30) snaps to Y 0. The chain row links 300000
// path objects, so letting go of them by one nested call per link could exhaust the stack. SetPath
// refuses to close a ring, since objects keeping each other would never be freed.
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
    {"a path object that keeps the object is refused as the object's own path",
     "local p1 = a.CPathObject() p1.SetId('one') local p2 = a.CPathObject() p2.SetPath(p1) p1.SetPath(p2)"
     " p1.SetPath(a.CPathObject()) collect() result = p2.GetPath().GetId().c_str() .. ' ' .. __get_typeex(p2)",
     "one oxel.misc.anim.CPathObject owned", "SetPath: the path keeps this object, which cannot keep it in turn"},
    {"a path object made from a plain path for SetPath goes with the call; the plain path stays the script's",
     "local o = a.CTextObject() local plain = a.CPath() o.SetPath(plain) collect()"
     " result = tostring(o.GetPath()) .. ' ' .. __get_typeex(plain)",
     "nil oxel.misc.anim.CPath owned"},
    {"a chain of kept path objects as long as a script makes it goes with its head",
     "local head = a.CPathObject() local at = head"
     " for i = 2, 300000 do local n = a.CPathObject() at.SetPath(n) at = n end"
     " at.SetId('tail') local tail = at at = nil local before = tail.GetId().c_str() head = nil collect()"
     " result = before .. ' ' .. tostring(tail.GetId())",
     "tail nil", "oxel.misc.anim.CPathObject used after it was destroyed"},
    {"a path object is refused as its own kept path",
     "local p = a.CPathObject() p.SetPath(p) result = tostring(p.GetPath()) .. ' ' .. __get_typeex(p)",
     "nil oxel.misc.anim.CPathObject owned", "SetPath: the path keeps this object, which cannot keep it in turn"},
};

// Each test gets a fresh host, but all rows of its table share it, so a timer that a row leaves
// behind would still be there for the next one.
class OwnedLifetime : public test::CClipFixture
{
protected:
    void SetUp() override
    {
        CClipFixture::SetUp();
        // A fatal assertion in the base class returns only from the base's SetUp; without this
        // check the code below would go on with a fixture that is half set up.
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<test::CReportingLua>();
        RegisterFrameworkApi(*Lua);
        // Declared with an empty scope name, so that the rows call these as plain globals.
        Lua->Insert(tether::Declare("")
                        ->AddFunction(tether::Function("StageGame", &StageGame))
                        ->AddFunction(tether::Function("Quit", &Quit))
                        ->AddFunction(tether::Function("RemoveFromCompiled", &RemoveFromCompiled))
                        ->AddFunction(tether::Function("FieldTimerTime", &FieldTimerTime)));
    }

    void TearDown() override
    {
        // The order matters. Closing the host first runs the finalisers of the records still left
        // while the timers and the base fixture exist; then the compiled holders let go, and the
        // base goes last. After a failed SetUp this runs as well, with Lua still null, which reset
        // accepts.
        Lua.reset();
        Quit();
        CClipFixture::TearDown();
    }

    // Held by pointer so that the host is made after the base's SetUp and gone before its
    // TearDown; a plain member would outlive both.
    std::unique_ptr<test::CReportingLua> Lua;
};

TEST_F(OwnedLifetime, TimersThatScriptsReachCannotDangle)
{
    // Quit also runs after each row, once its garbage is collected, so that a row which failed
    // before its own Quit() leaves no held timer to the next.
    test::ExpectLifetimeRows(*Lua, TimerRows, Prelude, &Quit);
}

TEST_F(OwnedLifetime, SettingsGroupsKeptByScriptsReadNilOnceTheyWent)
{
    // No hook after the rows here or in the next test, since neither table stages the game's
    // timer.
    test::ExpectLifetimeRows(*Lua, SettingsRows, Prelude);
}

TEST_F(OwnedLifetime, KeyStatesPointsAndPathsKeptByScriptsCannotDangle)
{
    test::ExpectLifetimeRows(*Lua, AnimationRows, Prelude);
}

}  // namespace
}  // namespace oxel::lua
