// The misc unit of the framework's script API: "std" first, then the global text functions,
// then "oxel.misc".
#include "framework/lua/RegisterMisc.h"

#include "binding/Tether.h"
#include "framework/misc/Vector.h"

namespace oxel::misc {

namespace {

using tether::impl::CustomClass;

tether::impl::Declarator* DeclareMisc()
{
    using IntVector = Vector<int>;
    auto* vector = new CustomClass<IntVector>("IntVector");
    vector->Constructor<int, int>()
        ->Constructor<const IntVector&>()
        ->Property("X", &IntVector::X)
        ->Property("Y", &IntVector::Y);
    // Positions the field hands to its hooks.
    using FloatVector = Vector<float>;
    auto* float_vector = new CustomClass<FloatVector>("FloatVector");
    float_vector->Constructor<float, float>()
        ->Constructor<const FloatVector&>()
        ->Property("X", &FloatVector::X)
        ->Property("Y", &FloatVector::Y);
    return tether::Declare("misc")->AddClass(vector)->AddClass(float_vector);
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    RegisterStdLuaApi(_host);
    _host.Insert(tether::Declare("oxel")->Merge(DeclareMisc()));
}

}  // namespace oxel::misc
