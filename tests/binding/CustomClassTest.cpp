/*
 * Binds std::string and two small structs to Lua through the chained calls of impl::CustomClass,
 * then uses them from scripts and compares values and error texts. The scripts leave their results
 * in the global r, which the C++ side reads after a run, and a run that ends without error is
 * expected to give an empty string. The scripts depend on their order, since the later ones go on
 * using the object s that the first one made.
 */
#include "binding/CustomClass.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tether {
namespace {

struct CPoint
{
    float X = 0;
    float Y = 0;
};

struct CShape
{
    CPoint Origin;                 // a class-typed data member
    const int Sides = 4;           // read-only
    std::string Name = "shape";

    const int& GetSides() const { return Sides; }
    const std::string& GetName() const { return Name; }
    void SetName(const std::string& _name) { Name = _name; }
    CPoint Moved(CPoint _by) const { return CPoint{Origin.X + _by.X, Origin.Y + _by.Y}; }
    const char* Describe() const { return "a shape"; }
    int Call(int _a, int _b) { return _a * _b; }
    bool IsFlat() const noexcept { return true; }
};

// A free function bound with GlobalMethod takes the object as its first parameter, so a script
// passes only the rest: s.CountSides(1) gives 4 + 1 = 5.
int CountSides(const CShape* _shape, int _extra) { return _shape->Sides + _extra; }
void Rename(CShape& _shape, const char* _name) { _shape.Name = _name; }

TEST(CustomClass, BindsTheUsualShapesOfMembers)
{
    test::CLuaFixture lua;
    // The constructor from const char* lets the Lua text 'box' reach SetName's const std::string&
    // parameter, and c_str turns a returned string back into Lua text.
    auto* text = new impl::CustomClass<std::string>("string");
    text->Constructor<>()->Constructor<const char*>()->Method("c_str", &std::string::c_str);
    auto* point = new impl::CustomClass<CPoint>("CPoint");
    point->Constructor<>()->Property("X", &CPoint::X)->Property("Y", &CPoint::Y);
    auto* shape = new impl::CustomClass<CShape>("CShape");
    shape->Constructor<>()
        ->Property("Origin", &CShape::Origin)
        ->Property("Sides", &CShape::Sides)
        ->Method("GetSides", &CShape::GetSides)
        ->Method("GetName", &CShape::GetName)
        ->Method("SetName", &CShape::SetName)
        ->Method("Moved", &CShape::Moved)
        ->Method("IsFlat", &CShape::IsFlat)
        ->GlobalMethod("CountSides", &CountSides)
        ->GlobalMethod("Rename", &Rename)
        ->Operator(impl::OperatorToString, &CShape::Describe)
        ->Operator(impl::OperatorCall, &CShape::Call);
    lua.Host().Insert(Declare("std")->AddClass(text));
    lua.Host().Insert(Declare("")->AddClass(point)->AddClass(shape));

    EXPECT_EQ("", lua.Run("s = CShape(); s.SetName('box'); local p = CPoint(); p.X = 2;"
                          " s.Origin = p; s.Origin.X = 100;"   // a copy: the object keeps 2
                          " local m = s.Moved(p);"
                          " r = s.GetName().c_str() .. ' ' .. s.GetSides() .. ' ' .. s.Origin.X .. ' ' .. m.X .. ' '"
                          " .. s.CountSides(1) .. ' ' .. tostring(s) .. ' ' .. s(6, 7) .. ' ' .. tostring(s.IsFlat())"
                          " .. ' ' .. __get_typeex(s.GetName()) .. ' ' .. __get_typeex(m)"));
    EXPECT_EQ("box 4 2 4 5 a shape 42 true std.string const CPoint owned", lua.GlobalString("r"));
    EXPECT_EQ("", lua.Run("s.Rename('lid'); r = s.GetName().c_str()"));
    EXPECT_EQ("lid", lua.GlobalString("r"));
    // A const data member can be read but not assigned, and the refusal has the same wording as
    // for a name that does not exist.
    EXPECT_EQ("MetaOperatorIndex: error - unknown symbol Sides.\n", lua.Run("s.Sides = 3"));
    EXPECT_EQ("ParameterMatcher::ExtractParam: panic - Tether internal error: trying to extract an unconvertable "
              "parameter!",
              lua.Run("s.Origin = 5"));
}

}  // namespace
}  // namespace tether
