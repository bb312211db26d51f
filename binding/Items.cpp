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

}  // namespace tether::impl
