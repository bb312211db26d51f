// The base of objects shared through intrusive pointers.
#pragma once

#include <cstdint>

namespace oxel::misc {

// Starts unreferenced; the first intrusive pointer takes it, and it deletes itself when the
// last one lets go. Never put one on the stack or in a by-value member and then hand it to a
// pointer. The count is not atomic: these objects belong to the main thread.
class CRefCountedObj
{
public:
    CRefCountedObj() = default;
    // A copy starts unreferenced; it does not take over the source's count.
    CRefCountedObj(const CRefCountedObj&) {}
    // Assignment copies the derived object's values, never the count of who holds it.
    CRefCountedObj& operator=(const CRefCountedObj&) { return *this; }
    virtual ~CRefCountedObj() = default;

    void AddRef() { ++m_RefCount; }
    // Deletes the object through its virtual destructor when the count reaches zero.
    void Release()
    {
        if (--m_RefCount == 0)
            delete this;
    }
    int32_t GetRefCount() const { return m_RefCount; }

private:
    int32_t m_RefCount = 0;
};

inline void intrusive_ptr_add_ref(CRefCountedObj* _object)
{
    _object->AddRef();
}

inline void intrusive_ptr_release(CRefCountedObj* _object)
{
    _object->Release();
}

}  // namespace oxel::misc
