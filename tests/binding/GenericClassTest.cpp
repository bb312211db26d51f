/*
 * Checks from Lua how bound C++ classes are named, cast, owned and inherited from. Each test
 * creates its own Lua fixture, inserts class descriptions into that fixture's host, then runs a
 * snippet that refers to the classes by name, so insertion has to come first. Results mostly come
 * back through a Lua global, and lua.Run returns the error text for comparison. The widget counter
 * is static, so it carries over from one test to the next.
 */
#include "binding/GenericClass.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

namespace tether {
namespace {

struct CWidget
{
    // Derived objects count too, since they run the CWidget constructor. Only the default
    // constructor raises the count, so the numbers hold as long as widgets aren't copied.
    static int s_Alive;
    CWidget() { ++s_Alive; }
    virtual ~CWidget() { --s_Alive; }
    virtual const char* Kind() const { return "widget"; }
};
int CWidget::s_Alive = 0;

struct CButton : CWidget
{
    const char* Kind() const override { return "button"; }
    const char* Press() const { return "pressed"; }
};

struct CLabel : CWidget
{
};

// The widget goes in ahead of the classes that name it as their base, because inserting a class
// whose base is unregistered gets reported. Nesting gui in oxel yields names such as
// oxel.gui.CButton.
void RegisterWidgets(CHost& _host)
{
    auto* widget = new impl::CustomClass<CWidget>("CWidget");
    widget->Constructor<>()->Method("Kind", &CWidget::Kind)->Constant("Flag", 4);
    auto* button = new impl::CustomClass<CButton>("CButton");
    button->Constructor<>()->Base<CWidget>()->Method("Press", &CButton::Press);
    auto* label = new impl::CustomClass<CLabel>("CLabel");
    label->Constructor<>()->Base<CWidget>();
    _host.Insert(Declare("oxel")->Merge(Declare("gui")->AddClass(widget)->AddClass(button)->AddClass(label)));
}

TEST(GenericClass, NamesTypesOfValuesAndObjects)
{
    test::CLuaFixture lua;
    RegisterWidgets(lua.Host());
    struct Case { const char* Expression; const char* Text; };
    // __const marks the object const unless its second argument is false, which takes the mark off
    // again. __get_typeex adds const and owned, in that order. The unsafe cast takes on the name
    // CLabel though the object is really a button.
    const Case cases[] = {
        {"__get_type(1)", "number"},
        {"__get_type()", "nil"},
        {"__get_type('a', {})", "table"},   // the last argument counts
        {"__get_type(oxel.gui.CButton())", "oxel.gui.CButton"},
        {"__get_typeex(oxel.gui.CButton())", "oxel.gui.CButton owned"},
        {"__get_typeex(__const(oxel.gui.CButton()))", "oxel.gui.CButton const owned"},
        {"__get_typeex(__const(__const(oxel.gui.CButton()), false))", "oxel.gui.CButton owned"},
        {"__get_rtti_type(oxel.gui.CButton())", "tether::(anonymous namespace)::CButton"},
        {"__get_rtti_type(5)", "number"},
        {"__get_type(__const(7))", "number"},
        {"__get_type(__cast_unsafe(oxel.gui.CButton(), 'oxel.gui.CLabel'))", "oxel.gui.CLabel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Expression);
        EXPECT_EQ("", lua.Run(std::string("r = ") + c.Expression));
        EXPECT_EQ(c.Text, lua.GlobalString("r"));
    }
    // Lua's tostring raises an error when it gets no value at all, so reading back nil shows that
    // __const without arguments returns an actual nil.
    EXPECT_EQ("", lua.Run("r = tostring(__const())"));
    EXPECT_EQ("nil", lua.GlobalString("r"));
}

TEST(GenericClass, CastsDownOnlyToTheObjectsOwnClassAndNeverOwns)
{
    test::CLuaFixture lua;
    RegisterWidgets(lua.Host());
    // The cast from base back to CButton succeeds because that is what the object is, while CLabel
    // gives nil. Kind is bound on CWidget and still answers button through the virtual call. The
    // target may be a dotted name or the class table itself.
    ASSERT_EQ("", lua.Run("w = oxel.gui.CButton(); base = __cast(w, 'oxel.gui.CWidget')"
                          " b = __cast(base, oxel.gui.CButton); l = __cast(base, 'oxel.gui.CLabel')"
                          " r = b.Press() .. ' ' .. base.Kind() .. ' ' .. tostring(l) .. ' ' .. __get_typeex(b)"
                          " .. ' ' .. base.Flag .. ' ' .. oxel.gui.CButton.Flag"));
    EXPECT_EQ("pressed button nil oxel.gui.CButton 4 4", lua.GlobalString("r"));

    // The cast records own nothing: dropping them keeps the object; dropping the first frees it.
    EXPECT_EQ("", lua.Run("base = nil; b = nil; collectgarbage(); collectgarbage()"));
    // w is still referenced and alone owns the button, so one object stays alive.
    EXPECT_EQ(1, CWidget::s_Alive);
    EXPECT_EQ("", lua.Run("w = nil; collectgarbage(); collectgarbage()"));
    EXPECT_EQ(0, CWidget::s_Alive);
}

TEST(GenericClass, MakesARawPointerIntoAnObjectOnlyWhenAskedUnsafely)
{
    test::CLuaFixture lua;
    RegisterWidgets(lua.Host());
    CButton button;
    // A light userdata is a bare void pointer, so the cast to CWidget* first makes the stored
    // address that of the class which __cast_unsafe is told to assume.
    lua_pushlightuserdata(lua.State(), static_cast<CWidget*>(&button));
    lua_setglobal(lua.State(), "raw");
    EXPECT_EQ("", lua.Run("w = __cast_unsafe(raw, oxel.gui.CWidget); r = __get_type(raw) .. ' ' .. __get_typeex(w)"
                          " .. ' ' .. w.Kind(); w = nil; collectgarbage()"));
    EXPECT_EQ("raw pointer oxel.gui.CWidget button", lua.GlobalString("r"));
}

TEST(GenericClass, ReportsCastsItCannotMake)
{
    test::CLuaFixture lua;
    RegisterWidgets(lua.Host());
    struct Case { const char* Code; const char* Error; };
    // An unknown class name is an error for __cast but a nil result from __cast_unsafe. A number
    // as first argument is reported like a missing parameter.
    const Case cases[] = {
        {"__cast(oxel.gui.CButton())", "LuaCast: missings parameters"},
        {"__cast(5, 'oxel.gui.CButton')", "LuaCast: missings parameters"},
        {"__cast(oxel.gui.CButton(), {})", "LuaCast: can't retreive target type name"},
        {"__cast(oxel.gui.CButton(), 'oxel.gui.CNothing')", "LuaCast: can't target generic class for oxel.gui.CNothing"},
        {"__cast_unsafe(5, 'oxel.gui.CButton')", "LuaCastUnsafe: missings parameters"},
        {"__cast_unsafe(oxel.gui.CButton(), 3)", "LuaCastUnsafe: can't retreive target type name"},
        {"r = __cast_unsafe(oxel.gui.CButton(), 'oxel.gui.CNothing'); assert(r == nil)", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(c.Error, lua.Run(c.Code));
    }
}

struct CWidgetPtr
{
    CWidget* m_Widget;
    CWidget* get() const { return m_Widget; }
};
// The holder is allocated with new but does not own the widget: CWidgetPtr deletes nothing, so the
// script's b has to keep the pointee alive.
CWidgetPtr* MakePtr(CWidget* _widget) { return new CWidgetPtr{_widget}; }
const char* KindOf(const CWidget& _widget) { return _widget.Kind(); }

TEST(GenericClass, LetsAPointerHolderStandForItsPointee)
{
    test::CLuaFixture lua;
    RegisterWidgets(lua.Host());
    auto* pointer = new impl::CustomClass<CWidgetPtr>("CWidgetPtr");
    pointer->UpCast<CWidget>();
    lua.Host().Insert(Declare("oxel")->Merge(Declare("gui")
                                                 ->AddClass(pointer)
                                                 ->AddFunction(Function("MakePtr", &MakePtr, Adopt(-1)))
                                                 ->AddFunction(Function("KindOf", &KindOf))));
    EXPECT_EQ("", lua.Run("local g = oxel.gui; b = g.CButton(); p = g.MakePtr(b);"
                          " r = p.Kind() .. ' ' .. g.KindOf(p) .. ' ' .. p.Flag .. ' ' .. tostring(g.CWidgetPtr.Flag)"));
    EXPECT_EQ("button button 4 nil", lua.GlobalString("r"));   // the pointee's constants stay its own
}

struct CFirst
{
    virtual ~CFirst() = default;
};
struct CSecond
{
    virtual ~CSecond() = default;
};
struct CBoth : CFirst, CSecond
{
};

TEST(GenericClass, GivesAClassTableTheConstantsAnObjectReads)
{
    test::CLuaFixture lua;
    auto* first = new impl::CustomClass<CFirst>("CFirst");
    first->Constant("Flag", 1)->Constant("Shared", 10);
    auto* second = new impl::CustomClass<CSecond>("CSecond");
    second->Constant("Shared", 20)->Constant("Second", 2);
    auto* both = new impl::CustomClass<CBoth>("CBoth");
    // Flag is 3 because the class's own value hides the 1 from CFirst. Shared is 10 and not 20
    // because CFirst is named before CSecond, so the order of the Base calls matters.
    both->Constructor<>()->Base<CFirst>()->Base<CSecond>()->Constant("Flag", 3);
    lua.Host().Insert(Declare("")->AddClass(first)->AddClass(second)->AddClass(both));

    // The class's own value first, then the first base's, as for an object.
    EXPECT_EQ("", lua.Run("local o = CBoth(); r = table.concat({CBoth.Flag, CBoth.Shared, CBoth.Second, o.Flag,"
                          " o.Shared, o.Second}, ' ')"));
    EXPECT_EQ("3 10 2 3 10 2", lua.GlobalString("r"));
}

// A diamond with a short and a long way to the top: D -> C -> B -> A and D -> A.
struct CTop
{
    virtual ~CTop() = default;
    int Top = 1;
};
struct CLeft : virtual CTop
{
};
struct CMiddle : CLeft
{
};
struct CBottom : CMiddle, virtual CTop
{
};

TEST(GenericClass, TakesTheShortestChainToEachAncestor)
{
    test::CLuaFixture lua;
    auto* top = new impl::CustomClass<CTop>("CTop");
    top->Property("Top", &CTop::Top);
    auto* left = new impl::CustomClass<CLeft>("CLeft");
    left->Base<CTop>();
    auto* middle = new impl::CustomClass<CMiddle>("CMiddle");
    middle->Base<CLeft>();
    auto* bottom = new impl::CustomClass<CBottom>("CBottom");
    // The long way through CMiddle is declared first, so a search that kept the first route it met
    // would return three steps, CMiddle, CLeft, CTop, instead of one.
    bottom->Constructor<>()->Base<CMiddle>()->Base<CTop>();
    lua.Host().Insert(Declare("")->AddClass(top)->AddClass(left)->AddClass(middle)->AddClass(bottom));

    const impl::GenericClass* registered = lua.Host().FindClassByType(&typeid(CBottom));
    ASSERT_NE(nullptr, registered);
    const auto* chain = registered->GetAncestorChain(&typeid(CTop));
    ASSERT_NE(nullptr, chain);
    ASSERT_EQ(1u, chain->size());
    EXPECT_EQ(lua.Host().FindClassByType(&typeid(CTop)), chain->front());
    ASSERT_NE(nullptr, registered->GetAncestorChain(&typeid(CLeft)));
    EXPECT_EQ(2u, registered->GetAncestorChain(&typeid(CLeft))->size());

    // CTop is a virtual base, from which C++ allows no static_cast down, so back and l need a
    // run-time cast. All four records see the same object with Top at 1, giving 4.
    EXPECT_EQ("", lua.Run("d = CBottom(); t = __cast(d, 'CTop'); back = __cast(t, 'CBottom');"
                          " l = __cast(t, 'CLeft'); r = d.Top + t.Top + back.Top + l.Top"));
    EXPECT_EQ(4, lua.GlobalNumber("r"));
}

}  // namespace
}  // namespace tether
