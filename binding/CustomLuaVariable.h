// The body of every Lua userdata that stands for a compiled object.
#pragma once

#include <cstdint>

namespace tether::impl {

class GenericClass;

class CustomLuaVariable
{
public:
    // Marks our records among other userdata of the same size.
    static constexpr uint16_t RecordTag = 0x7E7A;

    CustomLuaVariable(bool _owned, bool _const, GenericClass* _class, void* _object)
        : m_Object(_object), m_Class(_class), m_Owned(_owned), m_Const(_const)
    {
    }

    void SetObject(void* _object) { m_Object = _object; }
    void* GetObject() const { return m_Object; }
    GenericClass* GetClass() const { return m_Class; }
    void SetOwned(bool _owned) { m_Owned = _owned; }
    bool IsOwned() const { return m_Owned != 0; }
    void SetConst(bool _const) { m_Const = _const; }
    bool IsConst() const { return m_Const != 0; }
    bool HasTag() const { return m_Tag == RecordTag; }

private:
    void* m_Object;            // the compiled object, typed as the class below; may be null
    GenericClass* m_Class;     // the class the pointer is typed as
    uint8_t m_Owned;           // Lua deletes the object when this record is collected
    uint8_t m_Const;           // only const methods, no member assignment
    uint16_t m_Tag = RecordTag;
};

}  // namespace tether::impl
