// The misc unit of the framework's script API: "std" first, then the global text functions,
// then "oxel.misc".
#include "framework/lua/RegisterMisc.h"

#include "binding/Tether.h"
#include "framework/lua/RegisterValueTypes.h"

namespace oxel::misc {

namespace {

tether::impl::Declarator* DeclareMisc()
{
    tether::impl::Declarator* misc = tether::Declare("misc");
    DeclareValueTypes(*misc);
    return misc;
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    RegisterStdLuaApi(_host);
    _host.Insert(tether::Declare("oxel")->Merge(DeclareMisc()));
}

}  // namespace oxel::misc
