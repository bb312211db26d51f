// The value types and geometry functions of the misc unit. Indices outside a polygon's points
// or a matrix's elements are reported to the host and read or write nothing.
#include "framework/lua/RegisterValueTypes.h"

#include "binding/Tether.h"
#include "framework/lua/RawCall.h"
#include "framework/misc/Geometry.h"
#include "framework/misc/Location.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <lua.hpp>

#include <type_traits>

namespace oxel::misc {

namespace {

using tether::CHost;
using tether::impl::CustomClass;
using FloatVector = Vector<float>;
using IntVector = Vector<int>;
using FloatMatrix = Matrix<float>;

// Reads one element of the 3 by 3 matrix and pushes it as a Lua number, so a script gets a copy
// and cannot change the matrix through it. The return value matches what was pushed: 1 for a valid
// position, 0 after an error report.
int ElemAt(CHost& _host, lua_State* _state, FloatMatrix& _matrix, unsigned _row, unsigned _column)
{
    // Row and column are tested separately because a test of the combined offset would let bad
    // pairs through: (0, 5) gives offset 5, which is really element (1, 2). Being unsigned,
    // neither needs a lower bound.
    if (_row > 2 || _column > 2)
    {
        _host.ReportError("FloatMatrix.Elem: error - (%u, %u) is outside the matrix.\n", _row, _column);
        return 0;
    }
    // Elements are stored row by row, three to a row: (1, 2) reads M[5] and (2, 2) reads M[8].
    lua_pushnumber(_state, static_cast<lua_Number>(_matrix.M[3 * _row + _column]));
    return 1;
}

// One body serves both the const and the mutable form of Point. The polygon parameter is non-const
// in both, so the constness of the result comes from the Const argument alone.
template <bool Const>
int PointAt(const tether::impl::Results& _out, Poly4& _poly, unsigned _index)
{
    // Valid indices are 0 to 3; index 4 is reported and yields no result.
    if (_index > 3)
    {
        _out.Host.ReportError("Poly4.Point: error - %u is outside the polygon's points.\n", _index);
        return 0;
    }
    using Result = std::conditional_t<Const, const FloatVector&, FloatVector&>;
    // The reference leads to an element of the polygon's own Points array, so it is good only as
    // long as that polygon exists.
    return tether::impl::PushResult<Result>(_out, _poly.Points[_index]);
}

// Gives the vector by matrix product a plain function whose address can be registered, with the
// vector as left operand. The result keeps the element type of the input, so an int vector comes
// back as an int vector.
template <class T>
Vector<T> Transform(const Vector<T>& _point, const FloatMatrix& _matrix)
{
    return _point * _matrix;
}

// Wraps unary minus in a function with a single signature, shared by the vector and matrix
// declarations.
template <class V>
V Neg(const V& _value)
{
    return -_value;
}

// Takes the location as its first parameter so that it can be registered through GlobalMethod, and
// pins the point and the result to float vectors.
Vector<float> GetAbsPos(const Location& _location, const FloatVector& _local)
{
    return _location.GetAbsPos(_local);
}

}  // namespace

// Other is the opposite element type: int for float, and float for anything else. It lets scripts
// mix float and int vectors in construction, addition, subtraction and comparison.
template <class T>
tether::impl::GenericClass* DeclareVector(const char* _name)
{
    using V = Vector<T>;
    using Other = Vector<std::conditional_t<std::is_same_v<T, float>, int, float>>;
    auto* vector = new CustomClass<V>(_name);
    // Several operators are registered more than once with different operand types, and each cast
    // picks one overload by its signature. The flag on the converting constructor depends on the
    // direction: true when an int vector is built from a float one, which can lose fractions, and
    // false the other way round.
    vector->template Constructor<T, T>()
        ->template Constructor<const V&>()
        ->template Constructor<const Other&>(nullptr, std::is_same_v<T, int>)
        ->Property("X", &V::X)
        ->Property("Y", &V::Y)
        ->Operator(tether::impl::OperatorUnm, &Neg<V>)
        ->Operator(tether::impl::OperatorAdd, static_cast<V (V::*)(const V&) const>(&V::operator+))
        ->Operator(tether::impl::OperatorSub, static_cast<V (V::*)(const V&) const>(&V::operator-))
        ->Operator(tether::impl::OperatorAdd, static_cast<V (V::*)(const Other&) const>(&V::operator+))
        ->Operator(tether::impl::OperatorSub, static_cast<V (V::*)(const Other&) const>(&V::operator-))
        ->Operator(tether::impl::OperatorMul, &Transform<T>)
        ->Operator(tether::impl::OperatorEq, static_cast<bool (V::*)(const V&) const>(&V::operator==))
        ->Operator(tether::impl::OperatorEq, static_cast<bool (V::*)(const Other&) const>(&V::operator==))
        ->Method("ModSqr", &V::ModSqr)
        ->Method("Dot", static_cast<T (V::*)(const IntVector&) const>(&V::Dot))
        ->Method("Dot", static_cast<T (V::*)(const FloatVector&) const>(&V::Dot));
    // The float vector's scalar operators are member templates that need an explicit argument,
    // while the int vector's are named directly. The branch must be decided at compile time, since
    // each form suits only its own element type.
    if constexpr (std::is_same_v<T, float>)
        vector->Operator(tether::impl::OperatorMul, &V::template operator*<float>)
            ->Operator(tether::impl::OperatorDiv, &V::template operator/<float>);
    else
        vector->Operator(tether::impl::OperatorMul, &V::operator*)->Operator(tether::impl::OperatorDiv, &V::operator/);
    return vector;
}

template <class T>
tether::impl::GenericClass* DeclareRect(const char* _name)
{
    using R = Rect<T>;
    using Other = Rect<std::conditional_t<std::is_same_v<T, float>, int, float>>;
    auto* rect = new CustomClass<R>(_name);
    // Unlike in DeclareVector, the converting constructor's flag is true in both directions.
    // IsContains is registered twice, for a whole rectangle and for a pair of coordinates of the
    // rectangle's own type.
    rect->template Constructor<T, T, T, T>()
        ->template Constructor<const R&>()
        ->template Constructor<const Other&>(nullptr, true)
        ->template Constructor<const Vector<T>&, const Vector<T>&>()
        ->Property("X", &R::X)
        ->Property("Y", &R::Y)
        ->Property("Width", &R::Width)
        ->Property("Height", &R::Height)
        ->Method("IsIntersects", &R::IsIntersects)
        ->Method("GetIntersection", &R::GetIntersection)
        ->Method("GetUnion", &R::GetUnion)
        ->Method("IsContains", static_cast<bool (R::*)(const R&) const>(&R::IsContains))
        ->Method("IsContains", static_cast<bool (R::*)(T, T) const>(&R::template IsContains<T>))
        ->Operator(tether::impl::OperatorEq, &R::operator==);
    return rect;
}

tether::impl::GenericClass* DeclareMatrix(const char* _name)
{
    using M = FloatMatrix;
    auto* matrix = new CustomClass<M>(_name);
    // Subtraction and multiplication need casts to select one overload each; multiplication takes
    // either a matrix or a float. Negation goes through Neg.
    matrix->Constructor<>()
        ->Constructor<float, float, float, float, float, float, float, float, float>()
        ->Constructor<const M&>()
        ->Operator(tether::impl::OperatorUnm, &Neg<M>)
        ->Operator(tether::impl::OperatorAdd, &M::operator+)
        ->Operator(tether::impl::OperatorSub, static_cast<M (M::*)(const M&) const>(&M::operator-))
        ->Operator(tether::impl::OperatorMul, static_cast<M (M::*)(const M&) const>(&M::operator*))
        ->Operator(tether::impl::OperatorMul, static_cast<M (M::*)(float) const>(&M::operator*))
        ->Operator(tether::impl::OperatorDiv, &M::operator/)
        ->Operator(tether::impl::OperatorEq, &M::operator==);
    // ElemAt pushes its own result and needs the host for errors, so it is added as a raw function
    // after the ordinary members.
    lua::AddRaw<M, &ElemAt, unsigned, unsigned>(matrix, "Elem", true);
    return matrix;
}

// The templates are defined in this source file, so a further element type used from another
// source file needs its own instantiation here.
template tether::impl::GenericClass* DeclareVector<float>(const char*);
template tether::impl::GenericClass* DeclareVector<int>(const char*);
template tether::impl::GenericClass* DeclareRect<float>(const char*);
template tether::impl::GenericClass* DeclareRect<int>(const char*);

// Builds each class completely before attaching it to the unit. The Declare functions return raw
// pointers that nothing here deletes; they are handed on to AddClass.
void DeclareValueTypes(tether::impl::Declarator& _misc)
{
    auto* poly = new CustomClass<Poly4>("Poly4");
    poly->Constructor<>()
        ->Constructor<const Poly4&>()
        ->Method("IsContains", &Poly4::IsContains)
        ->Method("GetBoundingRect", &Poly4::GetBoundingRect)
        ->Method("IsIntersects", &Poly4::IsIntersects)
        ->Method("Scale", &Poly4::Scale)
        ->Operator(tether::impl::OperatorAdd, static_cast<Poly4 (Poly4::*)(const FloatVector&) const>(&Poly4::operator+))
        ->Operator(tether::impl::OperatorAdd, static_cast<Poly4 (Poly4::*)(const IntVector&) const>(&Poly4::operator+))
        ->Operator(tether::impl::OperatorSub, static_cast<Poly4 (Poly4::*)(const FloatVector&) const>(&Poly4::operator-))
        ->Operator(tether::impl::OperatorSub, static_cast<Poly4 (Poly4::*)(const IntVector&) const>(&Poly4::operator-))
        ->Operator(tether::impl::OperatorMul, static_cast<Poly4 (Poly4::*)(const FloatMatrix&) const>(&Poly4::operator*))
        ->Operator(tether::impl::OperatorMul, static_cast<Poly4 (Poly4::*)(float) const>(&Poly4::operator*))
        ->Operator(tether::impl::OperatorEq, &Poly4::operator==);
    // Both forms share the name Point. The template argument and the flag after the name must
    // agree, true with true and false with false. Borrowed fits both, as the result refers to a
    // point inside the polygon.
    lua::AddRaw<Poly4, &PointAt<true>, unsigned>(poly, "Point", true, tether::impl::ResultKind::Borrowed);
    lua::AddRaw<Poly4, &PointAt<false>, unsigned>(poly, "Point", false, tether::impl::ResultKind::Borrowed);

    auto* location = new CustomClass<Location>("Location");
    // The cast on Scale selects the overload taking two floats, which returns nothing and so works
    // on the location itself.
    location->Constructor<>()
        ->Constructor<const FloatVector&, const Poly4&, float>()
        ->Constructor<const Location&>()
        ->Constructor<const Poly4&>(nullptr, true)
        ->Property("Pos", &Location::Pos)
        ->Property("Contour", &Location::Contour)
        ->Property("Angle", &Location::Angle)
        ->Method("IsContains", &Location::IsContains)
        ->Method("Scale", static_cast<void (Location::*)(float, float)>(&Location::Scale))
        ->Method("GetPolyPos", &Location::GetPolyPos)
        ->GlobalMethod("GetAbsPos", &GetAbsPos)
        ->Method("GetPoly", &Location::GetPoly);

    auto* pair = new CustomClass<BoolFloatPair>("BoolFloatPair");
    // The only constructor declared takes no arguments, so a script that builds a pair fills it
    // through the two properties.
    pair->Constructor<>()->Property("first", &BoolFloatPair::first)->Property("second", &BoolFloatPair::second);

    using tether::Function;
    // MatrixRotation is added twice, with three floats and with one, and the casts tell the
    // overloads apart. Functions passed without a cast rely on having a single signature;
    // overloading one makes its address ambiguous here until a cast is added.
    _misc.AddClass(DeclareVector<float>("FloatVector"))
        ->AddClass(DeclareVector<int>("IntVector"))
        ->AddClass(DeclareRect<float>("FloatRect"))
        ->AddClass(DeclareRect<int>("IntRect"))
        ->AddClass(DeclareMatrix("FloatMatrix"))
        ->AddClass(poly)
        ->AddClass(location)
        ->AddClass(pair)
        ->AddFunction(Function("GetAngle", &GetAngle))
        ->AddFunction(Function("GetBezierPos", &GetBezierPos))
        ->AddFunction(Function("GetLinesIntersect", &GetLinesIntersect))
        ->AddFunction(Function("GetOrthogonalPos", &GetOrthogonalPos))
        ->AddFunction(Function("MatrixInvert", &MatrixInvert))
        ->AddFunction(Function("MatrixScale", &MatrixScale))
        ->AddFunction(Function("MatrixTranslation", &MatrixTranslation))
        ->AddFunction(Function("MatrixRotation", static_cast<FloatMatrix (*)(float, float, float)>(&MatrixRotation)))
        ->AddFunction(Function("MatrixRotation", static_cast<FloatMatrix (*)(float)>(&MatrixRotation)))
        ->AddFunction(Function("MatrixIdentity", static_cast<FloatMatrix (*)()>(&MatrixIdentity)))
        ->AddFunction(Function("Poly4FromPoints", &Poly4FromPoints))
        ->AddFunction(Function("Poly4FromRect", &Poly4FromRect))
        ->AddFunction(Function("CalculateFloatVectorModule", &CalculateFloatVectorModule))
        ->AddFunction(Function("Poly4ConvertToAbsPos", &Poly4ConvertToAbsPos))
        ->AddFunction(Function("Poly4ConvertToLocalPos", &Poly4ConvertToLocalPos));
}

}  // namespace oxel::misc
