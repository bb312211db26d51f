// Calls from compiled code into Lua while Lua runs out of memory: every entry that allocates
// (finding the function, pushing its arguments, making records, collecting garbage) is walked
// with its allocations refused from the first on, then the second on, and so on, until it runs
// whole. Each time the process must survive, the call must say it failed, and the host must go
// on running scripts.
#include "binding/CallLuaFunction.h"
#include "framework/core/Settings.h"
#include "framework/gui/LuaWidget.h"
#include "framework/gui/Widget.h"
#include "framework/lua/RegisterFramework.h"
#include "game/RegisterGame.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/game/support/FieldFixture.h"
#include "tests/support/FailingAllocator.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace brim {
namespace {

using oxel::gui::CBaseWidget;
using oxel::gui::CLuaWidget;
using oxel::gui::CWidget;

class CStarvedHostFixture;

// One entry into Lua. Setup runs once on the fresh host (and Table, when set, becomes the
// widget's table); Before runs ahead of every attempt. The call gives its own verdict (a
// call without one gives true); once it ran whole, Check (a Lua expression) gives Expected.
struct StarvedCall
{
    const char* Name;
    const char* Setup;
    const char* Table;
    const char* Before;
    bool HasVerdict;
    bool (*Call)(CStarvedHostFixture&);
    const char* Check;
    const char* Expected;
};

void PrintTo(const StarvedCall& _call, std::ostream* _out)
{
    *_out << _call.Name;
}

// Where the sweep is, for a panic to say before the process ends.
std::string g_Attempt;

int Panic(lua_State* _state)
{
    const char* message = lua_tostring(_state, -1);
    std::fprintf(stderr, "Lua panicked at %s: %s\n", g_Attempt.c_str(), message ? message : "(no text)");
    std::fflush(stderr);
    std::abort();
}

// Allocations a call makes are far fewer; reaching this means the sweep never ends.
constexpr size_t MaxFailurePoint = 5000;

// A host "starved" whose allocations the test refuses, with the framework's and the game's
// script API, a field, a Lua widget of that host and a plain child widget.
class CStarvedHostFixture : public test::CFieldFixture
{
public:
    CStarvedHostFixture()
    {
        lua_State* state = lua_newstate(&oxel::test::CFailingAllocator::Allocate, &Allocator);
        lua_atpanic(state, &Panic);
        Host = std::make_unique<oxel::test::CTextReportingLua>(L"starved", state);
        oxel::lua::RegisterFrameworkApi(*Host);
        RegisterLuaApi(*Host);
        MakeField();
        Element.AddValue(L"lua", L"starved");
        Element.AddValue(L"lua_overload_table", L"W");
        Widget->SetLua(L"starved");
        Folder.Write("starved.lua", "seen = 'loaded ' .. string.rep('x', 3)");
    }
    ~CStarvedHostFixture() override
    {
        Host.reset();                           // the records' counts go back as the state closes
        g_Attempt.clear();
    }

    // Runs a chunk with every allocation granted.
    void Run(const std::string& _code) { ASSERT_TRUE(Host->Run(_code)) << _code << "\n" << Reports(); }

    // The text of a Lua expression.
    std::string Evaluate(const std::string& _expression)
    {
        if (!Host->Run("evaluated = tostring(" + _expression + ")"))
            return "<error>";
        lua_State* state = Host->GetLuaState();
        lua_getglobal(state, "evaluated");
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    CGameField& GameField() { return Field(); }

    std::string Reports() const
    {
        std::string joined;
        for (const std::string& report : Host->Reports)
            joined += report + "\n";
        return joined;
    }

    oxel::test::CFailingAllocator Allocator;    // outlives the host's state
    oxel::core::CSettingsGroup Element{L"widget"};
    boost::intrusive_ptr<CWidget> Child{new CWidget(L"kid", CWidget::LayerTop, 0)};
    boost::intrusive_ptr<CLuaWidget> Widget{new CLuaWidget(L"scripted", CWidget::LayerTop, 0)};
    std::unique_ptr<oxel::test::CTextReportingLua> Host;
};

class LuaOutOfMemory : public CStarvedHostFixture, public testing::WithParamInterface<StarvedCall>
{
};

// What each function notes: its arguments, each shown by tostring, joined by spaces.
constexpr const char* NoteArguments = R"lua(
    function Note(prefix, ...)
        local parts = { prefix }
        for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
        seen = table.concat(parts, ' ')
        return true
    end
)lua";

const StarvedCall Calls[] = {
    {"LuaRunsAChunk", "", nullptr, "", true,
     [](CStarvedHostFixture& _test) { return _test.Host->Run("seen = 'ran ' .. string.rep('x', 3)"); }, "seen",
     "ran xxx"},
    {"LuaConstructsRecords", "", nullptr, "", true,
     [](CStarvedHostFixture& _test) {
         return _test.Host->Run("local w = oxel.gui.CWidget('made', 0, 0) local p = oxel.misc.Poly4() "
                                "local t = oxel.graphics.CAnimatedTexture() "
                                "seen = w.GetId().c_str() .. ' ' .. t.EnumFrames() .. ' ' .. p.Point(1).X");
     },
     "seen", "made 0 0"},
    {"LuaLoadsAScriptFile", "", nullptr, "", false,
     [](CStarvedHostFixture& _test) {
         _test.Host->LoadScript(L"starved.lua");
         return true;
     },
     "seen", "loaded xxx"},
    {"CallLuaFunctionByDottedPath", "deep = { inner = {} } function deep.inner.Touch() seen = 'touched' end", nullptr,
     "", false,
     [](CStarvedHostFixture& _test) {
         tether::CallLuaFunction(*_test.Host, "deep.inner.Touch", 0);
         return true;
     },
     "seen", "touched"},
    {"CallLuaFunctionWithPlainValues", "function Values(...) return Note('values', ...) end", nullptr, "", true,
     [](CStarvedHostFixture& _test) {
         return tether::CallLuaFunction<bool>(*_test.Host, "Values", 9, 7, 2.5f, true, CBaseWidget::RightButton,
                                              L'\u00e9', 'c', std::string("text"), "narrow", L"wide");
     },
     "seen", "values 7 2.5 true 1 \xc3\xa9 c text narrow wide"},
    {"CallLuaFunctionMakingASharedTexture",
     "function MakeTexture() local texture = oxel.graphics.CAnimatedTexture() "
     "  return Note('texture', texture.EnumFrames()) end",
     nullptr, "", true,
     [](CStarvedHostFixture& _test) { return tether::CallLuaFunction<bool>(*_test.Host, "MakeTexture", 0); }, "seen",
     "texture 0"},
    {"CallLuaFunctionTakingAText", "function Text(n) return 'text ' .. n end", nullptr, "", true,
     [](CStarvedHostFixture& _test) {
         return tether::CallLuaFunction<std::string>(*_test.Host, "Text", 1, 5) == "text 5";
     },
     "Text(6)", "text 6"},
    {"CallLuaHookWithRecords",
     "hooks = {} function hooks.Objects(v, text, element, child, none, field) "
     "  seen = string.format('%g,%g %s %s %s %s %s', v.X, v.Y, text.c_str(), __get_type(element), "
     "                       child.GetId().c_str(), tostring(none), __get_type(field)) "
     "  return true "
     "end",
     nullptr, "", true,
     [](CStarvedHostFixture& _test) {
         return tether::CallLuaHook<bool>(*_test.Host, "hooks", "Objects", 6, oxel::misc::Vector<float>(1.5f, 2.0f),
                                          std::wstring(L"words"), &_test.Element, _test.Child.get(),
                                          static_cast<CWidget*>(nullptr), &_test.GameField());
     },
     "seen", "1.5,2 words oxel.core.CSettingsGroup kid nil brim.CGameField"},
    {"CallLuaHookThroughMetatables",
     "proxied = setmetatable({}, { __index = function(t, name) "
     "  return function(n) return Note('proxied ' .. name, n) end end }) "
     "holder = setmetatable({}, { __index = function(t, name) if name == 'hooks' then return proxied end end })",
     nullptr, "", true,
     [](CStarvedHostFixture& _test) { return tether::CallLuaHook<bool>(*_test.Host, "holder.hooks", "Any", 1, 42); },
     "seen", "proxied Any 42"},
    {"LuaWidgetFindsItsInstanceTable",
     "W = {} function W.__CreateInstance() "
     "  made = (made or 0) + 1 "
     "  local name = 'instance_' .. made "
     "  _G[name] = setmetatable({}, { __index = W }) "
     "  return name "
     "end",
     nullptr, "", true,
     [](CStarvedHostFixture& _test) {
         _test.Widget->SetOverloadTable("W");
         return _test.Widget->GetOverloadTable() != "W";
     },
     "type(_G[made > 0 and 'instance_' .. made or 'none'])", "table"},
    {"LuaWidgetLoads",
     "W = {} function W.__CreateInstance() end "
     "function W.Load(self, element, templates) "
     "  return Note('load ' .. self.GetId().c_str(), __get_type(element), __get_type(templates)) "
     "end",
     nullptr, "", false,
     [](CStarvedHostFixture& _test) {
         _test.Widget->Load(_test.Element, oxel::core::CSettingsGroup::GetEmptyGroup());
         return true;
     },
     "seen", "load scripted oxel.core.CSettingsGroup oxel.core.CSettingsGroup"},
    {"LuaWidgetUpdates",
     "W = {} function W.__CreateInstance() end "
     "function W.DoUpdate(self) return Note('update ' .. self.GetId().c_str()) end",
     "W", "", false,
     [](CStarvedHostFixture& _test) {
         _test.Widget->DoUpdate();
         return true;
     },
     "seen", "update scripted"},
    {"LuaWidgetDraws",
     "W = {} function W.__CreateInstance() end "
     "function W.DoDraw(self, renderer) return Note('draw ' .. self.GetId().c_str(), renderer) end",
     "W", "", false,
     [](CStarvedHostFixture& _test) {
         _test.Widget->DoDraw(nullptr);
         return true;
     },
     "seen", "draw scripted nil"},
    {"LuaWidgetTakesAMouseButton",
     "W = {} function W.__CreateInstance() end "
     "function W.OnMouseDown(self, p, button, modifiers, broadcast) "
     "  return Note('down ' .. p.X .. ',' .. p.Y, button, modifiers, broadcast) "
     "end",
     "W", "", true,
     [](CStarvedHostFixture& _test) {
         return _test.Widget->OnMouseDown(oxel::misc::Vector<int>(3, -4), CBaseWidget::MiddleButton, 1, false);
     },
     "seen", "down 3,-4 2 1 false"},
    {"LuaWidgetHearsAChildAction",
     "W = {} function W.__CreateInstance() end "
     "function W.OnChildAction(self, action, child) "
     "  return Note(action.c_str(), child.GetId().c_str()) "
     "end",
     "W", "", false,
     [](CStarvedHostFixture& _test) {
         _test.Widget->OnChildAction(L"pressed", _test.Child.get());
         return true;
     },
     "seen", "pressed kid"},
    {"SetLuaGameField", "game = { level = 1 }", nullptr, "", true,
     [](CStarvedHostFixture& _test) { return SetLuaGameField(*_test.Host, &_test.GameField()); },
     "__get_type(game.field) .. ' ' .. game.level", "brim.CGameField 1"},
    {"SetLuaGameFieldMakingTheGameTable", "", nullptr, "game = nil", true,
     [](CStarvedHostFixture& _test) { return SetLuaGameField(*_test.Host, &_test.GameField()); },
     "__get_type(game.field)", "brim.CGameField"},
    {"CollectGarbageRunningFinalisers",
     "function MakeGarbage() "
     "  for i = 1, 3 do "
     "    local proxy = newproxy(true) "
     "    getmetatable(proxy).__gc = function() "
     "      local t = { string.rep('x', 64) .. i } "
     "      seen = 'collected ' .. #t[1] "
     "    end "
     "    oxel.gui.CWidget('garbage ' .. i, 0, 0) "
     "  end "
     "end",
     nullptr, "MakeGarbage()", false,
     [](CStarvedHostFixture& _test) {
         tether::CollectGarbage(*_test.Host);
         return true;
     },
     "seen", "collected 65"},
};

TEST_P(LuaOutOfMemory, EachCallIntoLuaSurvivesEveryRefusedAllocation)
{
    const StarvedCall& call = GetParam();
    lua_State* state = Host->GetLuaState();
    Run(NoteArguments);
    Run(call.Setup);
    if (call.Table)
        Widget->SetOverloadTable(call.Table);
    ASSERT_EQ("", Reports());
    size_t completed = 0;                       // the failure point the call ran whole at
    for (size_t point = 1; point <= MaxFailurePoint && completed == 0; ++point)
    {
        g_Attempt = std::string(call.Name) + ", allocations refused from number " + std::to_string(point) + " on";
        SCOPED_TRACE(g_Attempt);
        Run(std::string("seen = nil ") + call.Before);
        Host->Reports.clear();
        Allocator.FailFrom(point);
        const bool verdict = call.Call(*this);
        Allocator.Succeed();
        EXPECT_EQ(0, lua_gettop(state));
        if (!Allocator.HasRefused())
        {
            completed = point;
            EXPECT_TRUE(verdict);
            EXPECT_EQ("", Reports());
            EXPECT_EQ(call.Expected, Evaluate(call.Check));
            continue;
        }
        EXPECT_NE(std::string::npos, Reports().find("not enough memory")) << Reports();
        if (call.HasVerdict)
        {
            EXPECT_FALSE(verdict);
        }
        // The same host runs a script that makes records and calls their methods.
        Host->Reports.clear();
        EXPECT_EQ("3 probe", Evaluate("string.format('%g %s', oxel.misc.FloatVector(1, 2).X + 2, "
                                      "oxel.gui.CWidget('probe', 0, 0).GetId().c_str())"))
            << Reports();
        if (testing::Test::HasFailure())
            break;
    }
    EXPECT_NE(0u, completed) << "the call never ran whole";
    EXPECT_NE(1u, completed) << "the call allocates nothing: no failure was walked";

    // Once the state is closed, no count taken for a record that never came is left behind.
    Host.reset();
    EXPECT_EQ(1, Widget->GetRefCount());
    EXPECT_EQ(1, Child->GetRefCount());
}

INSTANTIATE_TEST_SUITE_P(Calls, LuaOutOfMemory, testing::ValuesIn(Calls),
                         [](const testing::TestParamInfo<StarvedCall>& _info) { return _info.param.Name; });

using LuaOutOfMemoryReports = CStarvedHostFixture;

// A hook that is missing is reported through the host once, whichever allocation ran out on the
// way: the first report is not lost to standard error, nor made twice.
TEST_F(LuaOutOfMemoryReports, AMissingHookIsReportedOnceThroughTheHost)
{
    struct Case
    {
        const char* Table;
        const char* Report;
    };
    const Case cases[] = {
        {"hooks", "CallLuaFunction: error - can't find function hooks.Absent."},
        {"nowhere", "CallLuaFunction: error - can't find function nowhere.Absent."},
    };
    Run("hooks = {}");
    for (const Case& missing : cases)
    {
        SCOPED_TRACE(missing.Table);
        std::vector<std::string> reports;
        size_t completed = 0;
        for (size_t point = 1; point <= MaxFailurePoint && completed == 0; ++point)
        {
            g_Attempt = std::string(missing.Table) + ", allocations refused from number " + std::to_string(point) +
                        " on";
            Host->Reports.clear();
            Allocator.FailFrom(point);
            EXPECT_FALSE(tether::CallLuaHook<bool>(*Host, missing.Table, "Absent", 0));
            Allocator.Succeed();
            if (!Allocator.HasRefused())
                completed = point;
            reports.insert(reports.end(), Host->Reports.begin(), Host->Reports.end());
        }
        EXPECT_GT(completed, 1u);
        EXPECT_EQ(1, std::count(reports.begin(), reports.end(), std::string(missing.Report)));
        Host->Reports.clear();
        EXPECT_FALSE(tether::CallLuaHook<bool>(*Host, missing.Table, "Absent", 0));
        EXPECT_EQ("", Reports());
    }
}

}  // namespace
}  // namespace brim
