// Scripts walk the framework's and the scene's lists as lists: a position stays on its element
// while other elements come and go, and only a position whose own element left, or whose list
// went, is at its end, reported once. One table of walks runs over four lists: a widget's
// children, a scene's objects, a level's scenes and the time line's bars.
#include "binding/Tether.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/lua/RegisterFramework.h"
#include "scene/RegisterScene.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/TimeLineWindow.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace {

using oxel::test::CTextReportingLua;

// What every list gives the walks: make(names) returns the list's owner with those elements in
// that order; walk, label, remove, add_end, add_front (nil where the list only appends), clear,
// and destroy(h), which lets h.owner and its list go.
const char* const Common = R"(
function collect() collectgarbage() collectgarbage() end
function text(s) if type(s) == 'string' then return s end return s.c_str() end
function find(owner, name)
    local it = walk(owner)
    while not it.IsEnd() do if label(it.Get()) == name then return it.Get() end it.Next() end
end
function count(owner)
    local n, it = 0, walk(owner)
    while not it.IsEnd() do n = n + 1 it.Next() end
    return n
end
)";

const char* const WidgetChildren = R"(
-- Higher layers come first, so each name's layer puts it in its place.
local function child(name, layer) local c = oxel.gui.CWidget(name, 0, 0) c.SetLayer(layer) return c end
function make(names)
    local p = oxel.gui.CWidget('p', 0, 0)
    for i, name in ipairs(names) do p.AddWidget(child(name, 10 - i)) end
    return p
end
function walk(p) return p.GetWidgets() end
function label(e) return text(e.GetId()) end
function remove(p, e) p.RemoveWidget(e) p.Update() end
function add_end(p, name) p.AddWidget(child(name, 1)) end
function add_front(p, name) p.AddWidget(child(name, 20)) end
function clear(p) p.RemoveAllWidgets() end
function destroy(h) h.owner = nil collect() end
)";

const char* const SceneObjects = R"(
local function object(name) local o = zorn.CImageObject() o.SetId(name) return o end
function make(names)
    local s = zorn.CScene()
    for _, name in ipairs(names) do s.InsertObject(object(name), nil) end
    return s
end
function walk(s) return s.GetObjects() end
function label(e) return text(e.get().GetId()) end
function remove(s, e) s.RemoveObject(e.get()) end
function add_end(s, name) s.InsertObject(object(name), nil) end
function add_front(s, name) s.InsertObject(object(name), s.GetObjects().Get().get()) end
function clear(s) local all = {} local it = walk(s) while not it.IsEnd() do all[#all + 1] = it.Get() it.Next() end
    for _, e in ipairs(all) do remove(s, e) end end
function destroy(h) h.owner = nil collect() end
)";

const char* const LevelScenes = R"(
local function scene(name) local s = zorn.CScene() s.SetId(name) return s end
function make(names)
    local l = zorn.CLevel()
    for _, name in ipairs(names) do l.InsertScene(scene(name), nil) end
    return l
end
function walk(l) return l.GetScenes() end
function label(e) return text(e.get().GetId()) end
function remove(l, e) l.RemoveScene(e.get()) end
function add_end(l, name) l.InsertScene(scene(name), nil) end
function add_front(l, name) l.InsertScene(scene(name), l.GetScenes().Get().get()) end
function clear(l) local all = {} local it = walk(l) while not it.IsEnd() do all[#all + 1] = it.Get() it.Next() end
    for _, e in ipairs(all) do remove(l, e) end end
function destroy(h) h.owner = nil collect() end
)";

// The time line comes from a window the test shows for each row; only the window holds it.
const char* const TimeLineBars = R"(
function make(names)
    local t = new_time_line()
    for i, name in ipairs(names) do t.AddAnimationBar(name, i) end
    return t
end
function walk(t) return t.GetAnimationBars() end
function label(e) return tostring(e.second.GetText()) end
function remove(t, e) t.RemoveAnimationBar(e.first.get()) end
function add_end(t, name) t.AddAnimationBar(name, 9) end
add_front = nil
function clear(t) t.Clear() end
function destroy(h) h.owner = nil empty_window() collect() end
)";

struct ListKind
{
    const char* Name;
    const char* Functions;
};

const ListKind Kinds[] = {
    {"widget children", WidgetChildren},
    {"scene objects", SceneObjects},
    {"a level's scenes", LevelScenes},
    {"the time line's bars", TimeLineBars},
};

struct WalkRow
{
    const char* Name;
    const char* Script;         // sets "result"; a row that needs add_front is skipped without it
    const char* Expected;
    const char* Reports;        // the first lines of the reports, one per line
};

const char* const StaleReport = "IteratorT: error - the iterator's element left its list or the list was destroyed.";

const WalkRow Walks[] = {
    {"an element added at the end at the first step is visited, and so is every other",
     "local h = {owner = make({'a', 'b', 'c'})} local seen, it = {}, walk(h.owner)"
     " while not it.IsEnd() do seen[#seen + 1] = label(it.Get())"
     " if #seen == 1 then add_end(h.owner, 'x') end it.Next() end"
     " result = table.concat(seen, ' ')",
     "a b c x", ""},
    {"an element added in front at the first step leaves the walk to visit all three",
     "if not add_front then result = 'a b c | 4' return end"
     " local h = {owner = make({'a', 'b', 'c'})} local seen, it = {}, walk(h.owner)"
     " while not it.IsEnd() do seen[#seen + 1] = label(it.Get())"
     " if #seen == 1 then add_front(h.owner, 'x') end it.Next() end"
     " result = table.concat(seen, ' ') .. ' | ' .. count(h.owner)",
     "a b c | 4", ""},
    {"each element removed after stepping past it: all four go, with no report",
     "local h = {owner = make({'a', 'b', 'c', 'd'})} local seen, it = {}, walk(h.owner)"
     " while not it.IsEnd() do local e = it.Get() seen[#seen + 1] = label(e) it.Next() remove(h.owner, e) end"
     " collect() result = table.concat(seen, ' ') .. ' | ' .. count(h.owner)",
     "a b c d | 0", ""},
    {"another element removed under the walk is not visited",
     "local h = {owner = make({'a', 'b', 'c', 'd'})} local seen, it = {}, walk(h.owner)"
     " while not it.IsEnd() do seen[#seen + 1] = label(it.Get())"
     " if #seen == 1 then remove(h.owner, find(h.owner, 'c')) end it.Next() end"
     " collect() result = table.concat(seen, ' ') .. ' | ' .. count(h.owner)",
     "a b d | 3", ""},
    {"the walk's own element removed: at its end, reported once",
     "local h = {owner = make({'a', 'b', 'c'})} local it = walk(h.owner) it.Next() remove(h.owner, it.Get())"
     " collect() local first, again = it.IsEnd(), it.IsEnd() result = tostring(first) .. ' ' .. tostring(again)"
     " .. ' | ' .. count(h.owner)",
     "true true | 2", StaleReport},
    {"the list cleared under the walk: at its end, reported once",
     "local h = {owner = make({'a', 'b', 'c'})} local it = walk(h.owner) it.Next() clear(h.owner)"
     " collect() local first, again = it.IsEnd(), it.IsEnd() result = tostring(first) .. ' ' .. tostring(again)"
     " .. ' | ' .. count(h.owner)",
     "true true | 0", StaleReport},
    {"the list destroyed under the walk: at its end, reported once, then a read is one at the end",
     "local h = {owner = make({'a', 'b', 'c'})} local it = walk(h.owner) it.Next() destroy(h)"
     " local first, again = it.IsEnd(), it.IsEnd() local got = it.Get()"
     " result = tostring(first) .. ' ' .. tostring(again) .. ' ' .. tostring(got)",
     "true true nil", "IteratorT: error - the iterator's element left its list or the list was destroyed.\n"
                      "IteratorT: error - 'Get' at the end of the list."},
};

class ListWalks : public oxel::test::CGuiFixture
{
protected:
    void SetUp() override
    {
        CGuiFixture::SetUp();
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<CTextReportingLua>();
        oxel::lua::RegisterFrameworkApi(*Lua);
        zorn::RegisterLuaBindings(*Lua);
        AddFunction("new_time_line", &NewTimeLine);
        AddFunction("empty_window", &EmptyWindow);
        ASSERT_TRUE(Lua->Run(Common));
    }

    void TearDown() override
    {
        Lua.reset();
        CGuiFixture::TearDown();
    }

    void AddFunction(const char* _name, lua_CFunction _function)
    {
        lua_State* state = Lua->GetLuaState();
        lua_pushlightuserdata(state, this);
        lua_pushcclosure(state, _function, 1);
        lua_setglobal(state, _name);
    }
    static ListWalks& Self(lua_State* _state)
    {
        return *static_cast<ListWalks*>(lua_touserdata(_state, lua_upvalueindex(1)));
    }
    // A fresh window with a time line, whose record the script gets.
    static int NewTimeLine(lua_State* _state)
    {
        ListWalks& self = Self(_state);
        self.ShowWindow(oxel::test::TimeLineWindowXml());
        using TimeLine = oxel::gui::CTimeLineWidget;
        return tether::impl::PushUnbound<TimeLine*>(*self.Lua, _state, self.Find<TimeLine>(L"timeline"));
    }
    // The window lets its children go, the time line among them.
    static int EmptyWindow(lua_State* _state)
    {
        Self(_state).m_Window->RemoveAllWidgets();
        return 0;
    }

    std::unique_ptr<CTextReportingLua> Lua;
};

TEST_F(ListWalks, APositionStaysOnItsElementUntilThatElementOrItsListGoes)
{
    for (const ListKind& kind : Kinds)
    {
        SCOPED_TRACE(kind.Name);
        ASSERT_TRUE(Lua->Run(kind.Functions));
        for (const WalkRow& row : Walks)
        {
            SCOPED_TRACE(row.Name);
            Lua->Reports.clear();
            EXPECT_EQ(row.Expected, oxel::test::EvaluateResult(*Lua, row.Script));
            EXPECT_TRUE(Lua->Run("result = nil collect()"));
            std::string reports;
            for (const std::string& report : Lua->Reports)
                reports += report.substr(0, report.find('\n')) + "\n";
            std::string expected = row.Reports;
            if (!expected.empty())
                expected += "\n";
            EXPECT_EQ(expected, reports);
        }
    }
}

// A record of an element read from a walk (a bar's pair, which the list holds by value) reads it
// while other elements come and go, and nil, reported once, after its own element went.
TEST_F(ListWalks, AnElementReadFromAWalkLastsAsLongAsItsElement)
{
    ASSERT_TRUE(Lua->Run(TimeLineBars));
    EXPECT_EQ("a a x nil nil", oxel::test::EvaluateResult(*Lua, R"(
        local t = make({'a', 'b'}) local e = walk(t).Get() local before = label(e)
        add_end(t, 'x') remove(t, find(t, 'b')) local during = label(e)
        local last = label(find(t, 'x')) remove(t, e) collect()
        result = before .. ' ' .. during .. ' ' .. last .. ' ' .. tostring(e.second) .. ' ' .. tostring(e.second))"));
    ASSERT_EQ(1u, Lua->Reports.size()) << oxel::test::JoinLines(Lua->Reports);
    EXPECT_NE(std::string::npos, Lua->Reports[0].find("used after it was destroyed")) << Lua->Reports[0];
}

}  // namespace
