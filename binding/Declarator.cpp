// Registration lists and their prefixes.
#include "binding/Declarator.h"

#include "binding/GenericClass.h"
#include "binding/Host.h"

namespace tether {

namespace impl {

Declarator::~Declarator()
{
    // Slots that Merge set to null pass through harmlessly, since deleting null does nothing.
    for (GenericClass* item : m_Classes)
        delete item;
    for (GenericFunction* item : m_Functions)
        delete item;
    for (GenericConstant* item : m_Constants)
        delete item;
}

void Declarator::Prefix(DeclaratedClass* _item) const
{
    // Each call puts one more prefix in front: f added under b becomes b.f, and merging that list
    // into one prefixed a makes it a.b.f.
    if (!m_Prefix.empty())
        _item->SetFullName(m_Prefix + "." + _item->GetFullName());
}

Declarator* Declarator::AddClass(GenericClass* _class)
{
    Prefix(_class);
    m_Classes.push_back(_class);
    return this;
}

Declarator* Declarator::AddFunction(GenericFunction* _function)
{
    Prefix(_function);
    m_Functions.push_back(_function);
    return this;
}

Declarator* Declarator::AddConstant(GenericConstant* _constant)
{
    Prefix(_constant);
    m_Constants.push_back(_constant);
    return this;
}

Declarator* Declarator::Merge(Declarator* _other)
{
    // A self-merge would grow the vectors while the loops iterate them, then delete this very
    // object.
    if (!_other || _other == this)
        return this;
    for (GenericClass*& item : _other->m_Classes)
    {
        AddClass(item);
        // Cleared before the delete below, whose destructor would otherwise free an item this list
        // now holds.
        item = nullptr;
    }
    for (GenericFunction*& item : _other->m_Functions)
    {
        AddFunction(item);
        item = nullptr;
    }
    for (GenericConstant*& item : _other->m_Constants)
    {
        AddConstant(item);
        item = nullptr;
    }
    delete _other;
    return this;
}

}  // namespace impl

impl::Declarator* Declare(const char* _prefix)
{
    // The caller owns the new list until a Merge into another one deletes it.
    return new impl::Declarator(_prefix ? _prefix : "");
}

}  // namespace tether
