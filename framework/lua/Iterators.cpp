// Reports of the list iterators' script classes.
#include "framework/lua/Iterators.h"

namespace oxel::misc::impl {

// Reports misuse of the list iterators through the host and builds their parameterless script
// methods. Both reporters return 0, the number of results pushed, so Next and Get can pass that on
// as their own result.
int ReportIteratorAtEnd(tether::CHost& _host, const char* _operation)
{
    _host.ReportError("IteratorT: error - '%s' at the end of the list.\n", _operation);
    return 0;
}

int ReportStaleListIterator(tether::CHost& _host)
{
    _host.ReportError("IteratorT: error - the iterator's element left its list or the list was destroyed.\n");
    return 0;
}

void AddMethod(tether::impl::GenericClass* _class, const char* _name, bool _const,
               tether::impl::RawMethod::Function _call)
{
    _class->AddMethod(new tether::impl::RawMethod(_name, _const, tether::impl::ArgPack<>::Sig, _call));
}

void AddMethod(tether::impl::GenericClass* _class, const char* _name, bool _const,
               tether::impl::RawMethod::ResultFunction _call, tether::impl::ResultKind _kind)
{
    // Unlike the form above, this one also names the kind of record its body pushes.
    _class->AddMethod(new tether::impl::RawMethod(_name, _const, tether::impl::ArgPack<>::Sig, _call, _kind));
}

}  // namespace oxel::misc::impl
