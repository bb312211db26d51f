// The value types of the misc unit: one declaration routine per template, taking the Lua name.
#pragma once

namespace tether::impl { class Declarator; class GenericClass; }

namespace oxel::misc {

// T is float or int.
template <class T>
tether::impl::GenericClass* DeclareVector(const char* _name);
template <class T>
tether::impl::GenericClass* DeclareRect(const char* _name);
tether::impl::GenericClass* DeclareMatrix(const char* _name);

// The value types and the geometry functions, into the misc unit's declarator.
void DeclareValueTypes(tether::impl::Declarator& _misc);

}  // namespace oxel::misc
