// The base of objects shared through intrusive pointers.
#pragma once

#include <cstdint>
#include <limits>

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
    // Deletes the object through its virtual destructor when the count reaches zero. The count
    // is then parked far below zero: counts taken and given back while the destructor runs (a
    // guard on itself, a call that hands it on) can never reach zero again.
    void Release()
    {
        if (--m_RefCount == 0)
        {
            m_RefCount = DestroyingCount;
            delete this;
        }
    }
    int32_t GetRefCount() const { return m_RefCount; }
    // True from the last release until the object is gone: no one may take it up again.
    bool IsBeingDestroyed() const { return m_RefCount < 0; }

private:
    static constexpr int32_t DestroyingCount = std::numeric_limits<int32_t>::min() / 2;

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

// Asked by the script binding before it makes a record of the object.
inline bool TetherBeingDestroyed(const CRefCountedObj* _object)
{
    return _object->IsBeingDestroyed();
}

}  // namespace oxel::misc
