// A registration list: classes, functions and constants under one prefix.
#pragma once

#include "binding/NameString.h"

#include <vector>

namespace tether::impl {

class DeclaratedClass;
class GenericClass;
class GenericConstant;
class GenericFunction;

class Declarator
{
public:
    explicit Declarator(const char* _prefix) : m_Prefix(_prefix) {}
    Declarator(const Declarator&) = delete;
    Declarator& operator=(const Declarator&) = delete;
    ~Declarator();   // deletes the items not yet inserted or merged

    Declarator* AddClass(GenericClass* _class);
    Declarator* AddFunction(GenericFunction* _function);
    Declarator* AddConstant(GenericConstant* _constant);
    // Takes every item of the other declarator, prefixing each again, and deletes it.
    Declarator* Merge(Declarator* _other);

    std::vector<GenericClass*>& GetClasses() { return m_Classes; }
    std::vector<GenericFunction*>& GetFunctions() { return m_Functions; }
    std::vector<GenericConstant*>& GetConstants() { return m_Constants; }

private:
    void Prefix(DeclaratedClass* _item) const;

    std::vector<GenericClass*> m_Classes;       // owned until inserted; a null slot was handed on
    std::vector<GenericFunction*> m_Functions;
    std::vector<GenericConstant*> m_Constants;
    NameString m_Prefix;
};

}  // namespace tether::impl
