// The one deferred deletion. An object that a call runs on (a method a script called, or a
// compiled call that runs hooks) is not deleted under that call, whoever lets it go: its
// finaliser reached through the debug library, an owner that replaces it. The deletion waits
// until the outermost call on the object returns.
//
//   void CLuaWidget::DoUpdate() { tether::CallGuard guard(this); ...run the hook... }
//   tether::DeleteAfterCalls(std::move(m_Field));   // now, or when the last guard on it goes
//
// Objects are known by their most derived address, so a guard taken through one base and a
// deletion through another name the same object. Main thread only.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace tether {

namespace impl {

template <class T>
const void* Identity(const T* _object)
{
    if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<const void*>(_object);
    else
        return _object;
}

void EnterCall(const void* _object);
void LeaveCall(const void* _object) noexcept;
void DeleteAfterCalls(const void* _object, void* _pointer, void (*_delete)(void*));
// As DeleteAfterCalls for one count of a counted object: every count asked for goes back.
void ReleaseAfterCalls(const void* _object, void* _pointer, void (*_release)(void*));

}  // namespace impl

// Marks a call on an object for the guard's lifetime; guards nest.
class CallGuard
{
public:
    template <class T>
    explicit CallGuard(const T* _object) : m_Object(_object ? impl::Identity(_object) : nullptr)
    {
        if (m_Object)
            impl::EnterCall(m_Object);
    }
    ~CallGuard()
    {
        if (m_Object)
            impl::LeaveCall(m_Object);
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    const void* m_Object;
};

// Whether a call runs on the object now.
bool InCall(const void* _identity);
template <class T>
bool InCall(const T* _object)
{
    return _object && InCall(impl::Identity(_object));
}

// Deletes the object now when no call runs on it, otherwise when the outermost call returns.
template <class T>
void DeleteAfterCalls(T* _object)
{
    if (_object)
        impl::DeleteAfterCalls(impl::Identity(_object), const_cast<std::remove_const_t<T>*>(_object),
                               [](void* _pointer) { delete static_cast<T*>(_pointer); });
}

// Gives back one count of a counted object (intrusive_ptr_release) now when no call runs on it,
// otherwise when the outermost call returns.
template <class T>
void ReleaseAfterCalls(T* _object)
{
    if (_object)
        impl::ReleaseAfterCalls(impl::Identity(_object), const_cast<std::remove_const_t<T>*>(_object),
                                [](void* _pointer) { intrusive_ptr_release(static_cast<T*>(_pointer)); });
}

template <class T>
void DeleteAfterCalls(std::unique_ptr<T> _object)
{
    DeleteAfterCalls(_object.release());
}

}  // namespace tether
