// The registered items' shared parts.
#include "binding/Items.h"

#include "binding/Policy.h"

namespace tether::impl {

PolicyHolder::PolicyHolder(GenericMethodPolicy* _policy)
{
    if (_policy && _policy->IsEmpty())
        delete _policy;   // an empty list means no policy
    else
        m_Policy = _policy;
}

PolicyHolder::~PolicyHolder()
{
    delete m_Policy;
}

int GenericMethod::Call(const Results&, CustomLuaVariable*)
{
    return 0;
}

int GenericMethod::CallDirect(const Results&, CustomLuaVariable*, int)
{
    return NotTaken;
}

int GenericFunction::CallDirect(const Results&)
{
    return NotTaken;
}

const char* ResultKindName(ResultKind _kind)
{
    switch (_kind)
    {
    case ResultKind::NoRecord:
        return "no record";
    case ResultKind::Owner:
        return "owner";
    case ResultKind::Borrowed:
        return "borrowed";
    case ResultKind::Checked:
        return "checked handle";
    case ResultKind::Unset:
        break;
    }
    return "unset";
}

const char* GetOperatorName(int _index)
{
    static const char* const names[OperatorCount] = {"__add", "__sub", "__mul",      "__div",    "__mod",
                                                     "__unm", "__eq",  "__lt",       "__le",     "__tostring",
                                                     "__concat", "__call"};
    return _index >= 0 && _index < OperatorCount ? names[_index] : "";
}

}  // namespace tether::impl
