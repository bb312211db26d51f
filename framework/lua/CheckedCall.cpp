// Reports of bound calls refused for a nil object argument or another reason.
#include "framework/lua/CheckedCall.h"

namespace oxel::lua::impl {

int ReportNilArgument(tether::CHost& _host, const char* _call)
{
    _host.ReportError("'%s': an object argument is nil; nothing done.\n", _call);
    return 0;
}

int ReportRefusedCall(tether::CHost& _host, const char* _call, const char* _reason)
{
    _host.ReportError("'%s': %s; nothing done.\n", _call, _reason);
    return 0;
}

}  // namespace oxel::lua::impl
