/*
 * Checks how a host turns trees of declarators into Lua globals, tables and classes, how dotted
 * paths are looked up on the Lua stack, and how the host is found again from a Lua state. Most
 * tests use a fixture that brings its own host; one builds the state by hand to install a host
 * whose reports return. The later tests alter the binding's own globals and registry entry, then
 * check which lookups still work and which are refused.
 */
#include "binding/Host.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace tether {
namespace {

// Registered under the same name as a declarator that carries its static function, so one Lua
// table has to act as class and namespace.
struct CLuaStandIn
{
    static int GetLua() { return 7; }
};
int GetLog() { return 3; }
int Twice(int _value) { return 2 * _value; }
int Twice(int _left, int _right) { return 2 * (_left + _right); }

struct CBaseStandIn
{
    virtual ~CBaseStandIn() = default;
};
struct CDerivedStandIn : CBaseStandIn
{
};

TEST(Host, PlacesNamesByTheirDeclaratorsPrefixes)
{
    test::CLuaFixture lua;
    impl::Declarator* clua = Declare("CLua")->AddFunction(Function("GetLua", &CLuaStandIn::GetLua));
    auto* host_class = new impl::CustomClass<CLuaStandIn>("CLua");
    host_class->Constructor<>();
    // Names build up from the outside in: oxel, then lua, then CLua, so the merged declarator and
    // the class both land on oxel.lua.CLua.
    impl::Declarator* unit = Declare("lua")->AddFunction(Function("GetLog", &GetLog))->AddClass(host_class)->Merge(clua);
    lua.Host().Insert(Declare("oxel")->Merge(unit));

    EXPECT_EQ("", lua.Run("lua_result = oxel.lua.CLua.GetLua() .. ' ' .. oxel.lua.GetLog() .. ' ' .."
                          " oxel.lua.CLua.__TETHER_LUANAMESPACEDESCRIPTIONTAG"));
    EXPECT_EQ("7 3 oxel.lua.CLua", lua.GlobalString("lua_result"));
    // The class table, now also a namespace, still constructs.
    EXPECT_EQ("", lua.Run("lua_result = __get_type(oxel.lua.CLua())"));
    EXPECT_EQ("oxel.lua.CLua", lua.GlobalString("lua_result"));
    EXPECT_NE(nullptr, lua.Host().FindClassByName("oxel.lua.CLua"));
    // Lookup by dotted name and by type_info must lead to the same registration; the null check
    // before it keeps two failed lookups from passing as equal.
    EXPECT_EQ(lua.Host().FindClassByName("oxel.lua.CLua"), lua.Host().FindClassByType(&typeid(CLuaStandIn)));
}

TEST(Host, AnEmptyPrefixMakesPlainGlobalsAndTwoDeclaratorsShareATable)
{
    test::CLuaFixture lua;
    lua.Host().Insert(Declare("")->AddFunction(Function("GetLog", &GetLog))->AddConstant(Constant("Answer", 42)));
    lua.Host().Insert(Declare("oxel")->Merge(Declare("a")->AddConstant(Constant("One", 1))));
    // The second insertion under oxel must extend the existing table; replacing it would lose
    // oxel.a, and the sum 3 + 42 + 1 + 2 could not be formed.
    lua.Host().Insert(Declare("oxel")->Merge(Declare("b")->AddConstant(Constant("Two", 2))));

    EXPECT_EQ("", lua.Run("r = GetLog() + Answer + oxel.a.One + oxel.b.Two"));
    EXPECT_EQ(48, lua.GlobalNumber("r"));
}

TEST(Host, KeepsOneFieldForOverloadsOfOneName)
{
    test::CLuaFixture lua;
    // A bare &Twice is ambiguous, so each cast picks one overload. The single Lua field then has
    // to choose by the arguments: Twice(3) gives 6 and Twice(1, 2) gives 6, together 12.
    lua.Host().Insert(Declare("m")
                          ->AddFunction(Function("Twice", static_cast<int (*)(int)>(&Twice)))
                          ->AddFunction(Function("Twice", static_cast<int (*)(int, int)>(&Twice))));
    EXPECT_EQ("", lua.Run("r = m.Twice(3) + m.Twice(1, 2)"));
    EXPECT_EQ(12, lua.GlobalNumber("r"));
}

TEST(Host, ReportsABaseThatIsNotRegisteredYet)
{
    test::CLuaFixture lua;
    auto* derived = new impl::CustomClass<CDerivedStandIn>("CDerived");
    derived->Base<CBaseStandIn>();
    // Inserted from compiled code: reported, and the insertion goes on.
    testing::internal::CaptureStderr();
    lua.Host().Insert(Declare("")->AddClass(derived));
    // Taking the text also ends the capture, so it comes before the check. Searching for a
    // substring leaves room for other text around the message.
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos,
              error.find("ClassUpCastConvertAdapter::GetTargetGenericClass: panic - can't find generic class for "
                         "tether::(anonymous namespace)::CBaseStandIn!\n"))
        << error;
}

TEST(Host, GetGlobalByPathLeavesTheStackAsItFoundItOnAMiss)
{
    test::CLuaFixture lua;
    ASSERT_EQ("", lua.Run("game = { OnAddScore = function() end }; number = 5"));
    lua_State* state = lua.State();
    lua_pushinteger(state, 99);   // something of the caller's own
    const int top = lua_gettop(state);

    struct Case { const char* Path; bool Found; };
    const Case cases[] = {
        {"game.OnAddScore", true},
        {"game", true},
        {"missing.OnAddScore", false},   // first part names no global
        {"number.field", false},          // first part names a number
        {"game.Missing", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Path);
        // A hit leaves exactly one new value; a miss leaves none, even when the walk had already
        // got past the first part, as in game.Missing.
        EXPECT_EQ(c.Found, GetGlobalByPath(state, c.Path));
        EXPECT_EQ(top + (c.Found ? 1 : 0), lua_gettop(state));
        if (c.Found)
            lua_pop(state, 1);
    }
    // The loop only counted values; this checks that the top one is the function and not the table
    // passed on the way.
    EXPECT_TRUE(GetGlobalByPath(state, "game.OnAddScore"));
    EXPECT_TRUE(lua_isfunction(state, -1));
    lua_settop(state, top - 1);
}

struct CApplicationStandIn
{
    int GetDebugLevel() const { return 2; }
};

TEST(Host, GetGlobalByPathWalksThroughBoundObjects)
{
    test::CLuaFixture lua;
    auto* application = new impl::CustomClass<CApplicationStandIn>("CApplication");
    application->Method("GetDebugLevel", &CApplicationStandIn::GetDebugLevel);
    CApplicationStandIn instance;
    lua.Host().Insert(Declare("oxel")
                          ->Merge(Declare("core")->AddClass(application))
                          ->AddConstant(Constant("g_Application", &instance)));
    lua_State* state = lua.State();
    const int top = lua_gettop(state);
    // The last step indexes a bound object instead of a plain table, so a raw table read would not
    // find the method.
    ASSERT_TRUE(GetGlobalByPath(state, "oxel.g_Application.GetDebugLevel"));
    ASSERT_EQ(top + 1, lua_gettop(state));
    // No arguments are pushed: the method value already knows its object, as in the scripts' dot
    // calls such as b.Grow(2).
    ASSERT_EQ(0, lua_pcall(state, 0, 1, 0));
    EXPECT_EQ(2, lua_tonumber(state, -1));
    lua_settop(state, top);
    EXPECT_EQ("", lua.Run("r = __get_typeex(oxel.g_Application)"));
    EXPECT_EQ("oxel.core.CApplication", lua.GlobalString("r"));   // a pointer constant is never owned
}

TEST(Host, InstallsTheReflectionGlobalsAndItsOwnAddress)
{
    test::CLuaFixture lua;
    EXPECT_EQ(&lua.Host(), CHost::FromState(lua.State()));
    EXPECT_EQ("", lua.Run("r = ''; for _, name in ipairs({'__get_rtti_type', '__get_type', '__get_typeex',"
                          " '__cast_unsafe', '__const', '__cast', '___TETHER_HOST_PTR'}) do"
                          " r = r .. type(_G[name]) .. ' ' end"));
    EXPECT_EQ("function function function function function function userdata ", lua.GlobalString("r"));
}

// A host whose reports return, as the Lua host's do: every entry goes on with nothing.
class CRecordingHost : public CHost
{
public:
    using CHost::CHost;
    // Returning normally is what makes callers carry on after a report. Text longer than 4095
    // characters is cut by vsnprintf, which still terminates the buffer.
    void ReportError(const char* _format, ...) override
    {
        char buffer[4096];
        va_list arguments;
        va_start(arguments, _format);
        std::vsnprintf(buffer, sizeof(buffer), _format, arguments);
        va_end(arguments);
        m_Reports.push_back(buffer);
    }
    std::vector<std::string> m_Reports;
};

struct CItem
{
    int Size = 2;
};

TEST(Host, GoesOnWithNothingWhenAReportReturns)
{
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    {
        // The inner block makes the host outlive the state: lua_close runs the finalizers of
        // objects still held, and only then is the host destroyed.
        CRecordingHost host(state);
        auto* item = new impl::CustomClass<CItem>("CItem");
        item->Constructor<>()->Property("Size", &CItem::Size);
        auto* derived = new impl::CustomClass<CDerivedStandIn>("CDerived");
        derived->Base<CBaseStandIn>();   // never registered: reported, then skipped
        host.Insert(Declare("")
                        ->AddClass(item)
                        ->AddClass(derived)
                        ->AddFunction(Function("Twice", static_cast<int (*)(int)>(&Twice))));
        // Four expressions are reported and yield nil: an unknown field, a string for an int, a
        // cast without a target, and constructor arguments that were not declared. The chunk
        // itself still succeeds because no Lua error is raised.
        ASSERT_EQ(0, luaL_dostring(state, "local i = CItem(); a = i.Missing; b = Twice('x'); c = __cast(i);"
                                          " d = CItem(1, 2); e = i.Size; i.Size = 'no'; f = i.Size"))
            << lua_tostring(state, -1);
        EXPECT_EQ(6u, host.m_Reports.size());   // the base, a, b, c, d and the assignment
        for (const char* name : {"a", "b", "c", "d"})
        {
            lua_getglobal(state, name);
            EXPECT_TRUE(lua_isnil(state, -1)) << name;
            lua_pop(state, 1);
        }
        lua_getglobal(state, "f");
        EXPECT_EQ(2, lua_tonumber(state, -1));
        lua_pop(state, 1);
        lua_close(state);
    }
}

struct CBox
{
    int Size = 3;
    int Grow(int _by) { return Size += _by; }
};

// The globals scripts see are theirs to change: the binding finds its host and the classes'
// metatables in its own registry copies, and records go on working whatever a script did.
TEST(Host, RecordsGoOnWorkingWhateverAScriptDoesToTheBindingsGlobals)
{
    struct Case
    {
        const char* Name;
        const char* Change;
    };
    // Two globals are touched: the host pointer and the table of metatables by class name. Setting
    // existing fields to nil while pairs runs is allowed in Lua, so the emptying loop is well
    // defined.
    const Case cases[] = {
        {"nothing changed", ""},
        {"the host cleared", "___TETHER_HOST_PTR = nil"},
        {"the host replaced", "___TETHER_HOST_PTR = 7"},
        {"the metatables' table emptied", "for k in pairs(__TETHER_LUAOPERATORCLOSURESSTORAGE) do"
                                          " __TETHER_LUAOPERATORCLOSURESSTORAGE[k] = nil end"},
        {"a class's metatable replaced there", "__TETHER_LUAOPERATORCLOSURESSTORAGE.CBox = {}"},
        {"the metatables' table taken away", "__TETHER_LUAOPERATORCLOSURESSTORAGE = nil"},
        {"the metatables' table replaced", "__TETHER_LUAOPERATORCLOSURESSTORAGE = 7"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.Name);
        test::CLuaFixture lua;
        auto* box = new impl::CustomClass<CBox>("CBox");
        box->Constructor<>()->Property("Size", &CBox::Size)->Method("Grow", &CBox::Grow);
        lua.Host().Insert(Declare("")->AddClass(box));
        // kept is made before the change, so the later checks cover an old record as well as a new
        // one.
        EXPECT_EQ("", lua.Run("before = type(__TETHER_LUAOPERATORCLOSURESSTORAGE) kept = CBox()"
                              " stored = tostring(__TETHER_LUAOPERATORCLOSURESSTORAGE[__get_type(kept)] =="
                              " debug.getmetatable(kept))"));
        EXPECT_EQ("nil", lua.GlobalString("before"));   // made with the first record
        EXPECT_EQ("true", lua.GlobalString("stored"));
        EXPECT_EQ("", lua.Run(test.Change));
        EXPECT_EQ(&lua.Host(), CHost::FromState(lua.State()));
        // b is set to 5 and grows by 2 to 7; kept grows from 3 to 4. Dropping kept and collecting
        // then tests its release while the globals are still altered.
        EXPECT_EQ("", lua.Run("local b = CBox() b.Size = 5 r = b.Grow(2) .. ' ' .. kept.Grow(1) .. ' ' .. __get_type(b)"
                              " kept = nil collectgarbage() collectgarbage()"));
        EXPECT_EQ("7 4 CBox", lua.GlobalString("r"));
    }
}

// The registry entry by which the binding finds its host is taken only when it names a live host
// of this state: a script that puts something else there (with the debug library) gets a report.
TEST(Host, AHostEntryAScriptReplacesIsRefusedWithAReport)
{
    struct Case
    {
        const char* Name;
        const char* Replacement;
    };
    // host_key is itself a light userdata, so the first row has the right Lua type but an address
    // that is no host; checking the type alone would let it through.
    const Case cases[] = {
        {"another light userdata", "host_key"},
        {"a number", "7"},
        {"nothing", "nil"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        test::CLuaFixture lua;
        auto* box = new impl::CustomClass<CBox>("CBox");
        box->Constructor<>()->Property("Size", &CBox::Size);
        lua.Host().Insert(Declare("")->AddClass(box));
        // The entry is found by value: it has a userdata key and holds the same pointer as the
        // public global. The write waits until the loop is over.
        ASSERT_EQ("", lua.Run(std::string("b = CBox() local registry = debug.getregistry()"
                                          " for key, value in pairs(registry) do"
                                          "  if value == ___TETHER_HOST_PTR and type(key) == 'userdata' then host_key = key end"
                                          " end"
                                          " registry[host_key] = ") +
                              c.Replacement));
        EXPECT_EQ(nullptr, CHost::FromState(lua.State()));
        // Both casts look the host up through the state, so they fail with a report, unlike
        // property access on an existing record.
        for (const char* use : {"x = __cast(b, 'CBox')", "x = __cast_unsafe(b, CBox)"})
            EXPECT_EQ("tether: this Lua state has no binding host", lua.Run(use)) << use;
        // The records' own entries carry their host and go on working.
        EXPECT_EQ("", lua.Run("b.Size = 4 size = b.Size"));
        EXPECT_EQ(4, lua.GlobalNumber("size"));
    }
    // A live host of another state is no host of this one.
    test::CLuaFixture lua;
    // Has to stay alive through the checks, so that the refusal comes from the wrong state and not
    // from a dead host.
    test::CLuaFixture other;
    lua_pushlightuserdata(lua.State(), &other.Host());
    lua_setglobal(lua.State(), "other_host");
    ASSERT_EQ("", lua.Run("local registry = debug.getregistry()"
                          " for key, value in pairs(registry) do"
                          "  if value == ___TETHER_HOST_PTR and type(key) == 'userdata' then registry[key] = other_host end"
                          " end"));
    EXPECT_EQ(nullptr, CHost::FromState(lua.State()));
    EXPECT_EQ(&other.Host(), CHost::FromState(other.State()));
}

}  // namespace
}  // namespace tether
