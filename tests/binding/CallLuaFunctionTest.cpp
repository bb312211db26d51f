// Calling Lua functions by dotted name: lookup, arguments, results, reports and stack balance,
// against a host whose reports return (as the program's Lua host does) and are recorded.
#include "binding/CallLuaFunction.h"

#include "binding/Tether.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tether {
namespace {

// Drives calls from C++ into Lua scripts and checks what comes back. Each test defines Lua
// functions with Run, calls them through CallLuaFunction or CallLuaHook, and then reads script
// globals with Global and the host's messages in Reports. The fixture gives each test a new Lua
// state and host, and points g_Host at that host so that Reenter can call Lua from inside a
// running call. The tests also compare the height of the Lua stack, since a call must leave it as
// it found it. The count of live CItem objects is static and outlives a fixture, so a test that
// makes items must bring it back to zero.
class CRecordingHost : public CHost
{
public:
    explicit CRecordingHost(lua_State* _state) : CHost(_state) {}

    void ReportError(const char* _format, ...) override
    {
        // A longer message is cut to 4095 characters and the terminator, so text a test looks for,
        // tracebacks included, has to fit in that.
        char text[4096];
        va_list arguments;
        va_start(arguments, _format);
        std::vsnprintf(text, sizeof(text), _format, arguments);
        va_end(arguments);
        Reports.push_back(text);
    }

    // One entry per ReportError call, in call order. Tests that loop over cases clear it first, so
    // that each case counts only its own reports.
    std::vector<std::string> Reports;
};

// Counts its live instances, so that a test can tell whether Lua made a copy and whether that copy
// was destroyed.
struct CItem
{
    static int s_Alive;
    CItem() { ++s_Alive; }
    // Copies have to count too, because the destructor subtracts for them. With this constructor
    // declared there is no implicit move, so a move also comes through here.
    CItem(const CItem& _other) : Value(_other.Value) { ++s_Alive; }
    ~CItem() { --s_Alive; }
    int Value = 0;
};
int CItem::s_Alive = 0;

// Returns a new heap string that the receiver must delete. A null pointer gives an empty text.
std::string* MakeText(const char* _text) { return new std::string(_text ? _text : ""); }

CHost* g_Host = nullptr;   // the host the bound function below calls back into

// A bound function that calls Lua again while a Lua call is running.
int Reenter(int _depth)
{
    // g_Host must be set by now. It is valid only from the fixture's constructor to its
    // destructor.
    lua_State* state = g_Host->GetLuaState();
    const int top = lua_gettop(state);
    const bool answer = CallLuaFunction<bool>(*g_Host, "Inner", 1, _depth);
    // Packs two findings into one number: 100 for a true answer, plus the stack slots the call
    // left behind. A true answer with a balanced stack gives 100, and one leftover slot would make
    // it 101.
    return (answer ? 100 : 0) + (lua_gettop(state) - top);
}

class CallLuaFunctionTest : public testing::Test
{
protected:
    CallLuaFunctionTest() : m_State(luaL_newstate()), m_Host(m_State)
    {
        // The scripts below need the standard libraries for error, setmetatable, select and
        // collectgarbage.
        luaL_openlibs(m_State);
        auto* item = new impl::CustomClass<CItem>("CItem");
        item->Property("Value", &CItem::Value);
        auto* text = new impl::CustomClass<std::string>("string");
        // Lets a script write string('made') to build a std::string object from one text argument.
        // The function gets the stack index of that argument and hands back the heap object as a
        // void pointer.
        text->AddConstructor(new impl::ConstructorDescriptor(
            &typeid(std::string), impl::ArgPack<const char*>::Sig,
            [](lua_State* _state, CHost&, int _first) -> void* {
                return MakeText(lua_isnil(_state, _first) ? nullptr : lua_tostring(_state, _first));
            },
            nullptr, false));
        // Declared under an empty name, so scripts reach the string class and Reenter as plain
        // globals.
        m_Host.Insert(Declare("")->AddClass(item)->AddClass(text)->AddFunction(Function("Reenter", &Reenter)));
        g_Host = &m_Host;
    }
    ~CallLuaFunctionTest() override
    {
        // Closing the state runs the finalisers of the objects Lua still holds. It happens in the
        // destructor's body, while m_Host still exists, because members are destroyed only after
        // the body ends.
        lua_close(m_State);
        g_Host = nullptr;
    }

    // Runs a script and then empties the whole stack, so a test that wants a value of its own
    // there must push it afterwards. On a script error the assertion leaves only this function:
    // the test is marked failed but goes on.
    void Run(const char* _code)
    {
        ASSERT_EQ(0, luaL_dostring(m_State, _code)) << lua_tostring(m_State, -1);
        lua_settop(m_State, 0);
    }
    // Reads a global as text: strings and numbers as Lua converts them, booleans as "true" or
    // "false". Anything else gives "nil", a table included, so "nil" alone does not prove that the
    // global is unset.
    std::string Global(const char* _name)
    {
        lua_getglobal(m_State, _name);
        const char* text = lua_tostring(m_State, -1);
        std::string value = text ? text : (lua_isboolean(m_State, -1) ? (lua_toboolean(m_State, -1) ? "true" : "false") : "nil");
        // Popped only after the text was copied, since the pointer belongs to the Lua value on the
        // stack.
        lua_pop(m_State, 1);
        return value;
    }

    // Declared before m_Host because members are initialised in this order and the host's
    // constructor takes the state.
    lua_State* m_State;
    CRecordingHost m_Host;
};

TEST_F(CallLuaFunctionTest, ReportsAMissingFunctionOnceAndCallsNothing)
{
    // The global OnAddScore is a decoy. A lookup that dropped the "game." part would find and run
    // it, and called would become 1.
    Run("game = {} called = 0 function OnAddScore() called = called + 1 end");
    lua_pushinteger(m_State, 7);   // something of the caller's own on the stack
    CallLuaFunction(m_Host, "game.OnAddScore", 1, 100);
    EXPECT_FALSE(CallLuaFunction<bool>(m_Host, "nogame.Hook", 0));
    EXPECT_EQ("", CallLuaFunction<std::string>(m_Host, "game.OnAddScore.Deeper", 0));
    ASSERT_EQ(3u, m_Host.Reports.size());
    EXPECT_EQ("CallLuaFunction: error - can't find function game.OnAddScore.", m_Host.Reports[0]);
    EXPECT_EQ("CallLuaFunction: error - can't find function nogame.Hook.", m_Host.Reports[1]);
    EXPECT_EQ("0", Global("called"));
    // The caller's 7 must still be the only value, after three failed calls of three result types.
    ASSERT_EQ(1, lua_gettop(m_State));
    EXPECT_EQ(7, lua_tointeger(m_State, 1));
}

TEST_F(CallLuaFunctionTest, ReportsALookupThatRaisesInsteadOfEndingTheProgram)
{
    Run("strict = setmetatable({}, { __index = function(_, key) error('no field ' .. key, 0) end })");
    EXPECT_FALSE(CallLuaFunction<bool>(m_Host, "strict.OnAddScore", 0));
    ASSERT_EQ(1u, m_Host.Reports.size());
    // Level 0 makes error add no position, so the text can be compared whole. Unlike an error
    // raised inside a called function, this report carries no traceback.
    EXPECT_EQ("no field OnAddScore", m_Host.Reports[0]);
    EXPECT_EQ(0, lua_gettop(m_State));
}

TEST_F(CallLuaFunctionTest, BoolFormTakesTheTruthOfBooleansAndNumbers)
{
    struct Case { const char* Body; bool Expected; bool Reported; };
    // Each Body becomes the body of Hook. A number counts by its whole part: 0.5 becomes 0 and
    // gives false, -1.5 becomes -1 and gives true. A value that is neither boolean nor number
    // gives false with a report.
    const Case cases[] = {
        {"return 1", true, false},
        {"return true", true, false},
        {"return false", false, false},
        {"return 0", false, false},
        {"return 0.5", false, false},        // truncated toward zero
        {"return -1.5", true, false},
        {"", false, true},                   // nothing returned
        {"return nil", false, true},
        {"return 'yes'", false, true},
        {"return {}", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Body);
        m_Host.Reports.clear();
        Run((std::string("function Hook() ") + c.Body + " end").c_str());
        EXPECT_EQ(c.Expected, CallLuaFunction<bool>(m_Host, "Hook", 0));
        if (c.Reported)
        {
            ASSERT_EQ(1u, m_Host.Reports.size());
            EXPECT_EQ("CallLuaFunction: return value can't be converted to desired type.", m_Host.Reports[0]);
        }
        else
            EXPECT_TRUE(m_Host.Reports.empty());
        EXPECT_EQ(0, lua_gettop(m_State));
    }
}

TEST_F(CallLuaFunctionTest, StringFormTakesTextThroughTheStringClass)
{
    Run("t = {} function t.Name() return 'instance' end "
        "function Number() return 12 end "
        "function Object() return string('made') end "
        "function Table() return {} end");
    EXPECT_EQ("instance", CallLuaFunction<std::string>(m_Host, "t.Name", 0));
    EXPECT_EQ("made", CallLuaFunction<std::string>(m_Host, "Object", 0));
    EXPECT_TRUE(m_Host.Reports.empty());
    EXPECT_EQ(0u, m_Host.GetTemporaryCount());   // the text built for the call is gone
    // Neither a number nor a table builds a text: a narrow text parameter takes strings only.
    EXPECT_EQ("", CallLuaFunction<std::string>(m_Host, "Number", 0));
    EXPECT_EQ("", CallLuaFunction<std::string>(m_Host, "Table", 0));
    ASSERT_EQ(2u, m_Host.Reports.size());
    EXPECT_EQ("CallLuaFunction: return value can't be converted to desired type.", m_Host.Reports[0]);
    EXPECT_EQ(m_Host.Reports[0], m_Host.Reports[1]);
    EXPECT_EQ(0, lua_gettop(m_State));
}

TEST_F(CallLuaFunctionTest, ReportsAScriptErrorOnceWithTheMessageVerbatimOnItsFirstLine)
{
    // The message holds format specifiers on purpose. It comes out unchanged only if it reaches
    // ReportError as an argument and not as the format itself.
    Run("function Fail() error('bad %s and %d here', 0) end");
    CallLuaFunction(m_Host, "Fail", 0);
    EXPECT_FALSE(CallLuaFunction<bool>(m_Host, "Fail", 0));
    EXPECT_EQ("", CallLuaFunction<std::string>(m_Host, "Fail", 0));
    ASSERT_EQ(3u, m_Host.Reports.size());
    // Only the first line is compared, because the traceback follows it.
    for (const std::string& report : m_Host.Reports)
        EXPECT_EQ("bad %s and %d here", report.substr(0, report.find('\n')));
    EXPECT_EQ(0, lua_gettop(m_State));
}

// Every form of call, the handlers' included, reports Lua's standard traceback under the
// error's own line, so that the report names the functions on the way to it.
TEST_F(CallLuaFunctionTest, AScriptErrorsReportHoldsTheTracebackOfTheCallsOnTheWay)
{
    Run("-- calls\n"
        "function Innermost() error('deep failure') end\n"
        "function Middle() Innermost() end\n"
        "handlers = {} function handlers.OnKey() Middle() end\n"
        "function Outer() Middle() end");
    struct Case { const char* Label; std::function<void()> Call; };
    const Case cases[] = {
        {"without a result", [&] { CallLuaFunction(m_Host, "Outer", 0); }},
        {"bool result", [&] { EXPECT_FALSE(CallLuaFunction<bool>(m_Host, "Outer", 0)); }},
        {"text result", [&] { EXPECT_EQ("", CallLuaFunction<std::string>(m_Host, "Outer", 0)); }},
        {"a table's handler", [&] { EXPECT_FALSE(CallLuaHook<bool>(m_Host, "handlers", "OnKey", 0)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        m_Host.Reports.clear();
        c.Call();
        ASSERT_EQ(1u, m_Host.Reports.size());
        const std::string& report = m_Host.Reports[0];
        EXPECT_EQ("[string \"-- calls...\"]:2: deep failure",
                  report.substr(0, report.find('\n')));
        const size_t traceback = report.find("\nstack traceback:\n");
        ASSERT_NE(std::string::npos, traceback) << report;
        // The search starts at the traceback so that the error's own line cannot match. A
        // traceback lists the innermost call first, hence the order checked below.
        const size_t innermost = report.find("in function 'Innermost'", traceback);
        const size_t middle = report.find("in function 'Middle'", traceback);
        EXPECT_NE(std::string::npos, innermost) << report;
        EXPECT_NE(std::string::npos, middle) << report;
        EXPECT_LT(innermost, middle) << report;
        EXPECT_EQ(0, lua_gettop(m_State));
    }
}

TEST_F(CallLuaFunctionTest, AnErrorObjectThatIsNoTextIsTheResultOfTheValueForms)
{
    // An error value that is not text is treated like a returned value. The form without a result
    // ignores it, the bool form turns an error of true into true with no report, and a table fails
    // to convert, which gives false and one report.
    Run("function Raise() error({}) end function RaiseTrue() error(true) end");
    CallLuaFunction(m_Host, "Raise", 0);
    EXPECT_TRUE(m_Host.Reports.empty());
    EXPECT_TRUE(CallLuaFunction<bool>(m_Host, "RaiseTrue", 0));
    EXPECT_TRUE(m_Host.Reports.empty());
    EXPECT_FALSE(CallLuaFunction<bool>(m_Host, "Raise", 0));
    EXPECT_EQ(1u, m_Host.Reports.size());
    EXPECT_EQ(0, lua_gettop(m_State));
}

TEST_F(CallLuaFunctionTest, TheCountDecidesHowManyArgumentsArePushed)
{
    // select('#', ...) counts nils as well, so n is the number of arguments really pushed. The
    // types are kept because Global reads the boolean true and the text 'true' alike.
    Run("function Take(...) n = select('#', ...) a, b, c, d, e, f, g = ... "
        "ta, tb, tc, td, te, tf, tg = type(a), type(b), type(c), type(d), type(e), type(f), type(g) end");
    // Three values are given but the count is 2, so the last one is not pushed.
    CallLuaFunction(m_Host, "Take", 2, 3, 2.5f, true);
    EXPECT_EQ("2", Global("n"));
    EXPECT_EQ("3", Global("a"));
    EXPECT_EQ("2.5", Global("b"));

    CallLuaFunction(m_Host, "Take", 7, true, "chars", std::string("text"), L'\u00e9', 'x', -4, 1.25);
    EXPECT_EQ("7", Global("n"));
    EXPECT_EQ("boolean", Global("ta"));
    EXPECT_EQ("chars", Global("b"));
    EXPECT_EQ("text", Global("c"));
    EXPECT_EQ("\xc3\xa9", Global("d"));   // one wide character as UTF-8
    EXPECT_EQ("x", Global("e"));
    EXPECT_EQ("-4", Global("f"));
    EXPECT_EQ("1.25", Global("g"));
    EXPECT_TRUE(m_Host.Reports.empty());

    const int slots[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CallLuaFunction(m_Host, "Take", 10, slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6],
                    slots[7], slots[8], slots[9]);
    EXPECT_EQ("10", Global("n"));
    CallLuaFunction(m_Host, "Take", 0, 1, 2);
    EXPECT_EQ("0", Global("n"));
    EXPECT_EQ(0, lua_gettop(m_State));
}

TEST_F(CallLuaFunctionTest, PointersStayTheCallersAndValuesAreCopiesLuaFrees)
{
    // Keep stores both arguments in globals, so they outlive the call until Drop clears them and
    // forces a collection.
    Run("function Keep(p, v) kept, value = p, v; p.Value = 5; v.Value = 9 end "
        "function Drop() kept, value = nil, nil; collectgarbage('collect') end");
    {
        // The items live in a block of their own so that both are destroyed before the final count
        // is checked.
        CItem item;
        CItem copied;
        copied.Value = 3;
        CallLuaFunction(m_Host, "Keep", 2, &item, copied);
        EXPECT_EQ(5, item.Value);
        EXPECT_EQ(3, copied.Value);             // Lua changed its own copy
        // These are item, copied and the copy that Lua holds. The pointer added no object.
        EXPECT_EQ(3, CItem::s_Alive);
        CallLuaFunction(m_Host, "Drop", 0);
        EXPECT_EQ(2, CItem::s_Alive);           // the copy is freed, the pointed-to object is not
        EXPECT_TRUE(m_Host.Reports.empty());

        const CItem* read_only = &item;
        Run("function TryWrite(p) p.Value = 1 end");
        CallLuaFunction(m_Host, "TryWrite", 1, read_only);
        EXPECT_EQ(5, item.Value);
        EXPECT_EQ(1u, m_Host.Reports.size());   // a const record refuses the assignment
    }
    EXPECT_EQ(0, CItem::s_Alive);
    EXPECT_EQ(0, lua_gettop(m_State));
}

TEST_F(CallLuaFunctionTest, ACallMayComeBackIntoLuaWhileAnotherRuns)
{
    // The path is Outer, Reenter, then Inner. Depth 2 makes Inner return true, so Reenter gives
    // 100 and Outer returns true. Depth 1 makes Inner return false, so Reenter gives 0 and Outer
    // returns false.
    Run("function Inner(depth) inner = depth return depth > 1 end "
        "function Outer(depth) outer = Reenter(depth) return outer == 100 end");
    EXPECT_TRUE(CallLuaFunction<bool>(m_Host, "Outer", 1, 2));
    EXPECT_EQ("2", Global("inner"));
    EXPECT_EQ("100", Global("outer"));   // true, and the inner call left the stack as found
    EXPECT_FALSE(CallLuaFunction<bool>(m_Host, "Outer", 1, 1));
    EXPECT_EQ("0", Global("outer"));
    EXPECT_TRUE(m_Host.Reports.empty());
    EXPECT_EQ(0, lua_gettop(m_State));
}

TEST_F(CallLuaFunctionTest, AnUnregisteredClassArrivesAsOneArgumentFewer)
{
    struct CUnknown {};
    Run("function Take(...) n = select('#', ...) end");
    CUnknown unknown;
    // Nothing is pushed for the unknown class, not even a nil, which select would have counted: n
    // is 2 and not 3.
    CallLuaFunction(m_Host, "Take", 3, 1, &unknown, 2);
    EXPECT_EQ("2", Global("n"));
    ASSERT_EQ(1u, m_Host.Reports.size());
    EXPECT_NE(std::string::npos, m_Host.Reports[0].find("CreateCustomLuaVariable<ByPtr> can't find GenericClass"));
    EXPECT_EQ(0, lua_gettop(m_State));
}

// A handler that a table lacks is reported once per table and name however often it is asked
// for, and a table that is not there at all likewise; the caller sees false every time.
TEST_F(CallLuaFunctionTest, AMissingHandlerIsReportedOncePerTableAndName)
{
    Run("first = {} second = {} called = 0 function first.OnDraw() called = called + 1 end");
    for (int event = 0; event < 100; ++event)
    {
        EXPECT_FALSE(CallLuaHook<bool>(m_Host, "first", "OnKeyDown", 1, event));
        EXPECT_FALSE(CallLuaHook<bool>(m_Host, "first", "OnKeyUp", 0));
        EXPECT_FALSE(CallLuaHook<bool>(m_Host, "second", "OnKeyDown", 0));
        EXPECT_FALSE(CallLuaHook<bool>(m_Host, "nowhere.deeper", "OnKeyDown", 0));
        CallLuaHook(m_Host, "first", "OnDraw", 0);
    }
    // The 400 failed lookups leave four reports, in the order of the first round. OnKeyDown
    // appears for both first and second because the table is part of what is remembered.
    const std::vector<std::string> expected = {
        "CallLuaFunction: error - can't find function first.OnKeyDown.",
        "CallLuaFunction: error - can't find function first.OnKeyUp.",
        "CallLuaFunction: error - can't find function second.OnKeyDown.",
        "CallLuaFunction: error - can't find function nowhere.deeper.OnKeyDown.",
    };
    EXPECT_EQ(expected, m_Host.Reports);
    EXPECT_EQ("100", Global("called"));
    EXPECT_EQ(0, lua_gettop(m_State));
}

// Handlers are the table's as it is at each call: one defined later, one replaced, a table put
// in the name's place, one that the table's metatable gives, and a path through nested tables.
TEST_F(CallLuaFunctionTest, HandlersFollowTheScriptsTables)
{
    // answer makes a handler that writes its text into result and returns true, so each handler
    // can be told apart by the text it leaves.
    Run("ui = { dialog = {} } function answer(text) return function() result = text return true end end");
    const auto handle = [&](const char* _table) {
        // Cleared first, so that the text of an earlier handler cannot pass for this one's.
        Run("result = nil");
        EXPECT_TRUE(CallLuaHook<bool>(m_Host, _table, "OnKeyDown", 0));
        return Global("result");
    };
    // This miss gives the only report of the test. It must not be remembered as the answer, since
    // the same name is defined in the next step.
    EXPECT_FALSE(CallLuaHook<bool>(m_Host, "ui.dialog", "OnKeyDown", 0));     // reported once
    Run("ui.dialog.OnKeyDown = answer('defined later')");
    EXPECT_EQ("defined later", handle("ui.dialog"));
    Run("ui.dialog.OnKeyDown = answer('replaced')");
    EXPECT_EQ("replaced", handle("ui.dialog"));
    Run("ui.dialog = { OnKeyDown = answer('new table') }");
    EXPECT_EQ("new table", handle("ui.dialog"));
    Run("base = { OnKeyDown = answer('inherited') } instance = setmetatable({}, { __index = base })");
    EXPECT_EQ("inherited", handle("instance"));
    Run("instance = setmetatable({}, { __index = { OnKeyDown = answer('another instance') } })");
    EXPECT_EQ("another instance", handle("instance"));
    ASSERT_EQ(1u, m_Host.Reports.size());
    EXPECT_EQ(0, lua_gettop(m_State));
}

// A hook is looked up when it is called, wherever the handler table finds it: its own field, a
// chain of "__index" tables or an "__index" function. Each row runs its steps, each a script and
// then one call of instance.DoUpdate; a hook that is missing is reported once however often.
TEST_F(CallLuaFunctionTest, AHookIsTheOneTheTableFindsAtEachCall)
{
    struct Case
    {
        const char* Label;
        const char* Setup;
        // An empty step changes nothing and only repeats the call.
        std::vector<const char*> Steps;
        // The words said by the hooks that ran, in order and separated by spaces. A call that
        // finds no hook adds none.
        const char* Heard;
        size_t Reports;
    };
    // In the last row, for example, the four calls find the method, miss it, miss it again and
    // find the new one. That gives "here back" and a single report for the two misses.
    const Case cases[] = {
        {"a method replaced after the first event",
         "Class = {} Class.__index = Class function Class.DoUpdate() say('old') end "
         "instance = setmetatable({}, Class)",
         {"", "function Class.DoUpdate() say('new') end"}, "old new", 0},
        {"a method defined after a first event that found none",
         "Class = {} Class.__index = Class instance = setmetatable({}, Class)",
         {"", "", "function Class.DoUpdate() say('late') end"}, "late", 1},
        {"the handler table's own function, replaced",
         "instance = { DoUpdate = function() say('old') end }",
         {"", "instance.DoUpdate = function() say('new') end"}, "old new", 0},
        {"along a chain of __index tables, overridden nearer and given back",
         "Base = { DoUpdate = function() say('base') end } Class = setmetatable({}, { __index = Base }) "
         "instance = setmetatable({}, { __index = Class })",
         {"", "Class.DoUpdate = function() say('class') end", "Class.DoUpdate = nil"}, "base class base", 0},
        {"an __index function whose answer changes",
         "handlers = { DoUpdate = function() say('old') end } "
         "instance = setmetatable({}, { __index = function(_, key) return handlers[key] end })",
         {"", "handlers.DoUpdate = function() say('new') end", "handlers.DoUpdate = nil"}, "old new", 1},
        {"a method taken away, missing again and brought back",
         "Class = { DoUpdate = function() say('here') end } instance = setmetatable({}, { __index = Class })",
         {"", "Class.DoUpdate = nil", "", "Class.DoUpdate = function() say('back') end"}, "here back", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        // The rows share one host and one path, so a miss reported in an earlier row must not
        // silence the report that a later row expects.
        m_Host.Reports.clear();
        Run("heard = '' function say(word) heard = heard == '' and word or heard .. ' ' .. word end");
        Run(c.Setup);
        for (const char* step : c.Steps)
        {
            Run(step);
            CallLuaHook(m_Host, "instance", "DoUpdate", 0);
        }
        EXPECT_EQ(c.Heard, Global("heard"));
        // Builds as many copies of the message as the row expects, none for 0, and compares the
        // whole list, so an extra or different report fails too.
        EXPECT_EQ(std::vector<std::string>(c.Reports, "CallLuaFunction: error - can't find function instance.DoUpdate."),
                  m_Host.Reports);
        EXPECT_EQ(0, lua_gettop(m_State));
    }
}

// The globals of a strict script raise on unknown names: a handler of a table that is not there
// is reported, not raised through compiled code.
TEST_F(CallLuaFunctionTest, AHandlerLookupThatRaisesIsReported)
{
    // The __index function runs only for names that _G lacks, so setmetatable and error themselves
    // still resolve.
    Run("setmetatable(_G, { __index = function(_, key) error('no global ' .. key, 0) end })");
    EXPECT_FALSE(CallLuaHook<bool>(m_Host, "missing", "OnKeyDown", 0));
    ASSERT_EQ(1u, m_Host.Reports.size());
    // The message names the table and not the handler: the lookup already fails at the first part
    // of the path.
    EXPECT_EQ("no global missing", m_Host.Reports[0]);
    EXPECT_EQ(0, lua_gettop(m_State));
}

}  // namespace
}  // namespace tether
