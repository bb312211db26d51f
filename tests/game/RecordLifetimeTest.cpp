// Records that point into other objects never outlive them: a reference read from a record keeps
// that record, a list element is a copy or a checked record, an iterator carries its list's
// version, the metatables' finalisers are the binding's own and run once, a record made
// reachable again by another object's finaliser reads nil, and finalisers that raise in a
// collection run by compiled code are reported, not fatal. Each row is a script, the value it
// leaves in "result" and the reports it must make; the sanitizer build checks that no row
// touches freed memory.
#include "binding/CallLuaFunction.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "game/RegisterGame.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace brim {
namespace {

class CRecordsLua : public oxel::test::CTextReportingLua
{
public:
    CRecordsLua() : CTextReportingLua(L"records") {}
};

const char* const Prelude = R"(
function collect() collectgarbage() collectgarbage() end
V = oxel.misc.FloatVector
)";

// 200 finalisers that raise, each reported once when compiled code collects them.
const std::string RaisingFinalisers = [] {
    std::string reports;
    for (int i = 0; i < 200; ++i)
        reports += "finaliser\n";
    return reports;
}();

const oxel::test::LifetimeRow RecordCases[] = {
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
    {"a walk of a scene's objects ends once an object is removed under it",
     "local s = zorn.CScene() s.InsertObject(zorn.CSceneGroup(), nil) s.InsertObject(zorn.CSceneGroup(), nil) collect()"
     " local it = s.GetObjects() s.RemoveObject(it.Get().get()) collect() it.Next()"
     " result = tostring(it.IsEnd())",
     "true",
     "IteratorT: error - the iterator's list changed or was destroyed.\n"
     "IteratorT: error - the iterator's list changed or was destroyed."},
    {"a cast of an owned vector keeps the vector it came from",
     "local c do local v = V(1, 2) c = __cast(v, V) end collect() result = c.X .. ' ' .. c.Y", "1 2"},
    {"a record's metatable shows scripts no finaliser and no lookups",
     "local mt = getmetatable(oxel.gui.CWidget('w', 0, 0)) result = tostring(mt.__gc) .. tostring(mt.__index)",
     "nilnil"},
    {"a widget's finaliser leaves a vector alone",
     "local v = V(1, 2) debug.getmetatable(oxel.gui.CWidget('w', 0, 0)).__gc(v) collect() result = v.X .. ' ' .. v.Y",
     "1 2"},
    {"finalisers that raise in a collection run by compiled code are each reported once",
     "doomed = {} for i = 1, 200 do local p = newproxy(true) getmetatable(p).__gc = function() error('finaliser', 0) end"
     " doomed[i] = p end result = #doomed",
     "200", RaisingFinalisers.c_str()},
};

class RecordLifetime : public oxel::test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CRecordsLua>();
        oxel::lua::RegisterFrameworkApi(*Lua);
        RegisterLuaApi(*Lua);
    }

    void TearDown() override
    {
        Lua.reset();
        CWidgetFixture::TearDown();
    }

    // What the game does at quit: the scripts' garbage collected from compiled code.
    void CollectDoomed()
    {
        lua_State* state = Lua->GetLuaState();
        lua_pushnil(state);
        lua_setglobal(state, "doomed");
        tether::CollectGarbage(*Lua);
    }

    std::unique_ptr<CRecordsLua> Lua;
};

TEST_F(RecordLifetime, NoRecordOutlivesWhatItPointsInto)
{
    oxel::test::ExpectLifetimeRows(*Lua, RecordCases, Prelude, [this] { CollectDoomed(); });
}

}  // namespace
}  // namespace brim
