/*
 * Runs short Lua scripts against bound functions and classes and checks which C++ overload a call
 * reaches, how its arguments are converted and the exact error text when nothing fits. The C++
 * functions answer through file-level globals or returned texts, which the tests compare after a
 * script has run. RegisterHierarchy and RegisterCounter supply classes that several tests share.
 * The static counts of living CText and CWrapper objects show whether temporaries built for a call
 * are gone afterwards; they outlive a single test, so a test that makes such objects has to bring
 * them back down. Later tests cover kept method closures, object lifetime, operators and the texts
 * of nested calls.
 */
#include "binding/Dispatch.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tether {
namespace {

std::string g_Called;   // which overload ran last

void TakeInt(int) { g_Called = "int"; }
void TakeFloat(float) { g_Called = "float"; }
void TakeBool(bool) { g_Called = "bool"; }

TEST(Dispatch, ReportsTiesAndMissesWithEveryCandidate)
{
    test::CLuaFixture lua;
    lua.Host().Insert(Declare("")
                          ->AddFunction(Function("f", &TakeInt))
                          ->AddFunction(Function("f", &TakeFloat))
                          ->AddFunction(Function("g", &TakeBool))
                          ->AddFunction(Function("g", &TakeInt)));
    // Candidates are listed in the order in which they were added, so swapping the two
    // registrations of f changes this text.
    const std::string candidates = "Can't match function to call f, candidates are:\nf(int)\nf(float)\n";
    struct Case { const char* Code; std::string Error; const char* Called; };
    // A number or a boolean costs the same for int as for float, so f has no cheapest overload and
    // the call is refused rather than settled by order. For g the costs differ, and g(2) reaches
    // int although the bool overload was added first.
    const Case cases[] = {
        {"f(1)", candidates + "Parameters are:\n* number\nCaused by: ambiguity.\n", ""},
        {"f(true)", candidates + "Parameters are:\n* boolean\nCaused by: ambiguity.\n", ""},
        {"f(1, 2)", candidates + "Parameters are:\n* number\n* number\nCaused by: no one can be used.\n", ""},
        {"f()", candidates + "Parameters are:\nNone\nCaused by: no one can be used.\n", ""},
        {"g(true)", "", "bool"},   // bool costs 1 against int's 2
        {"g(2)", "", "int"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        // Clearing the name first lets the empty Called of the failing cases prove that no
        // overload ran.
        g_Called.clear();
        EXPECT_EQ(c.Error, lua.Run(c.Code));
        EXPECT_EQ(c.Called, g_Called);
    }
}

// A double holds each 32-bit integer exactly, so one variable can serve all the functions below
// without rounding.
double g_Got = 0;
void GetUnsigned(unsigned _value) { g_Got = _value; }
void GetInt(int _value) { g_Got = _value; }
void GetBool(bool _value) { g_Got = _value ? 1 : 0; }
void GetFloat(float _value) { g_Got = _value; }
void GetChar(char _value) { g_Got = _value; }
void GetWChar(wchar_t _value) { g_Got = _value; }
// Null gives -1, which keeps a nil argument apart from an empty text of length 0.
void GetWide(const wchar_t* _value) { g_Got = _value ? static_cast<double>(std::wcslen(_value)) : -1; }
// The character U+042F is the byte pair 208 175 in UTF-8, the same pair the scripts below write as
// decimal escapes.
wchar_t GiveWChar() { return L'\u042F'; }
const char* GiveNull() { return nullptr; }

TEST(Dispatch, ConvertsScalarArgumentsAsTheCostTableAllows)
{
    test::CLuaFixture lua;
    lua.Host().Insert(Declare("")
                          ->AddFunction(Function("u", &GetUnsigned))
                          ->AddFunction(Function("i", &GetInt))
                          ->AddFunction(Function("b", &GetBool))
                          ->AddFunction(Function("f", &GetFloat))
                          ->AddFunction(Function("c", &GetChar))
                          ->AddFunction(Function("w", &GetWChar))
                          ->AddFunction(Function("s", &GetWide)));
    struct Case { const char* Code; double Got; };
    // A number for a bool is cut to an integer before it is compared with zero: 0.5 becomes 0 and
    // false, while -1.5 becomes -1 and true. The backslashes are doubled so that Lua, not C++,
    // reads the escapes.
    const Case cases[] = {
        {"u(-1)", 4294967295.0},   // all bits set, as scripts pass it
        {"i(2.9)", 2},
        {"i(-2.9)", -2},
        {"i(true)", 1},
        {"b(0.5)", 0},              // truncated toward zero first
        {"b(-1.5)", 1},
        {"f(false)", 0},
        {"c('A')", 65},
        {"w('\\208\\175')", 0x42F},   // one character in UTF-8
        {"s('\\208\\175b')", 2},
        {"s(nil)", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        // No case expects -100, so a call that never reached its function cannot match by chance.
        g_Got = -100;
        EXPECT_EQ("", lua.Run(c.Code));
        EXPECT_EQ(c.Got, g_Got);
    }
    EXPECT_NE("", lua.Run("c('AB')"));   // a character parameter takes exactly one
    lua.Host().Insert(Declare("")->AddFunction(Function("GiveWChar", &GiveWChar))->AddFunction(Function("GiveNull", &GiveNull)));
    // The result is compared inside Lua, which checks the returned bytes themselves and tells a
    // real nil from an empty string.
    EXPECT_EQ("", lua.Run("r = (GiveWChar() == '\\208\\175') and (GiveNull() == nil) and 'yes' or 'no'"));
    EXPECT_EQ("yes", lua.GlobalString("r"));
    EXPECT_NE("", lua.Run("w('ab')"));
}

// The fixed underlying type short decides which bits survive: 1000000 - 15 * 65536 = 16960, and
// 65535 becomes -1, which is Dark. Values without an enumerator, such as 16960, still pass
// through.
enum class Shade : short { Dark = -1, Light = 1 };
std::string g_Integer;   // the last integer argument, as text so that every width compares alike
template <class T>
void GetInteger(T _value)
{
    // A scoped enum does not convert to a number by itself, so std::to_string needs the cast. The
    // character types go through the other branch, where they are promoted to int and print as
    // numbers, not as letters.
    if constexpr (std::is_enum_v<T>)
        g_Integer = std::to_string(static_cast<std::underlying_type_t<T>>(_value));
    else
        g_Integer = std::to_string(_value);
}

// This is the rival of GetInteger<int> under the name "o". If it were chosen for a number,
// g_Integer would hold the text as Lua formats it, which differs from the expected integer in
// cases such as 2147483647.5.
void GetIntegerText(const char* _text) { g_Integer = _text; }

TEST(Dispatch, IntegerArgumentsTakeTheLowBitsOfTheNumberTruncatedTo64Bits)
{
    test::CLuaFixture lua;
    // "o" is "i" with a rival of the same count, so its calls are scored before they are read.
    lua.Host().Insert(Declare("")
                          ->AddFunction(Function("o", &GetInteger<int>))
                          ->AddFunction(Function("o", &GetIntegerText))
                          ->AddFunction(Function("i", &GetInteger<int>))
                          ->AddFunction(Function("u", &GetInteger<unsigned>))
                          ->AddFunction(Function("s", &GetInteger<short>))
                          ->AddFunction(Function("us", &GetInteger<unsigned short>))
                          ->AddFunction(Function("sc", &GetInteger<signed char>))
                          ->AddFunction(Function("uc", &GetInteger<unsigned char>))
                          ->AddFunction(Function("l", &GetInteger<long long>))
                          ->AddFunction(Function("ul", &GetInteger<unsigned long long>))
                          ->AddFunction(Function("e", &GetInteger<Shade>)));
    struct Case { const char* Code; const char* Got; };
    // The number is first cut toward zero and limited to the signed 64-bit range, then its low
    // bits are taken. So i(3e9) gives 3000000000 - 4294967296 = -1294967296, and s(40000) gives
    // 40000 - 65536 = -25536. Infinity stops at 2^63 - 1, whose low 32 bits are all set and read
    // as -1 in an int; minus infinity stops at -2^63, whose low 32 bits are zero. NaN gives 0.
    const Case cases[] = {
        {"i(3e9)", "-1294967296"},
        {"i(-3e9)", "1294967296"},
        {"i(4294967296)", "0"},
        {"i(2^32 + 5)", "5"},
        {"i(0xFF000000)", "-16777216"},   // a packed colour keeps its bits
        {"i(-2.7)", "-2"},
        {"i(2147483647.5)", "2147483647"},
        {"i(-2147483648.5)", "-2147483648"},
        {"i(-2147483648.9)", "-2147483648"},
        {"i(-2147483649)", "2147483647"},
        {"i(2147483646.9)", "2147483646"},
        {"i(2147483647)", "2147483647"},
        {"i(0/0)", "0"},
        {"i(1/0)", "-1"},                 // the 64-bit limit, then its low bits
        {"i(-1/0)", "0"},
        {"i(1e30)", "-1"},
        {"i(-1e300)", "0"},
        {"u(-1)", "4294967295"},          // all bits set, as scripts pass it
        {"u(-2.7)", "4294967294"},
        {"u(-2147483648)", "2147483648"},
        {"u(-2147483649)", "2147483647"},
        {"u(-3e9)", "1294967296"},
        {"u(5e9)", "705032704"},
        {"u(4294967295)", "4294967295"},
        {"u(0/0)", "0"},
        {"u(1e30)", "4294967295"},
        {"u(-1e300)", "0"},
        {"u(-0.5)", "0"},
        {"u(4294967294.5)", "4294967294"},
        {"s(40000)", "-25536"},
        {"s(-40000)", "25536"},
        {"us(-3)", "65533"},
        {"us(-40000)", "25536"},
        {"us(70000)", "4464"},
        {"sc(200)", "-56"},
        {"sc(-200)", "56"},
        {"uc(256)", "0"},
        {"uc(-0.5)", "0"},
        {"l(1e19)", "9223372036854775807"},
        {"l(-1e19)", "-9223372036854775808"},
        {"l(-9007199254740993)", "-9007199254740992"},   // the nearest double
        {"l(-9223372036854775808)", "-9223372036854775808"},
        {"l(0/0)", "0"},
        {"ul(-1)", "18446744073709551615"},
        {"ul(-1e19)", "9223372036854775808"},   // the 64-bit limits are those of a signed integer
        {"ul(1e20)", "9223372036854775807"},
        {"e(1e6)", "16960"},                    // through the underlying short
        {"e(-1)", "-1"},
        {"e(65535)", "-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        g_Integer = "none";
        EXPECT_EQ("", lua.Run(c.Code));
        EXPECT_EQ(c.Got, g_Integer);
        // Each "i" case runs again through the overloaded name: c.Code + 1 skips the first letter,
        // so "i(3e9)" becomes "o(3e9)". Scoring the call must not change the value that is read. A
        // new function whose name starts with i would be caught by this test of the first letter
        // too.
        if (c.Code[0] == 'i')
        {
            g_Integer = "none";
            EXPECT_EQ("", lua.Run(std::string("o") + (c.Code + 1)));
            EXPECT_EQ(c.Got, g_Integer);
        }
    }
}

TEST(Dispatch, RaisesReportsOnTheCoroutineThatMadeTheCall)
{
    test::CLuaFixture lua;
    // Two overloads of equal cost make f(1) fail for certain. coroutine.wrap passes an error on to
    // the pcall outside only when it is raised on the coroutine's own lua_State, which is not the
    // state the host was made with.
    lua.Host().Insert(Declare("")->AddFunction(Function("f", &TakeInt))->AddFunction(Function("f", &TakeFloat)));
    EXPECT_EQ("", lua.Run("ok, message = pcall(coroutine.wrap(function() f(1) end))"
                          " assert(not ok and message:find('ambiguity'))"));
}

// Its method Name has the same name as a data member of CDerived, which lets the tests see whether
// a method or a property is found first.
struct CBase
{
    virtual ~CBase() = default;
    const char* Name() const { return "base method"; }
};

struct CDerived : CBase
{
    int Name = 5;   // hidden by the base's method of the same name
    // Starts at 1 so that the 7 which scripts assign and read back cannot be the initial value.
    int Value = 1;
    static constexpr int Limit = 10;
};

// The constructor from const CDerived& is not explicit, so a CDerived argument can be turned into
// a temporary CWrapper. Copies are counted as well as conversions, because the destructor counts
// down for both.
struct CWrapper
{
    static int s_Alive;
    CWrapper(const CDerived&) { ++s_Alive; }
    CWrapper(const CWrapper&) { ++s_Alive; }
    ~CWrapper() { --s_Alive; }
};
int CWrapper::s_Alive = 0;

// Offers one explicit and one implicit constructor, so that a text may become a CText argument and
// a number may not. Assignment leaves the count alone since it creates no object.
struct CText
{
    static int s_Alive;
    explicit CText(int) { ++s_Alive; }
    CText(const char*) { ++s_Alive; }
    CText(const CText&) { ++s_Alive; }
    CText& operator=(const CText&) = default;
    ~CText() { --s_Alive; }
};
int CText::s_Alive = 0;

// The number of temporaries alive, taken inside the called function. It shows that an argument was
// built before the call, while the static counts read afterwards show that it was dropped.
int g_AliveDuringCall = -1;

// The three Pick functions return the parameter types of the overload that ran, so a script's
// result names the winner.
const char* PickBases(const CBase&, const CBase&) { return "base, base"; }
const char* PickDerived(const CDerived&, const CBase&) { return "derived, base"; }
const char* PickWrapper(const CDerived&, const CWrapper&)
{
    g_AliveDuringCall = CWrapper::s_Alive;
    return "derived, wrapper";
}
// The first parameter needs a temporary and the second does not, so a failure on the second comes
// when the temporary already exists.
const char* TakeLate(const CWrapper&, const CDerived&) { return "late"; }
const char* TakeBase(const CBase&) { return "base"; }
const char* TakeText(const CText&)
{
    g_AliveDuringCall = CText::s_Alive;
    return "text";
}
int AliveTexts() { return CText::s_Alive; }

// Puts the four classes into the package "t". Tests insert their own functions into "t"
// afterwards, which adds to the package and does not replace it. The host must not have these
// classes already from an earlier call in the same test.
void RegisterHierarchy(CHost& _host)
{
    auto* base = new impl::CustomClass<CBase>("CBase");
    base->Constructor<>()->Method("Name", &CBase::Name);
    auto* derived = new impl::CustomClass<CDerived>("CDerived");
    // Base<CBase>() is what lets a CDerived be passed where a CBase is wanted and lets scripts
    // reach the base's method Name through it.
    derived->Constructor<>()
        ->Base<CBase>()
        ->Property("Name", &CDerived::Name)
        ->Property("Value", &CDerived::Value)
        ->Constant("Limit", CDerived::Limit);
    auto* wrapper = new impl::CustomClass<CWrapper>("CWrapper");
    wrapper->Constructor<const CDerived&>();
    auto* text = new impl::CustomClass<CText>("CText");
    // The true marks the int constructor as explicit: a script may still write t.CText(3), but a
    // number is not converted when a CText is wanted as an argument.
    text->Constructor<int>(nullptr, true)->Constructor<const char*>();
    _host.Insert(Declare("t")->AddClass(base)->AddClass(derived)->AddClass(wrapper)->AddClass(text));
}

TEST(Dispatch, MultipliesParameterCostsAndDropsTemporariesAfterTheCall)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    // Each name gets two overloads that both accept the arguments used below, so the costs alone
    // decide. PickBases takes part twice, against an up-cast in Pick and against an implicit
    // construction in Implicit.
    lua.Host().Insert(Declare("t")
                          ->AddFunction(Function("Pick", &PickBases))
                          ->AddFunction(Function("Pick", &PickDerived))
                          ->AddFunction(Function("Implicit", &PickBases))
                          ->AddFunction(Function("Implicit", &PickWrapper))
                          ->AddFunction(Function("One", &TakeBase))
                          ->AddFunction(Function("One", &TakeText))
                          ->AddFunction(Function("AliveTexts", &AliveTexts)));

    ASSERT_EQ("", lua.Run("d = t.CDerived(); e = t.CDerived()"));
    struct Case { const char* Code; const char* Result; };
    // For Pick, two up-casts cost 2 x 2 = 4, and an exact match with one up-cast costs 1 x 2 = 2.
    // For Implicit, products give 3 against 4, whereas sums would give 1 + 3 = 4 and 2 + 2 = 4, a
    // tie that would be refused as ambiguous.
    const Case cases[] = {
        {"r = t.Pick(d, e)", "derived, base"},          // 1 x 2 beats 2 x 2
        {"r = t.Implicit(d, e)", "derived, wrapper"},   // 1 x 3 beats 2 x 2: products, not sums
        {"r = t.One(d)", "base"},                       // a derived object costs 2
        {"r = t.One('words')", "text"},                 // implicit construction costs 3
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ("", lua.Run(c.Code));
        EXPECT_EQ(c.Result, lua.GlobalString("r"));
    }
    // The last case, t.One('words'), set this value: exactly one CText was alive during the call.
    // The two zeros below show that nothing built for the four calls is left.
    EXPECT_EQ(1, g_AliveDuringCall);
    EXPECT_EQ(0, CText::s_Alive);
    EXPECT_EQ(0, CWrapper::s_Alive);

    // An explicit constructor never converts: a number reaches no overload.
    EXPECT_EQ("Can't match function to call t.One, candidates are:\nOne(const t.CBase&)\nOne(const t.CText&)\n"
              "Parameters are:\n* number\nCaused by: no one can be used.\n",
              lua.Run("t.One(5)"));
}

// These two have the same number of parameters, so under the name Count they still have to be told
// apart by type.
const char* TakeTwo(int, int) { return "two"; }
const char* TakeBaseAndNumber(const CBase&, int) { return "base and number"; }

// Move has no const form and Mark has only a const one, so a const pen can be marked but not
// moved.
struct CPen
{
    const char* Move(int) { return "one"; }
    const char* Move(int, int) { return "two"; }
    const char* Mark(const CBase&) const { return "marked"; }
};

// Overloads of different counts: only the one with as many parameters as the call has arguments
// can take them, as it stands or through a conversion; a miss reports every candidate still.
TEST(Dispatch, TellsOverloadsApartByTheirArgumentCount)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    auto* pen = new impl::CustomClass<CPen>("CPen");
    // The address of an overloaded method is ambiguous in C++, so each cast names the signature
    // that is meant.
    pen->Constructor<>()
        ->Method("Move", static_cast<const char* (CPen::*)(int)>(&CPen::Move))
        ->Method("Move", static_cast<const char* (CPen::*)(int, int)>(&CPen::Move))
        ->Method("Mark", &CPen::Mark);
    lua.Host().Insert(Declare("t")
                          ->AddClass(pen)
                          ->AddFunction(Function("Count", &TakeBase))
                          ->AddFunction(Function("Count", &TakeTwo))
                          ->AddFunction(Function("Count", &TakeBaseAndNumber))
                          ->AddFunction(Function("Built", &TakeText))
                          ->AddFunction(Function("Built", &TakeTwo)));
    // __const returns the object it was given, which lets k hold a const pen made in the same
    // expression. These globals serve all the cases below.
    ASSERT_EQ("", lua.Run("d = t.CDerived(); p = t.CPen(); k = __const(t.CPen())"));
    const std::string count_candidates = "Can't match function to call t.Count, candidates are:\n"
                                         "Count(const t.CBase&)\nCount(int, int)\nCount(const t.CBase&, int)\n";
    const std::string move_candidates = "Can't match method to call 't.CPen.Move const', candidates are:\n"
                                        "Move(int)\nMove(int, int)\n";
    struct Case { const char* Code; const char* Result; std::string Error; };
    // Count(1, d) fits neither overload of two parameters: the object is no int and the number is
    // no CBase. Yet the report lists the overload of one parameter too. On the const k both forms
    // of Move are refused, even the one whose count fits.
    const Case cases[] = {
        {"r = t.Count(d)", "base", ""},                  // a derived object, up-cast
        {"r = t.Count(1, true)", "two", ""},
        {"r = t.Count(d, 2)", "base and number", ""},
        {"r = t.Count(1, d)", "", count_candidates + "Parameters are:\n* number\n* custom class: t.CDerived\n"
                                                     "Caused by: no one can be used.\n"},
        {"r = t.Count('words')", "", count_candidates + "Parameters are:\n* string\n"
                                                        "Caused by: no one can be used.\n"},
        {"r = t.Built('words')", "text", ""},             // built for the call, then dropped
        {"r = p.Move(1)", "one", ""},
        {"r = p.Move(1, 2)", "two", ""},
        {"r = p.Mark(d)", "marked", ""},
        {"r = k.Mark(d)", "marked", ""},
        {"r = k.Move(1)", "", move_candidates + "Parameters are:\n* number\nCaused by: no one can be used.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        // Without this reset a refused call would leave the result of the case before it in r, and
        // the check for "<nil>" could not tell that nothing was returned.
        EXPECT_EQ("", lua.Run("r = nil"));
        EXPECT_EQ(c.Error, lua.Run(c.Code));
        EXPECT_EQ(c.Error.empty() ? c.Result : "<nil>", lua.GlobalString("r"));
    }
    // Comes from t.Built('words'), which had one temporary CText while it ran.
    EXPECT_EQ(1, g_AliveDuringCall);
    EXPECT_EQ(0, CText::s_Alive);
    EXPECT_EQ(0u, lua.Host().GetTemporaryCount());
}

TEST(Dispatch, TemporariesGoAlsoWhenTheCallFailsItsChecks)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    lua.Host().Insert(Declare("t")->AddFunction(Function("Take", &TakeLate)));
    // A record without an object scores as its class but cannot be passed by reference: the
    // report raises after the first argument's temporary was built, and unwinding deletes it.
    impl::GenericClass* derived = lua.Host().FindClassByType(&typeid(CDerived));
    // The class is found by its type_info and the record is made around a null object, something
    // the constructors bound here do not give a script.
    impl::CreateRecord(lua.Host(), lua.State(), derived, nullptr)->SetOwnedAndShown(false);
    // CreateRecord left the new record on top of the Lua stack; this takes it off and makes it the
    // global that the script passes.
    lua_setglobal(lua.State(), "empty");
    EXPECT_EQ("ParameterMatcher::ExtractParam: panic - Tether internal error: trying to extract an unconvertable "
              "parameter!",
              lua.Run("t.Take(t.CDerived(), empty)"));
    // TakeLate never ran, so only the unwinding of the failed call can have deleted the wrapper.
    // The host's own list of temporaries must be empty as well.
    EXPECT_EQ(0, CWrapper::s_Alive);
    EXPECT_EQ(0u, lua.Host().GetTemporaryCount());
}

// Stays out of every registration here, so a parameter of this type has no bound class to be
// matched against.
struct CHidden
{
};
const char* TakeHidden(CHidden*) { return "hidden"; }

TEST(Dispatch, ReportsAParameterOfAnUnregisteredClassWhateverTheArgument)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    lua.Host().Insert(Declare("t")->AddFunction(Function("Hidden", &TakeHidden)));
    // The three arguments are nil, a number and an object of another class. All give the same
    // error, because it is about the parameter's class and not about the value passed.
    for (const char* code : {"r = t.Hidden(nil)", "r = t.Hidden(1)", "r = t.Hidden(t.CDerived())"})
    {
        SCOPED_TRACE(code);
        // The class name is expected in its demangled form, with the spelling "(anonymous
        // namespace)" that GCC and Clang use. Moving CHidden to another namespace changes the
        // text.
        EXPECT_EQ("ParameterMatcherForClasses::MatchParam: panic - can't find generic class for "
                  "'tether::(anonymous namespace)::CHidden'.",
                  lua.Run(code));
        EXPECT_EQ("<nil>", lua.GlobalString("r"));
    }
}

// Which exists in both forms, so its result tells which one was called. OnlyMutable has no const
// form to fall back on and has to fail on a const object.
struct CCounter
{
    const char* Which() { return "mutable"; }
    const char* Which() const { return "const"; }
    const char* OnlyMutable() { return "mutable only"; }
};

// CCounter with both forms of Which, at the top level.
void RegisterCounter(CHost& _host)
{
    // Both forms of Which are added under one name, and the casts choose them by their const
    // qualifier. Leaving one out would make the tests that compare "mutable" with "const" fail.
    auto* counter = new impl::CustomClass<CCounter>("CCounter");
    counter->Constructor<>()
        ->Method("Which", static_cast<const char* (CCounter::*)()>(&CCounter::Which))
        ->Method("Which", static_cast<const char* (CCounter::*)() const>(&CCounter::Which))
        ->Method("OnlyMutable", &CCounter::OnlyMutable);
    _host.Insert(Declare("")->AddClass(counter));
}

TEST(Dispatch, ChoosesMethodsByTheObjectsConstness)
{
    test::CLuaFixture lua;
    RegisterCounter(lua.Host());

    // __const changes the flag on the object's own record, so the later c.Which() sees it although
    // the script ignores what __const returns.
    EXPECT_EQ("", lua.Run("c = CCounter(); a = c.Which(); __const(c); b = c.Which()"));
    EXPECT_EQ("mutable", lua.GlobalString("a"));   // the const overload costs double here
    EXPECT_EQ("const", lua.GlobalString("b"));
    // c is still const from the script above. The report shows this by the word const after the
    // method's name, while the candidate is listed without it.
    EXPECT_EQ("Can't match method to call 'CCounter.OnlyMutable const', candidates are:\nOnlyMutable()\n"
              "Parameters are:\nNone\nCaused by: no one can be used.\n",
              lua.Run("c.OnlyMutable()"));
    // A colon passes the object as an extra argument, which no overload takes.
    EXPECT_NE("", lua.Run("__const(c, false); c:Which()"));
}

// Six ways to take an object: by reference, rvalue reference and pointer, then by const reference,
// const pointer and value. The first three could change the caller's object; CopyOf works on a
// copy, so a const object may be passed to it.
const char* Change(CCounter&) { return "changed"; }
const char* MoveFrom(CCounter&&) { return "moved"; }
const char* ChangeAt(CCounter*) { return "changed at"; }
const char* Look(const CCounter&) { return "looked"; }
const char* LookAt(const CCounter*) { return "looked at"; }
const char* CopyOf(CCounter) { return "copied"; }

TEST(Dispatch, PassesConstObjectsOnlyToParametersThatCannotChangeThem)
{
    test::CLuaFixture lua;
    lua.Host().Insert(Declare("")
                          ->AddClass((new impl::CustomClass<CCounter>("CCounter"))->Constructor<>())
                          ->AddFunction(Function("Change", &Change))
                          ->AddFunction(Function("MoveFrom", &MoveFrom))
                          ->AddFunction(Function("ChangeAt", &ChangeAt))
                          ->AddFunction(Function("Look", &Look))
                          ->AddFunction(Function("LookAt", &LookAt))
                          ->AddFunction(Function("CopyOf", &CopyOf)));
    ASSERT_EQ("", lua.Run("c = CCounter(); k = __const(CCounter())"));
    struct Case { const char* Function; const char* Declared; bool TakesConst; };
    // Declared is the parameter as the report prints it. The rvalue reference of MoveFrom is
    // printed like a plain reference, so its text is CCounter& too.
    const Case cases[] = {
        {"Change", "CCounter&", false},      {"MoveFrom", "CCounter&", false},
        {"ChangeAt", "CCounter*", false},    {"Look", "const CCounter&", true},
        {"LookAt", "const CCounter*", true}, {"CopyOf", "CCounter", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Function);
        // Every function must accept the object that is not const, which shows that a refusal of k
        // below is due to its const flag alone.
        EXPECT_EQ("", lua.Run(std::string("r = ") + c.Function + "(c)"));
        const std::string refused = std::string("Can't match function to call ") + c.Function +
                                    ", candidates are:\n" + c.Function + "(" + c.Declared +
                                    ")\nParameters are:\n* custom class: const CCounter\n"
                                    "Caused by: no one can be used.\n";
        EXPECT_EQ(c.TakesConst ? "" : refused, lua.Run(std::string("r = ") + c.Function + "(k)"));
    }
}

// Each caption owns one CText, so a living caption adds 1 to CText::s_Alive.
struct CCaption
{
    CText Text{"start"};
};
// Together with SetTitle this forms a property whose getter gives an int and whose setter takes a
// CText. A text assigned to it therefore has to be converted for the setter's parameter and not
// for the getter's type.
int GetTitle(const CCaption&) { return 0; }
void SetTitle(CCaption& _caption, const CText& _text) { _caption.Text = _text; }

TEST(Dispatch, DropsTheObjectsBuiltForAnAssignmentWhenItEnds)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    auto* caption = new impl::CustomClass<CCaption>("CCaption");
    // Covers both ways an assignment is made: Text writes to a data member and Title calls a
    // function. Each needs a CText built from the Lua string.
    caption->Constructor<>()->Property("Text", &CCaption::Text)->Property("Title", &GetTitle, &SetTitle);
    lua.Host().Insert(Declare("t")->AddClass(caption));
    ASSERT_EQ("", lua.Run("c = t.CCaption()"));
    // Taken after the caption exists, so its own member is part of the starting count. The loop
    // makes six assignments, and one temporary kept by each would raise the count by 6.
    const int alive = CText::s_Alive;
    EXPECT_EQ("", lua.Run("for i = 1, 3 do c.Text = 'words'; c.Title = 'more' end"));
    EXPECT_EQ(alive, CText::s_Alive);   // only the member itself
    EXPECT_EQ(0u, lua.Host().GetTemporaryCount());
    EXPECT_EQ("", lua.Run("c = nil; collectgarbage(); collectgarbage()"));
}

TEST(Dispatch, AMethodClosureKeepsTheConstFlagItWasTakenWith)
{
    test::CLuaFixture lua;
    RegisterCounter(lua.Host());

    // f is taken before __const and called after it. The closure goes by the flag at the time of
    // the lookup, while the new lookup c.Which sees the changed flag.
    EXPECT_EQ("", lua.Run("c = CCounter(); f = c.Which; __const(c); a = f(); b = c.Which()"));
    EXPECT_EQ("mutable", lua.GlobalString("a"));   // taken while the record was not const
    EXPECT_EQ("const", lua.GlobalString("b"));
}

TEST(Dispatch, AMethodClosureNeverReachesAFinalisedObject)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    // A script can run the finaliser itself through the debug library; a closure taken before,
    // here of a base's method, must not reach the deleted object.
    EXPECT_EQ("", lua.Run("d = t.CDerived(); inherited = d.Name; debug.getmetatable(d).__gc(d)"));
    // The message names t.CBase.Name although the object was a CDerived, because the method
    // belongs to the base.
    EXPECT_EQ("GenericClass::MethodCallDispatcher: panic - the object of 't.CBase.Name' is null.\n",
              lua.Run("inherited()"));
}

// Counts destroyed objects rather than living ones, so a test can tell whether an object has been
// deleted and whether it happened once.
struct CTally
{
    ~CTally() { ++s_Gone; }
    void Add(int _value) { Last = _value; }
    int Last = 0;
    static int s_Gone;
};
int CTally::s_Gone = 0;

// A state whose allocator counts the blocks it hands out (new ones and grown ones).
class CCountingState
{
public:
    CCountingState() : m_State(lua_newstate(&CCountingState::Allocate, this))
    {
        // The libraries are opened before any script runs, as the scripts use assert.
        luaL_openlibs(m_State);
        m_Host = std::make_unique<CHost>(m_State);
        auto* tally = new impl::CustomClass<CTally>("CTally");
        tally->Constructor<>()->Method("Add", &CTally::Add);
        m_Host->Insert(Declare("")->AddClass(tally));
        // The object's address becomes the upvalue of mark, which is how the static Mark finds the
        // counter it has to read.
        lua_pushlightuserdata(m_State, this);
        lua_pushcclosure(m_State, &CCountingState::Mark, 1);
        lua_setglobal(m_State, "mark");
    }
    ~CCountingState()
    {
        // Closing the state runs the finalisers of the objects still in it, so the host is kept
        // until that is done. The allocator also needs this object until lua_close returns.
        lua_close(m_State);
        m_Host.reset();
    }
    // Lua holds the address of this object, as the allocator's user data and as the upvalue of
    // mark, so a copy would share a state that reports to the first object.
    CCountingState(const CCountingState&) = delete;
    CCountingState& operator=(const CCountingState&) = delete;

    // Gives an empty string on success and otherwise the error message, which is copied before the
    // pop because Lua may free the string once it has left the stack.
    std::string Run(const char* _code)
    {
        if (luaL_dostring(m_State, _code) == 0)
            return "";
        std::string error = lua_tostring(m_State, -1);
        lua_pop(m_State, 1);
        return error;
    }
    // The allocations between the first two calls of mark() in the scripts.
    uint64_t Marked() const { return m_Marks.size() < 2 ? ~uint64_t(0) : m_Marks[1] - m_Marks[0]; }

private:
    // Follows the contract of lua_Alloc: a new size of zero frees the block and returns null, and
    // any other size returns a block of that size. Growing a block from 32 to 64 bytes counts as
    // one allocation; shrinking it back does not count.
    static void* Allocate(void* _self, void* _block, size_t _old, size_t _new)
    {
        if (_new == 0)
        {
            std::free(_block);
            return nullptr;
        }
        if (_new > _old || !_block)
            ++static_cast<CCountingState*>(_self)->m_Allocations;
        return std::realloc(_block, _new);
    }
    // The vector grows on the C++ heap and not through Allocate, so taking a mark does not change
    // the count that is being measured.
    static int Mark(lua_State* _state)
    {
        auto* self = static_cast<CCountingState*>(lua_touserdata(_state, lua_upvalueindex(1)));
        self->m_Marks.push_back(self->m_Allocations);
        return 0;
    }

    lua_State* m_State;
    std::unique_ptr<CHost> m_Host;
    uint64_t m_Allocations = 0;
    // The value of the counter at each call of mark. With fewer than two entries Marked returns
    // the largest uint64_t, so a script that stopped early cannot pass for one that allocated
    // nothing.
    std::vector<uint64_t> m_Marks;
};

TEST(Dispatch, RepeatedMethodCallsAllocateNothingAfterTheFirst)
{
    CCountingState lua;
    // The first t.Add(1) stands before the first mark, so the cost of finding the method and
    // making its closure is left out. After that even one allocation in a million calls would be
    // noticed.
    ASSERT_EQ("", lua.Run("local t = CTally(); t.Add(1); mark()"
                          " for i = 1, 1000000 do t.Add(i) end"
                          " mark()"));
    EXPECT_EQ(0u, lua.Marked());
    // The same closure serves every lookup of the name on the object.
    ASSERT_EQ("", lua.Run("local t = CTally(); assert(t.Add == t.Add); local u = CTally(); assert(t.Add ~= u.Add)"));
}

struct CNamed
{
    const char* Name() const { return "named"; }
};
// Has no members of its own, so a lookup of Name on a CLeaf has to go through the base class.
struct CLeaf : CNamed
{
};

// Once looked up, an object's methods are found by the Lua VM alone; whatever could make a
// found method wrong (an insertion, which may change where names lead; a change of the const
// flag) makes the object look them up again.
TEST(Dispatch, MethodsFoundBeforeAnInsertionOrAConstChangeAreLookedUpAgain)
{
    test::CLuaFixture lua;
    RegisterCounter(lua.Host());
    auto* named = new impl::CustomClass<CNamed>("CNamed");
    named->Method("Name", &CNamed::Name);
    auto* leaf = new impl::CustomClass<CLeaf>("CLeaf");
    leaf->Constructor<>()->Base<CNamed>();
    lua.Host().Insert(Declare("")->AddClass(named)->AddClass(leaf));
    EXPECT_EQ("", lua.Run("l = CLeaf(); first = l.Name(); kept = l.Name; assert(l.Name == kept)"));
    EXPECT_EQ("named", lua.GlobalString("first"));
    // The inserted class has nothing to do with CLeaf: any insertion is enough to make l look up
    // its methods again.
    lua.Host().Insert(Declare("more")->AddClass(new impl::CustomClass<CTally>("CTally")));
    // The first assertion shows that a new closure was made and the second that this one is kept
    // in turn. The old closure still works when it is called.
    EXPECT_EQ("", lua.Run("assert(l.Name ~= kept); assert(l.Name == l.Name); after = l.Name(); old = kept()"));
    EXPECT_EQ("named", lua.GlobalString("after"));
    EXPECT_EQ("named", lua.GlobalString("old"));

    // Whatever a script did to the object's environment, a const change reaches its cached methods.
    struct ConstCase
    {
        const char* Name;
        const char* Script;
    };
    // Each script looks up Which and OnlyMutable while c is not const, with the environment
    // replaced after, between or before the lookups. m keeps the closure of OnlyMutable alive, so
    // a stale one would still be there to be found.
    const ConstCase const_cases[] = {
        {"as made", "c = CCounter(); b = c.Which(); m = c.OnlyMutable"},
        {"its environment replaced after the lookups",
         "c = CCounter(); b = c.Which(); m = c.OnlyMutable; debug.setfenv(c, {})"},
        {"its environment replaced between the lookups",
         "c = CCounter(); b = c.Which(); debug.setfenv(c, {}); m = c.OnlyMutable; b = c.Which()"},
        {"its environment replaced before any lookup",
         "c = CCounter(); debug.setfenv(c, {}); b = c.Which(); m = c.OnlyMutable"},
    };
    for (const ConstCase& test : const_cases)
    {
        SCOPED_TRACE(test.Name);
        EXPECT_EQ("", lua.Run(test.Script));
        EXPECT_EQ("mutable", lua.GlobalString("b"));
        // OnlyMutable worked before the change, so a closure left over from then would succeed and
        // give "true". The lookup itself stands outside the pcall; only the call is expected to
        // fail.
        EXPECT_EQ("", lua.Run("__const(c); d = c.Which(); ok = tostring(pcall(c.OnlyMutable))"));
        EXPECT_EQ("const", lua.GlobalString("d"));
        EXPECT_EQ("false", lua.GlobalString("ok"));
    }

    // Keys a script cannot have made a method of reach the member lookup, as before.
    EXPECT_NE("", lua.Run("local x = l[1]"));
    EXPECT_NE("", lua.Run("local x = l[l]"));
    EXPECT_NE("", lua.Run("local x = l.Nothing"));
    // Lets the finalisers run while the host still exists.
    EXPECT_EQ("", lua.Run("l = nil; kept = nil; c = nil; collectgarbage(); collectgarbage()"));
}

TEST(Dispatch, AKeptMethodClosureKeepsItsObjectAlive)
{
    // The count is static and other tests destroy tallies too, so it has to start from zero here.
    CTally::s_Gone = 0;
    test::CLuaFixture lua;
    auto* tally = new impl::CustomClass<CTally>("CTally");
    tally->Constructor<>()->Method("Add", &CTally::Add);
    lua.Host().Insert(Declare("")->AddClass(tally));
    // Once t is nil, the closure in add is all that refers to the object. Two full collections
    // leave no doubt that an unreachable object would have been finalised.
    ASSERT_EQ("", lua.Run("local t = CTally(); t.Add(1); add = t.Add; t = nil; collectgarbage(); collectgarbage()"));
    EXPECT_EQ(0, CTally::s_Gone);
    // The call writes to the object's Last, so it needs the object itself and not just the
    // closure.
    ASSERT_EQ("", lua.Run("add(2)"));
    // Once the closure goes too, the object and its cache of closures go with it.
    ASSERT_EQ("", lua.Run("add = nil; collectgarbage(); collectgarbage()"));
    // Exactly one destruction while the state is still open: the references between the object and
    // its closures do not keep each other alive.
    EXPECT_EQ(1, CTally::s_Gone);
}

TEST(Dispatch, FindsMethodsBeforePropertiesAndRefusesAssignmentsItCannotMake)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    // d.Name gives the base's method, although CDerived has a property of that name with the value
    // 5. Limit is read through the object like a member.
    EXPECT_EQ("", lua.Run("d = t.CDerived(); kind = type(d.Name); name = d.Name(); limit = d.Limit;"
                          " d.Value = 7; value = d.Value"));
    EXPECT_EQ("function", lua.GlobalString("kind"));
    EXPECT_EQ("base method", lua.GlobalString("name"));
    EXPECT_EQ(10, lua.GlobalNumber("limit"));
    EXPECT_EQ(7, lua.GlobalNumber("value"));
    EXPECT_EQ("", lua.Run("limit_in_table = t.CDerived.Limit"));   // the class table holds it too
    EXPECT_EQ(10, lua.GlobalNumber("limit_in_table"));

    struct Case { const char* Code; const char* Error; };
    // The cases share d and depend on their order. Once __const(d) has run, the last case gets the
    // const message for the same assignment to Missing that was reported as an unknown symbol
    // before.
    const Case cases[] = {
        {"d.Limit = 3", "MetaOperatorIndex: error - unknown symbol Limit.\n"},
        {"d.Missing = 3", "MetaOperatorIndex: error - unknown symbol Missing.\n"},
        {"x = d.Missing", "MetaOperatorIndex: error - unknown symbol Missing.\n"},
        {"x = d[1]", "MetaOperatorIndex: panic - currently supports only string indexes.\n"},
        {"d[1] = 2", "MetaOperatorNewIndex: panic - currently supports only string indexes.\n"},
        {"d.Name = 6", ""},   // an assignment takes the property that the base's method hides from reads
        {"__const(d); d.Value = 3",
         "MetaOperatorNewIndex: can't assign a value to a member 'Value' of a const object.\n"},
        // A const record refuses before the name is looked up.
        {"d.Missing = 3", "MetaOperatorNewIndex: can't assign a value to a member 'Missing' of a const object.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(c.Error, lua.Run(c.Code));
    }
    // The refused d.Value = 3 must have left the 7 from the first script in place.
    EXPECT_EQ("", lua.Run("value = d.Value"));
    EXPECT_EQ(7, lua.GlobalNumber("value"));
}

// A name that no class of the hierarchy has is reported and leaves nothing behind: a script
// that reads or assigns ever new names keeps the Lua heap where it was.
TEST(Dispatch, NamesThatResolveToNothingLeaveNothingBehind)
{
    struct Case { const char* Use; const char* Error; };
    const Case cases[] = {
        {"return d[name]", "MetaOperatorIndex: error - unknown symbol missing1.\n"},
        {"d[name] = 1", "MetaOperatorIndex: error - unknown symbol missing1.\n"},
        {"return __const(t.CDerived())[name]", "MetaOperatorIndex: error - unknown symbol missing1.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Use);
        // A new state for each case keeps one case's heap growth out of the next one's
        // measurement.
        test::CLuaFixture lua;
        RegisterHierarchy(lua.Host());
        // The first failing call comes before the measurement, so whatever is set up only once is
        // not counted as growth. A full collection on both sides leaves just the memory that is
        // still referred to.
        EXPECT_EQ("", lua.Run(std::string("d = t.CDerived() use = function(name) ") + c.Use + " end"
                              " ok, first = pcall(use, 'missing1')"
                              " collectgarbage() collectgarbage() local before = collectgarbage('count')"
                              " for i = 1, 100000 do pcall(use, 'missing' .. i) end"
                              " collectgarbage() collectgarbage() grown = collectgarbage('count') - before"));
        EXPECT_EQ(c.Error, lua.GlobalString("first"));
        // The limit is 2048 KB for 100000 names, about 21 bytes each. That is less than Lua needs
        // to hold one such string, so keeping every name would exceed it.
        EXPECT_LT(lua.GlobalNumber("grown"), 2048.0) << "KB kept by the names";
        // The names a class has still lead where they did.
        EXPECT_EQ("", lua.Run("d.Value = 7 value = d.Value .. ' ' .. d.Name() .. ' ' .. d.Limit"));
        EXPECT_EQ("7 base method 10", lua.GlobalString("value"));
    }
}

struct CVec
{
    float X = 0;
    float Y = 0;
    CVec operator-() const { return CVec{-X, -Y}; }
    bool operator==(const CVec& _other) const { return X == _other.X && Y == _other.Y; }
};

struct CQuad
{
    float Scale = 1;
};
// The object is the left operand and the factor the right one; as an operator handler this serves
// q * 3 but not 3 * q.
CQuad Times(const CQuad& _quad, float _factor) { return CQuad{_quad.Scale * _factor}; }

TEST(Dispatch, AppliesOperatorsWhenTheObjectStandsWhereTheHandlerExpectsIt)
{
    test::CLuaFixture lua;
    auto* vec = new impl::CustomClass<CVec>("CVec");
    vec->Constructor<>()
        ->Property("X", &CVec::X)
        ->Property("Y", &CVec::Y)
        ->Operator(impl::OperatorUnm, &CVec::operator-)
        ->Operator(impl::OperatorEq, &CVec::operator==);
    auto* quad = new impl::CustomClass<CQuad>("CQuad");
    quad->Constructor<>()->Property("Scale", &CQuad::Scale)->Operator(impl::OperatorMul, &Times);
    lua.Host().Insert(Declare("")->AddClass(vec)->AddClass(quad));

    // -v makes a new object each time, so n == -v can be true only through the bound operator, as
    // Lua alone compares objects by identity. From v = (1, -2) the negation gives (-1, 2).
    EXPECT_EQ("", lua.Run("v = CVec(); v.X = 1; v.Y = -2; n = -v; x, y = n.X, n.Y;"
                          " same = (n == -v); differs = (n == v)"));
    EXPECT_EQ(-1, lua.GlobalNumber("x"));
    EXPECT_EQ(2, lua.GlobalNumber("y"));
    EXPECT_EQ("", lua.Run("assert(same and not differs)"));

    EXPECT_EQ("", lua.Run("q = CQuad() * 3; s = q.Scale"));
    EXPECT_EQ(3, lua.GlobalNumber("s"));
    // Lua passes the operands in the order in which they are written, so the number comes first
    // and does not fit const CQuad&. The handler is not tried with the operands swapped.
    EXPECT_EQ("Can't match method to call 'CQuad.__mul', candidates are:\n__mul(const CQuad&, float) const\n"
              "Parameters are:\n* number\n* custom class: CQuad\nCaused by: no one can be used.\n",
              lua.Run("q = 3 * CQuad()"));
}

TEST(Dispatch, ReportsAConstructorCallThatNoConstructorTakes)
{
    test::CLuaFixture lua;
    RegisterHierarchy(lua.Host());
    // Both constructors are listed, the explicit one included, as either may be called directly.
    // Unlike the reports for functions and methods, this text has no line break at its end.
    EXPECT_EQ("Can't match constructor to create t.CText, candidates are:\nt.CText(int)\nt.CText(char*)\n"
              "Parameters are:\n* table\nCaused by: no one can be used.",
              lua.Run("t.CText({})"));
    // Direct calls reach both constructors. Collecting the objects returns the count to zero.
    EXPECT_EQ("", lua.Run("x = t.CText(3); y = t.CText('z'); x = nil; y = nil; collectgarbage()"));
    EXPECT_EQ(0, CText::s_Alive);
}

// Text parameters whose calls nest: the outer call's arguments run a script that calls the inner
// function with texts of its own.
lua_State* g_NestingState = nullptr;
// What Inner received, copied during the call because its arguments do not last beyond it.
std::wstring g_InnerWide;
std::string g_InnerNarrow;
// What the outer call's parameters hold after its script has run, which is where an overwritten
// text would show.
std::wstring g_OuterWideAfter;
std::string g_OuterNarrowAfter;

void Inner(const std::wstring& _wide, const std::string& _narrow)
{
    g_InnerWide = _wide;
    g_InnerNarrow = _narrow;
}

// Reads its own texts only after the script is done, so an inner call that reused their storage
// would be noticed. An error in the script is dropped here, which lets the outer call end normally
// when the inner one fails.
void Outer(const std::wstring& _wide, const std::string& _narrow, const char* _script)
{
    if (luaL_dostring(g_NestingState, _script) != 0)
        lua_pop(g_NestingState, 1);
    g_OuterWideAfter = _wide;
    g_OuterNarrowAfter = _narrow;
}

// The text comes first and the int second, so the argument that does not fit is found when the
// text is already in use.
void Refuse(const std::wstring&, int) {}
// luaL_error does not return, so the text of this call has to be given back by a way other than
// the function's normal end.
void Fail(const std::wstring&) { luaL_error(g_NestingState, "stopped"); }

// Lua strings reach text parameters with the text the class's implicit construction from chars
// gives (widened, cut at the first zero); the texts of a call made while an outer call's are
// still in use are its own, and every text is given back when its call ends, also by an error.
TEST(Dispatch, TextArgumentsOfNestedCallsKeepTheirOwnTexts)
{
    test::CLuaFixture lua;
    // Outer and Fail get no lua_State as a parameter and use this one, so it must be set before
    // any script calls them.
    g_NestingState = lua.State();
    auto* wide = new impl::CustomClass<std::wstring>("wstring");
    wide->Constructor<const wchar_t*>();
    auto* narrow = new impl::CustomClass<std::string>("string");
    narrow->Constructor<const char*>();
    lua.Host().Insert(Declare("t")
                          ->AddClass(wide)
                          ->AddClass(narrow)
                          ->AddFunction(Function("Inner", &Inner))
                          ->AddFunction(Function("Outer", &Outer))
                          ->AddFunction(Function("Refuse", &Refuse))
                          ->AddFunction(Function("Fail", &Fail)));
    struct Case { const char* Code; std::wstring InnerWide; std::string InnerNarrow; std::wstring OuterWide;
                  std::string OuterNarrow; };
    // The bytes 195 169 and 195 160 are the UTF-8 forms of U+00E9 and U+00E0. string.char(120, 0,
    // 121) is cut at its zero byte and leaves "x". The byte 255 cannot occur in UTF-8 and becomes
    // U+FFFD. In the nested case the middle call also writes the outer results, but the outermost
    // one ends last and its texts are the ones that remain.
    const Case cases[] = {
        {"t.Outer('outer words', 'narrow words', \"t.Inner('inner words, long enough for the heap', 'inner')\")",
         L"inner words, long enough for the heap", "inner", L"outer words", "narrow words"},
        // Three deep: the innermost texts are lent while both outer calls' are.
        {"t.Outer('d\\195\\169j\\195\\160', 'a',"
         " \"t.Outer('second', 'b', 't.Inner(string.char(120, 0, 121), string.char(112, 0, 113))')\")",
         L"x", "p", L"d\u00e9j\u00e0", "a"},
        // The inner call is refused after its first text was lent, or raises an error with it lent.
        {"t.Outer('kept', 'kept too', \"t.Refuse('lent', 'no number')\")", L"", "", L"kept", "kept too"},
        {"t.Outer('kept', 'kept too', \"t.Fail('lent')\")", L"", "", L"kept", "kept too"},
        {"t.Outer('\\255ok', '', '')", L"", "", L"\ufffdok", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        // Refuse and Fail never reach Inner, so both texts have to be empty beforehand for those
        // cases.
        g_InnerWide.clear();
        g_InnerNarrow.clear();
        EXPECT_EQ("", lua.Run(c.Code));
        EXPECT_EQ(c.InnerWide, g_InnerWide);
        EXPECT_EQ(c.InnerNarrow, g_InnerNarrow);
        EXPECT_EQ(c.OuterWide, g_OuterWideAfter);
        EXPECT_EQ(c.OuterNarrow, g_OuterNarrowAfter);
        // No text may still be lent when the outermost call is over, whichever way the inner calls
        // ended.
        EXPECT_EQ(0u, lua.Host().Texts<std::wstring>().GetLent());
        EXPECT_EQ(0u, lua.Host().Texts<std::string>().GetLent());
    }
    // Here no Outer catches the error, so it leaves the whole script, and the text must be given
    // back all the same.
    EXPECT_NE("", lua.Run("t.Fail('lent')"));
    EXPECT_EQ(0u, lua.Host().Texts<std::wstring>().GetLent());
}

}  // namespace
}  // namespace tether
