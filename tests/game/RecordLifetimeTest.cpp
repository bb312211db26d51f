// Records that point into other objects never outlive them: a reference read from a record keeps
// that record, a list element is a copy or a checked record, an iterator watches its
// element, the metatables' finalisers are the binding's own and run once, a record made
// reachable again by another object's finaliser reads nil, and finalisers that raise in a
// collection run by compiled code are reported, not fatal. Each row is a script, the value it
// leaves in "result" and the reports it must make; the sanitizer build checks that no row
// touches freed memory.
#include "binding/CallLuaFunction.h"
#include "binding/Tether.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "framework/misc/Vector.h"
#include "framework/misc/animation/ImageObject.h"
#include "game/RegisterGame.h"
#include "game/profiles/Achievements.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace brim {
namespace {

// The host the rows run in. Its name is the one the row with the widget's hook hands to
// SetLua('records'), so the two strings belong together.
class CRecordsLua : public oxel::test::CTextReportingLua
{
public:
    CRecordsLua() : CTextReportingLua(L"records") {}
};

// A shelf whose call operator hands out its slot by reference: a member function, which takes
// the shelf first. One form alone takes no argument; two take one, so they are scored.
struct CShelf
{
    // Two different numbers, so a mixed-up coordinate shows: the row reads X through s() and Y
    // through s(1) and expects "3 4". The slot is a member, so both references point into the
    // shelf and would dangle unless their records keep it.
    oxel::misc::Vector<float> Slot{3.0f, 4.0f};

    oxel::misc::Vector<float>& operator()() { return Slot; }
    oxel::misc::Vector<float>& operator()(int) { return Slot; }
    oxel::misc::Vector<float>& operator()(const char*) { return Slot; }
};

// collect runs two full collections because Lua 5.1 calls a userdata's finaliser in one cycle and
// frees its memory in a later one. kept is a global table, so whatever a finaliser or a hook
// stores there stays reachable after the script's locals are gone.
const char* const Prelude = R"(
function collect() collectgarbage() collectgarbage() end
V = oxel.misc.FloatVector
kept = {}
)";

// Achievement settings that a host of the test lends to the scripts, and the ones that replace
// them under a kept walk.
const char* const FirstSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Achievements>
  <ach id="first" score="1" image="i" title="First" description="d"/>
</Achievements>)";
// None of these ids is "first", so the entry on which the kept walk stands has no counterpart
// after the reload, and the iterator has to report its end and not move to another entry.
const char* const LaterSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Achievements>
  <ach id="second" score="2" image="i" title="Second" description="d"/>
  <ach id="third" score="3" image="i" title="Third" description="d"/>
  <ach id="fourth" score="4" image="i" title="Fourth" description="d"/>
  <ach id="fifth" score="5" image="i" title="Fifth" description="d"/>
  <ach id="sixth" score="6" image="i" title="Sixth" description="d"/>
</Achievements>)";

// 200 finalisers that raise, each reported once when compiled code collects them.
const std::string RaisingFinalisers = [] {
    // This string is built at static initialisation and has to stand before RecordCases: the last
    // row keeps its c_str(), and within one source file such globals are initialised in the order
    // they are defined. Moved below the table, the row would read a string not yet constructed.
    // Being const, the string keeps that pointer valid afterwards.
    std::string reports;
    // The count and the word mirror the last row's script: 200 proxies, each raising
    // error('finaliser', 0). Level 0 adds no position to the message, so a report is the bare word
    // and a newline. Change one and the other must follow.
    for (int i = 0; i < 200; ++i)
        reports += "finaliser\n";
    return reports;
}();

// A row gives a description, a script, the text expected in result and, where the script must
// cause reports, their text. Reports of a gone object come once per record and not once per read:
// after UnsetSound, r.c_str() and r.size() both give nil with one report, and the second report
// comes from w, another record of the same sound. So a row that reads a kept record twice can
// still expect a single line.
const oxel::test::LifetimeRow RecordCases[] = {
    // First: the binding makes its first metatables under a script's guarded globals.
    {"a script that guards its globals before its first record still makes records",
     "local strict = { __index = function(_, k) error('read of undeclared global ' .. tostring(k), 2) end,"
     " __newindex = function(_, k) error('write of undeclared global ' .. tostring(k), 2) end }"
     " setmetatable(_G, strict)"
     " local ok, made = pcall(function() local pair = oxel.misc.BoolFloatPair() pair.second = 2.5"
     " return pair.second .. ' ' .. oxel.misc.Location().Angle end)"
     " setmetatable(_G, nil) result = tostring(ok) .. ' ' .. tostring(made)",
     "true 2.5 0"},
    {"a point whose environment was replaced keeps its polygon",
     "local p = oxel.misc.Poly4() p.Point(0).X = 7 local pt = p.Point(0) debug.setfenv(pt, {}) p = nil collect()"
     " pt.Y = 8 result = pt.X .. ' ' .. pt.Y",
     "7 8"},
    {"a widget's id whose environment was emptied in place keeps the widget",
     "local w = oxel.gui.CWidget('a long enough id', 0, 0) local id = w.GetId() local before = id.c_str()"
     " local env = debug.getfenv(id) assert(env ~= _G) for k in pairs(env) do env[k] = nil end w = nil collect()"
     " result = before .. ' ' .. oxel.gui.CWidget(id, 0, 0).GetId().c_str()",
     "a long enough id a long enough id"},
    {"a point given another record's environment keeps its polygon, and the other its own closures",
     "local other = oxel.gui.CWidget('other', 0, 0) other.GetId() local p = oxel.misc.Poly4() p.Point(0).X = 5"
     " local pt = p.Point(0) debug.setfenv(pt, debug.getfenv(other)) p = nil collect()"
     " result = pt.X .. ' ' .. other.GetId().c_str()",
     "5 other"},
    {"a point whose polygon a script let go of through the registry reads nil once the polygon went",
     "local p = oxel.misc.Poly4() local pt = p.Point(0) pt.X = 3 local before = pt.X"
     " for _, t in pairs(debug.getregistry()) do if type(t) == 'table' and rawget(t, pt) ~= nil then"
     " rawset(t, pt, nil) end end p = nil collect() result = before .. ' ' .. tostring(pt.X) .. ' ' .. tostring(pt.Y)",
     "3 nil nil",
     "oxel.misc.FloatVector used after it was destroyed"},
    {"a widget's finaliser called by its own hook deletes it once the hook's call returned",
     "W = {} function W.__CreateInstance() end"
     " function W.DoUpdate(self) local mt = debug.getmetatable(self) local w = kept.widget kept.widget = nil"
     " mt.__gc(w) mt.__gc(self) collect() kept.seen = select('#', self.GetId()) return false end"
     " kept.widget = oxel.gui.CLuaWidget('a lua widget', 0, 0) kept.widget.SetLua('records')"
     " kept.widget.SetOverloadTable('W') kept.widget.Update() result = kept.seen",
     "0",
     "GenericClass::MethodCallDispatcher: panic - the object of 'oxel.gui.CBaseWidget.GetId' is null."},
    {"the shares' finaliser leaves anything but a share alone",
     "local t = oxel.graphics.CAnimatedTexture() local release"
     " for _, held in pairs(debug.getregistry()) do if type(held) == 'table' then for _, share in pairs(held) do"
     " local mt = type(share) == 'userdata' and debug.getmetatable(share)"
     " if mt and next(mt) == '__gc' and next(mt, '__gc') == nil then release = mt.__gc end end end end"
     " local v = V(1, 2) release(v) release(t) release(nil) release(newproxy()) collect()"
     " result = v.X .. ' ' .. v.Y .. ' ' .. t.EnumFrames()",
     "1 2 0"},
    {"the closure cache's miss handler takes only a cache",
     "local w = oxel.gui.CWidget('w', 0, 0) w.GetId()"
     " local miss = debug.getmetatable(debug.getmetatable(w).__index).__index"
     " local counts = select('#', miss()) .. select('#', miss(nil)) .. select('#', miss(5, 'GetId'))"
     " .. select('#', miss('text', 'GetId')) .. select('#', miss({}, 'GetId'))"
     " result = counts .. ' ' .. w.GetId().c_str()",
     "00000 w",
     "MetaOperatorIndex: panic - currently supports only string indexes.\n"
     "MetaOperatorIndex: panic - currently supports only string indexes.\n"
     "MetaOperatorIndex: error - unknown symbol GetId.\n"
     "MetaOperatorIndex: error - unknown symbol GetId.\n"
     "MetaOperatorIndex: error - unknown symbol GetId."},
    {"a cache's keys copied into the globals make no record share them",
     "local w = oxel.gui.CWidget('first', 0, 0) w.GetId()"
     " for k, v in pairs(debug.getfenv(w)) do if type(k) ~= 'string' then rawset(_G, k, v) end end"
     " local c = oxel.gui.CWidget('second', 0, 0) local id = c.GetId().c_str() local global = rawget(_G, 'GetId')"
     " for k in pairs(_G) do if type(k) ~= 'string' then rawset(_G, k, nil) end end"
     " result = id .. ' ' .. tostring(global) .. ' ' .. w.GetId().c_str()",
     "second nil first"},
    {"a widget's id read from it keeps the widget",
     "local id do local w = oxel.gui.CWidget('a long enough id', 0, 0) id = w.GetId() end collect()"
     " result = id.c_str()",
     "a long enough id"},
    {"a widget's offset, size, insets and colour read from it keep the widget",
     "local o, s, i, c do local w = oxel.gui.CWidget('w', 3, 4) w.SetSize(5, 6) o = w.GetOffset() s = w.GetSize()"
     " i = w.GetInsets() c = w.GetColor() end collect()"
     " result = o.X .. ' ' .. o.Y .. ' ' .. s.X .. ' ' .. s.Y .. ' ' .. tostring(i ~= nil) .. tostring(c ~= nil)",
     "0 0 5 6 truetrue"},
    {"a polygon's point read from it keeps the polygon",
     "local p do local poly = oxel.misc.Poly4() poly.Point(1).X = 7 p = poly.Point(1) end collect() result = p.X",
     "7"},
    {"a tree node's icon keeps its node",
     "local icon do local t = oxel.gui.CTreeWidget() icon = t.AddNode(oxel.graphics.CImage(''), 'n', 0, 0).GetIcon() end"
     " collect() result = icon.GetTextureSize().X .. ' ' .. icon.GetFlags()",
     "0 0"},
    {"a path object's path data keeps the object, so a point added later writes into it",
     "local d do local o = oxel.misc.anim.CPathObject() d = o.GetPathData() end collect()"
     " d.AddAbsPoint(V(1, 2), V(0, 0), V(0, 0)) result = tostring(d.IsClosed())",
     "true"},
    {"a child read through its parent's list outlives the removal of every child",
     "local p = oxel.gui.CWidget('p', 0, 0) p.AddWidget(oxel.gui.CWidget('c', 0, 0)) local c = p.GetWidgets().Get()"
     " p.RemoveAllWidgets() collect() result = c.GetId().c_str()",
     "c"},
    {"a walk of a scene's objects ends once its own object is removed under it, reported once",
     "local s = zorn.CScene() s.InsertObject(zorn.CSceneGroup(), nil) s.InsertObject(zorn.CSceneGroup(), nil) collect()"
     " local it = s.GetObjects() s.RemoveObject(it.Get().get()) collect() it.Next()"
     " result = tostring(it.IsEnd())",
     "true",
     "IteratorT: error - the iterator's element left its list or the list was destroyed."},
    {"a cast of an owned vector keeps the vector it came from",
     "local c do local v = V(1, 2) c = __cast(v, V) end collect() result = c.X .. ' ' .. c.Y", "1 2"},
    {"a record's metatable shows scripts no finaliser and no lookups",
     "local mt = getmetatable(oxel.gui.CWidget('w', 0, 0)) result = tostring(mt.__gc) .. tostring(mt.__index)",
     "nilnil"},
    {"a widget's finaliser leaves a vector alone",
     "local v = V(1, 2) debug.getmetatable(oxel.gui.CWidget('w', 0, 0)).__gc(v) collect() result = v.X .. ' ' .. v.Y",
     "1 2"},
    {"a watched record's finaliser called twice lets its point go once",
     "local p = oxel.misc.anim.CPath() local pt = p.AddAbsPoint(V(1, 2), V(0, 0), V(0, 0))"
     " local gc = debug.getmetatable(pt).__gc gc(pt) gc(pt) collect()"
     " result = tostring(pt.Pos) .. ' ' .. p.EnumPoints() .. ' ' .. p.GetPoint(0).Pos.X",
     "nil 1 1"},
    {"a watched record made reachable again by another object's finaliser reads nil, its gone point reported once",
     "local p = oxel.misc.anim.CPath()"
     " do local pt = p.AddAbsPoint(V(1, 2), V(0, 0), V(0, 0))"
     " local proxy = newproxy(true) getmetatable(proxy).__gc = function() kept.point = pt end end"
     " p.DeletePoint(p.GetPoint(0)) collect() result = tostring(kept.point.Pos) .. ' ' .. tostring(kept.point.Pos)",
     "nil nil",
     "oxel.misc.anim.CPath.Point used after it was destroyed"},
    {"a part read by another object's finaliser from one whose own is still to run reads nil once that one ran",
     "do local w = oxel.gui.CWidget('a long enough id', 0, 0)"
     " local proxy = newproxy(true) getmetatable(proxy).__gc = function() kept.id = w.GetId() end end"
     " collect() result = tostring(kept.id.c_str()) .. ' ' .. tostring(kept.id.c_str())",
     "nil nil",
     "std.wstring used after it was destroyed"},
    {"a clip object's id kept after the object went reads nil",
     "local o = lend_clip() local id = o.GetId() local before = id.c_str() drop_clip()"
     " result = before .. ' ' .. tostring(id.c_str())",
     "a long enough clip object id nil",
     "std.string used after it was destroyed"},
    {"a position in a gone clip object's id is let go with its record, and reads nothing",
     "local o = lend_clip() local it = o.GetId().begin() drop_clip() local ok = pcall(it.Get) it = nil collect()"
     " result = tostring(ok)",
     "false",
     "std.string.const_iterator used after it was destroyed"},
    {"an image widget's image and a clip widget's clip keep their widgets",
     "local image, clip do local w = oxel.gui.CImageWidget('', 'an image widget', 0, 0) image = w.GetImage()"
     " local c = oxel.gui.CClipWidget('a clip widget', 0, 0) clip = c.GetClip() clip.SetPos(V(3, 4)) end collect()"
     " result = image.GetTextureSize().X .. ' ' .. clip.GetPos().X",
     "0 3"},
    {"a path point's control point kept after the path removed the point reads nil",
     "local p = oxel.misc.anim.CPath() local pt = p.AddAbsPoint(V(1, 2), V(3, 4), V(5, 6))"
     " local c = pt.ControlPoints(0) local before = c.X p.DeletePoint(pt) collect() result = before .. ' ' .. tostring(c.X)",
     "3 nil",
     "oxel.misc.FloatVector used after it was destroyed"},
    {"a script host's id kept after the host went reads nil",
     "local h = lend_host() local id = h.GetId() local before = id.c_str() drop_host()"
     " result = before .. ' ' .. tostring(id.c_str())",
     "a long enough host id nil",
     "std.wstring used after it was destroyed"},
    {"a slot read through a call operator that takes its object first keeps the object",
     "local a, b do local s = CShelf() a = s() b = s(1) end collect() result = a.X .. ' ' .. b.Y",
     "3 4"},
    {"a walk of the achievements' settings ends once they changed",
     "local it = lend_achievements().GetAchievementSettingsIterator() local before = tostring(it.Get().first)"
     " change_achievements() local ended, after = it.IsEnd(), it.Get()"
     " result = before .. ' ' .. tostring(ended) .. ' ' .. tostring(after)",
     "first true nil",
     "IteratorT: error - the iterator's element left its list or the list was destroyed.\n"
     "IteratorT: error - 'Get' at the end of the list."},
    {"a settings value's text kept across CopyTo into its group reads nil once the pool may free it",
     "local src = oxel.core.CSettingsGroup('src') src.AddValue('k1', 'the text that replaces it')"
     " local g = oxel.core.CSettingsGroup('g') for i = 1, 200 do g.AddValue('k' .. i, 'a pooled settings text ' .. i) end"
     " local a = g.GetValue('k1') local before = a.c_str() src.CopyTo(g) collect()"
     " result = before .. ' ' .. tostring(a.c_str()) .. ' ' .. g.GetValue('k1').c_str()",
     "a pooled settings text 1 nil the text that replaces it",
     "std.wstring used after it was destroyed"},
    {"a found settings value stays read-only: __const(v, false) on it or on its cast is refused, and no other"
     " group's text changes",
     "local a, b = oxel.core.CSettingsGroup('a'), oxel.core.CSettingsGroup('b') a.AddValue('y', 'one pooled text')"
     " b.AddValue('y', 'one pooled text') local v = a.GetValue('y') local w = __const(v, false)"
     " local c = __const(__cast(v, std.wstring), false) local wrote = pcall(function() w.append('X') end)"
     " local wrote_cast = pcall(function() c.append('X') end) collect()"
     " result = tostring(rawequal(v, w)) .. ' ' .. tostring(wrote) .. ' ' .. tostring(wrote_cast) .. ' '"
     " .. b.GetValue('y').c_str() .. ' ' .. a.GetValue('y').c_str() .. ' ' .. v.c_str()",
     "true true true one pooled text one pooled text one pooled text",
     "__const: error - the record reads storage that others share; it stays read-only.\n"
     "__const: error - the record reads storage that others share; it stays read-only.\n"
     "Can't match method to call 'std.wstring.append const', candidates are:\n"
     "Can't match method to call 'std.wstring.append const', candidates are:"},
    {"a found settings value stays read-only through __cast_unsafe: __const on the unsafe record is refused",
     "local a, b = oxel.core.CSettingsGroup('a'), oxel.core.CSettingsGroup('b') a.AddValue('y', 'one pooled text')"
     " b.AddValue('y', 'one pooled text') local u = __cast_unsafe(a.GetValue('y'), std.wstring)"
     " local w = __const(u, false) local wrote = pcall(function() w.append('X') end) collect()"
     " result = tostring(rawequal(u, w)) .. ' ' .. tostring(wrote) .. ' ' .. b.GetValue('y').c_str() .. ' '"
     " .. a.GetValue('y').c_str()",
     "true true one pooled text one pooled text",
     "__const: error - the record reads storage that others share; it stays read-only.\n"
     "Can't match method to call 'std.wstring.append const', candidates are:"},
    {"a clip object's sound kept after UnsetSound reads nil, also made writable",
     "local o = oxel.misc.anim.CImageObject() o.SetSound(1, 'snd_one') local r = o.GetSound(1)"
     " local w = __const(o.GetSound(1), false) local before = r.c_str() o.UnsetSound(1)"
     " local wrote = pcall(function() w.append('X') end) collect()"
     " result = before .. ' ' .. tostring(r.c_str()) .. ' ' .. tostring(r.size()) .. ' ' .. tostring(wrote)"
     " .. ' ' .. o.GetSound(1).size()",
     "snd_one nil nil true 0",
     "std.string used after it was destroyed\n"
     "std.string used after it was destroyed"},
    {"a clip object's long sound, set from a kept text, reads nil once unset; the text given stays the script's",
     "local o = oxel.misc.anim.CImageObject() local s = std.string(string.rep('x', 65536)) o.SetSound(0, s)"
     " local r = o.GetSound(0) local before = r.size() o.UnsetSound(0) collect()"
     " result = before .. ' ' .. tostring(r.c_str()) .. ' ' .. s.size() .. ' ' .. o.GetSound(0).size()",
     "65536 nil 65536 0",
     "std.string used after it was destroyed"},
    {"a clip object's sound replaced by SetSound reads the new one; one set again after UnsetSound reads nil",
     "local o = oxel.misc.anim.CImageObject() o.SetSound(1, 'snd_one') local r = o.GetSound(1)"
     " o.SetSound(1, 'snd_two') o.SetSound(2, 'snd_three') local replaced = r.c_str() o.UnsetSound(1)"
     " o.SetSound(1, 'snd_four') collect()"
     " result = replaced .. ' ' .. tostring(r.c_str()) .. ' ' .. o.GetSound(1).c_str() .. ' ' .. o.GetSound(2).c_str()",
     "snd_two nil snd_four snd_three",
     "std.string used after it was destroyed"},
    {"a clip object's sound kept across a Load reads nil; the loaded ones read",
     "local o = oxel.misc.anim.CImageObject() o.SetSound(1, 'snd_one') local r = o.GetSound(1)"
     " local e = oxel.core.CSettingsGroup('image') local sd = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('sd'))"
     " sd.get().AddValue('k', '2') sd.get().AddValue('id', 'snd_loaded') e.AddChild(sd, '')"
     " o.Load(e, lend_paths()) collect()"
     " result = tostring(r.c_str()) .. ' ' .. o.GetSound(2).c_str() .. ' ' .. o.GetSound(1).size()",
     "nil snd_loaded 0",
     "std.string used after it was destroyed"},
    {"a clip object's sound keeps the object the script made; one kept past a compiled owner's object reads nil",
     "local r do local o = oxel.misc.anim.CImageObject() o.SetSound(1, 'snd_one') r = o.GetSound(1) end collect()"
     " local lent = lend_clip() lent.SetSound(3, 'snd_lent') local l = lent.GetSound(3) drop_clip()"
     " result = r.c_str() .. ' ' .. tostring(l.c_str())",
     "snd_one nil",
     "std.string used after it was destroyed"},
    {"a string table's text kept across a load of another file reads nil; a missing id's text is the script's own",
     "local first, second = string_files() local t = oxel.misc.CStringTable() t.SetFileName(first)"
     " local s = t.GetString(1) local before = s.c_str() t.SetFileName(second) collect()"
     " local seven, eight = t.GetString(7), t.GetString(8)"
     " result = before .. ' ' .. tostring(s.c_str()) .. ' ' .. t.GetString(1).c_str() .. ' ' .. seven.c_str()",
     "the first file's text nil the second file's text String \"$7\" has not found!",
     "std.wstring used after it was destroyed"},
    {"past 256 kept texts of missing ids the oldest goes and reads nil; the others still read",
     "local t = oxel.misc.CStringTable() local first, second = t.GetString(1001), t.GetString(1002)"
     " local before = first.c_str() for id = 1003, 1256 do t.GetString(id) end t.GetString(1001)"
     " local newest = t.GetString(1256) local last = t.GetString(1257) collect()"
     " result = before .. ' ' .. tostring(first.c_str()) .. ' ' .. second.c_str() .. ' ' .. newest.c_str() .. ' '"
     " .. last.c_str() .. ' ' .. t.GetString(1001).c_str()",
     "String \"$1001\" has not found! nil String \"$1002\" has not found! String \"$1256\" has not found! "
     "String \"$1257\" has not found! String \"$1001\" has not found!",
     "std.wstring used after it was destroyed"},
    {"a group handed to SettingsGroupPtrT twice, added twice and shared from its parent has one owner",
     "local root = oxel.core.CSettingsGroup('root') local g = oxel.core.CSettingsGroup('g')"
     " local p1, p2 = oxel.core.SettingsGroupPtrT(g), oxel.core.SettingsGroupPtrT(g)"
     " root.AddChild(g, 'a') root.AddChild(g, 'b')"
     " local p3 = oxel.core.SettingsGroupPtrT(__const(root.GetFirstChildRef(), false))"
     " p1, p2, p3, g = nil, nil, nil, nil collect()"
     " result = root.EnumChildren('') .. ' ' .. root.GetNamedChild('b', false).GetId().c_str()",
     "2 g"},
    {"a group handed over through a record that does not own it is refused, and its owner keeps it",
     "local r = oxel.core.CSettingsGroup('r') local cast = __cast(r, oxel.core.CSettingsGroup)"
     " local p = oxel.core.SettingsGroupPtrT(cast) cast = nil collect() result = tostring(p) .. ' ' .. r.GetId().c_str()",
     "nil r",
     "SettingsGroupPtrT: error - the record does not own the group; it is not taken over."},
    {"a settings child kept past its parent has no parent and still takes children",
     "local kid = oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('kid'))"
     " do local root = oxel.core.CSettingsGroup('root') root.AddChild(kid, 'kid') end collect()"
     " kid.get().AddChild(oxel.core.SettingsGroupPtrT(oxel.core.CSettingsGroup('grandchild')), '')"
     " result = kid.get().EnumChildren('') .. ' ' .. tostring(kid.get().GetNextSiblingRef())",
     "1 nil"},
    {"a path point read after an append that is still to refit is written back unchanged",
     "local p = oxel.misc.anim.CPath() p.AddAbsPoint(V(0, 0), V(0, 0), V(0, 0))"
     " local b = p.AddAbsPoint(V(100, 100), V(100, 100), V(100, 100)) p.AddAbsPoint(V(400, 200), V(400, 200), V(400, 200))"
     " local read = b.Pos.X .. ',' .. b.Pos.Y local mid = p.GetPosByCoef(0.5)"
     " p.SetPoint(b, oxel.misc.anim.CPath.Point(b)) local r = p.GetBoundRect() local after = p.GetPosByCoef(0.5)"
     " result = read .. ' ' .. b.Pos.X .. ',' .. b.Pos.Y .. ' ' .. r.Width .. 'x' .. r.Height .. ' '"
     " .. tostring(after.X == mid.X and after.Y == mid.Y)",
     "0.25,0.5 0.25,0.5 400x200 true"},
    {"finalisers that raise in a collection run by compiled code are each reported once",
     "doomed = {} for i = 1, 200 do local p = newproxy(true) getmetatable(p).__gc = function() error('finaliser', 0) end"
     " doomed[i] = p end result = #doomed",
     "200", RaisingFinalisers.c_str()},
};

// Owns the script host and the compiled objects that scripts borrow. The lenders put an object's
// record into a script while the unique_ptr here stays its owner, so a row can end the object with
// a drop_ function between two reads and see what the kept record does.
class RecordLifetime : public oxel::test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function alone, so without this
        // check the host would be built on a half-made environment.
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CRecordsLua>();
        oxel::lua::RegisterFrameworkApi(*Lua);
        RegisterLuaApi(*Lua);
        auto* shelf = new tether::impl::CustomClass<CShelf>("CShelf");
        using Slot = oxel::misc::Vector<float>&;
        // operator() is overloaded, so each cast names the form whose address is taken. All three
        // go under the one call operator, and a script's s() or s(1) is matched against them by
        // its arguments.
        shelf->Constructor<>()
            ->Operator(tether::impl::OperatorCall, static_cast<Slot (CShelf::*)()>(&CShelf::operator()))
            ->Operator(tether::impl::OperatorCall, static_cast<Slot (CShelf::*)(int)>(&CShelf::operator()))
            ->Operator(tether::impl::OperatorCall, static_cast<Slot (CShelf::*)(const char*)>(&CShelf::operator()));
        // The empty declaration name leaves the class without a namespace, so scripts write
        // CShelf() where other classes need a prefix, as in oxel.misc.Poly4().
        Lua->Insert(tether::Declare("")->AddClass(shelf));
        // These lambdas capture nothing, which lets them convert to the plain function pointer
        // Lender; the fixture therefore comes in as an argument. What they return is the number of
        // values left on the Lua stack as results, as for a lua_CFunction.
        AddLender("lend_clip", [](RecordLifetime& _test, lua_State* _state) {
            // Each call makes a new clip and destroys the one lent before, so records from an
            // earlier loan have lost their object even without drop_clip.
            _test.Clip = std::make_unique<oxel::misc::anim::CImageObject>();
            // 28 characters are more than the common std::string implementations hold inside the
            // object, so the text has a heap block of its own that goes with the clip. The row
            // that reads the id expects these very words.
            _test.Clip->SetId("a long enough clip object id");
            // Clip remains the owner, so the record must not delete the object when it is
            // collected; that would free it twice. It is lent as the base type CClipObject,
            // although the object is a CImageObject.
            return tether::impl::PushUnbound<oxel::misc::anim::CClipObject*>(*_test.Lua, _state, _test.Clip.get());
        });
        AddLender("drop_clip", [](RecordLifetime& _test, lua_State*) {
            // The object goes while the script still holds records into it, which is the moment
            // these rows are about. A second call, or one without a loan, does nothing, since
            // reset on an empty pointer has no effect.
            _test.Clip.reset();
            return 0;
        });
        // Needs no drop partner: Paths is a member and lives as long as the fixture, longer than
        // the host that holds the record.
        AddLender("lend_paths", [](RecordLifetime& _test, lua_State* _state) {
            return tether::impl::PushUnbound<oxel::misc::anim::CClipObject::LoadPathHelper*>(*_test.Lua, _state,
                                                                                            &_test.Paths);
        });
        AddLender("lend_host", [](RecordLifetime& _test, lua_State* _state) {
            // A second script host beside the one the rows run in, so a script can end it without
            // pulling its own state away. Its id is wide text, hence std.wstring in the row's
            // report where the clip's id gives std.string.
            _test.Host = std::make_unique<oxel::lua::CLua>(L"a long enough host id", false);
            return tether::impl::PushUnbound<oxel::lua::CLua*>(*_test.Lua, _state, _test.Host.get());
        });
        AddLender("drop_host", [](RecordLifetime& _test, lua_State*) {
            _test.Host.reset();
            return 0;
        });
        AddLender("lend_achievements", [](RecordLifetime& _test, lua_State* _state) {
            // Comes before LoadSettings, which works on the Achievements member and would
            // dereference null otherwise. Each loan starts from a fresh object with the one entry
            // "first".
            _test.Achievements = std::make_unique<CAchievements>();
            _test.LoadSettings(FirstSettings);
            return tether::impl::PushUnbound<CAchievements*>(*_test.Lua, _state, _test.Achievements.get());
        });
        AddLender("change_achievements", [](RecordLifetime& _test, lua_State*) {
            // Reloads the same object, so the owner survives and only its list changes: the kept
            // iterator gives "first" before, then true from IsEnd with one report and nil from Get
            // with another. A script has to call lend_achievements first, because the member is
            // empty until then.
            _test.LoadSettings(LaterSettings);
            return 0;
        });
        AddLender("string_files", [](RecordLifetime& _test, lua_State* _state) {
            // Both files use id 1 with different texts, so after the second load GetString(1)
            // shows which file is in force, while the text kept from the first must read nil.
            // Neither holds 7, which is how the row gets the text for a missing id.
            const std::string first =
                _test.Files.Write("first.xml", "<strings><string id=\"1\">the first file's text</string></strings>");
            const std::string second =
                _test.Files.Write("second.xml", "<strings><string id=\"1\">the second file's text</string></strings>");
            // lua_pushstring copies, so the two local strings may end with this call. The order
            // matches the script's "local first, second", and the 2 returned below must match the
            // number of pushes.
            lua_pushstring(_state, first.c_str());
            lua_pushstring(_state, second.c_str());
            return 2;
        });
    }

    void TearDown() override
    {
        // The host goes first, so that finalisers run at its end still find the objects its
        // records point into. Left to the destructor, members would go in reverse order of
        // declaration, with Achievements, Host and Clip before Lua. The resets also work when
        // SetUp stopped early, as the pointers are then empty.
        Lua.reset();
        Achievements.reset();
        Host.reset();
        Clip.reset();
        CWidgetFixture::TearDown();
    }

    // A global function of the scripts that lends them an object the test owns, or takes it back.
    using Lender = int (*)(RecordLifetime&, lua_State*);
    // Makes a global function out of a plain pointer: fixture and lender travel as the closure's
    // two upvalues, and CallLender reads them back. lua_pushcclosure takes both values off the
    // stack and lua_setglobal takes the closure, so the stack ends as it began.
    void AddLender(const char* _name, Lender _lender)
    {
        lua_State* state = Lua->GetLuaState();
        // Light userdata is a bare pointer to Lua, with no finaliser and no ownership, so the
        // fixture has to outlive the scripts' calls; TearDown ends the host before the fixture is
        // destroyed.
        lua_pushlightuserdata(state, this);
        lua_pushlightuserdata(state, reinterpret_cast<void*>(_lender));
        lua_pushcclosure(state, &CallLender, 2);
        lua_setglobal(state, _name);
    }
    // Static, since Lua calls a plain function that gets nothing but the state. The upvalue
    // numbers follow the order of the pushes in AddLender: 1 is the fixture, 2 the lender. The
    // lender's return value goes straight back to Lua as the number of results.
    static int CallLender(lua_State* _state)
    {
        auto* test = static_cast<RecordLifetime*>(lua_touserdata(_state, lua_upvalueindex(1)));
        const auto lender = reinterpret_cast<Lender>(lua_touserdata(_state, lua_upvalueindex(2)));
        return lender(*test, _state);
    }

    void LoadSettings(const char* _file)
    {
        // The folder ends with this call, so the settings must be read completely inside
        // Achievements->LoadSettings().
        const oxel::test::CTempDir folder;
        folder.Write("properties/achievements.xml", _file);
        // Achievements->LoadSettings() is given no path, so the file is found through the working
        // directory, under properties/achievements.xml. The object needs a name to last until the
        // end of the function, and standing after folder it is destroyed first, while the folder
        // still exists.
        const oxel::test::CCurrentDir current(folder.Path());
        Achievements->LoadSettings();
    }

    // What the game does at quit: the scripts' garbage collected from compiled code.
    void CollectDoomed()
    {
        lua_State* state = Lua->GetLuaState();
        // The last row leaves its 200 proxies in the global doomed, which keeps them alive while
        // the script runs. Clearing it makes them garbage, so their finalisers run in the
        // collection below. Where no row has set doomed, this changes nothing.
        lua_pushnil(state);
        lua_setglobal(state, "doomed");
        // Goes through the binding and not straight to lua_gc: in Lua 5.1 a finaliser's error
        // passes to whoever started the collection, and outside a protected call it would end in
        // the panic function. The last row expects 200 reports instead, one for each proxy.
        tether::CollectGarbage(*Lua);
    }

    // Finds no path: the loads of the rows name none.
    struct CNoPaths : oxel::misc::anim::CClipObject::LoadPathHelper
    {
        oxel::misc::anim::CPathObject* GetPathObject(const std::wstring&) override { return nullptr; }
    };

    std::unique_ptr<CRecordsLua> Lua;
    CNoPaths Paths;
    // Made as a CImageObject but held by its base type, so CClipObject needs a virtual destructor
    // for drop_clip and TearDown to destroy the whole object.
    std::unique_ptr<oxel::misc::anim::CClipObject> Clip;
    std::unique_ptr<oxel::lua::CLua> Host;
    std::unique_ptr<CAchievements> Achievements;
    // The string table opens its files after string_files has returned, so unlike the folder in
    // LoadSettings this one lasts as long as the fixture.
    oxel::test::CTempDir Files;
};

// The row on missing ids counts out its limit: 1001 and 1002, then 1003 to 1256, make 256 texts.
// Asking for 1001 again does not make it younger, so 1257, the 257th, pushes it out and the kept
// first reads nil, while second still reads. The result reads second before it asks for 1001 once
// more, since that new text would be the next to push one out.
TEST_F(RecordLifetime, NoRecordOutlivesWhatItPointsInto)
{
    // CollectDoomed goes in as a callback because the last row needs a collection started by
    // compiled code, not by a script's collect(). Among the rows, the one on refitting rests on
    // coordinates relative to the path's bounds: points at 0,0, 100,100 and 400,200 span 400x200,
    // so b reads 100/400 = 0.25 and 100/200 = 0.5. Writing b back must leave those numbers, the
    // bounds and the position at 0.5 as they were.
    oxel::test::ExpectLifetimeRows(*Lua, RecordCases, Prelude, [this] { CollectDoomed(); });
}

}  // namespace
}  // namespace brim
