// Users of the resource manager's fonts and textures hold a share of them: a removal takes the
// name away at once and the object goes with its last user.
#pragma once

#include "framework/misc/Assert.h"

#include <memory>

namespace oxel::graphics {

// A share of a shared font or texture. An object that no share owns could go at any time under
// its holder, so it is refused with a report and the holder holds nothing.
template <class T>
std::shared_ptr<T> HoldResource(T* _resource)
{
    if (_resource == nullptr)
        return nullptr;
    std::shared_ptr<T> share = _resource->weak_from_this().lock();
    OXEL_ASSERT(share != nullptr);
    return share;
}

// A member that reads like the plain pointer it replaces and holds a share of what it points at.
template <class T>
class CResourceHold
{
public:
    CResourceHold() = default;
    CResourceHold(T* _resource) : m_Share(HoldResource(_resource)) {}   // NOLINT: reads as a pointer
    CResourceHold& operator=(T* _resource)
    {
        m_Share = HoldResource(_resource);
        return *this;
    }

    T* get() const { return m_Share.get(); }
    operator T*() const { return m_Share.get(); }                       // NOLINT: reads as a pointer
    T* operator->() const { return m_Share.get(); }
    T& operator*() const { return *m_Share; }

private:
    std::shared_ptr<T> m_Share;
};

}  // namespace oxel::graphics
