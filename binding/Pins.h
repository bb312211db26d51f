// Counts that scripts' records take on counted objects: an object's own record holds one, and
// the record of a container of pointers to counted objects holds one on each element, renewed
// whenever a bound call may have changed the container.
#pragma once

#include "binding/Host.h"
#include "binding/Policy.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace tether::impl {

// A counted class may declare, beside the class, a free function bool
// TetherBeingDestroyed(const T*) that holds from its last release until it is gone; such an
// object is taken up by no record. Found by argument-dependent lookup.
template <class T, class = void>
struct HasDestroyingMark : std::false_type
{
};
template <class T>
struct HasDestroyingMark<T, std::void_t<decltype(bool(TetherBeingDestroyed(std::declval<const T*>())))>>
    : std::true_type
{
};

template <class T>
bool AddRefOf(void* _object)
{
    T* object = static_cast<T*>(_object);
    if constexpr (HasDestroyingMark<T>::value)
    {
        if (TetherBeingDestroyed(static_cast<const T*>(object)))
            return false;
    }
    intrusive_ptr_add_ref(object);
    return true;
}

template <class T>
void ReleaseOf(void* _object)
{
    intrusive_ptr_release(static_cast<T*>(_object));
}

// A container: the host keeps its iterators' state and its pins until it ends.
template <class C, class = void>
constexpr bool IsContainer = false;
template <class C>
constexpr bool IsContainer<C, std::void_t<typename C::value_type, decltype(std::declval<const C&>().begin()),
                                          decltype(std::declval<const C&>().end()),
                                          decltype(std::declval<const C&>().size())>> = true;

// A container whose elements are pointers to a counted class: its raw pointers would dangle once
// the elements' owners let them go, so the container's records pin them.
template <class C, bool = IsContainer<C>>
constexpr bool PinsElements = false;
template <class C>
constexpr bool PinsElements<C, true> = std::is_pointer_v<typename C::value_type> &&
                                       IsCounted<std::remove_cv_t<std::remove_pointer_t<typename C::value_type>>>::value;

// Takes a count on each element the container holds now, then gives back the ones held before.
template <class C>
void PinElements(CHost& _host, const C& _container)
{
    using T = std::remove_cv_t<std::remove_pointer_t<typename C::value_type>>;
    std::vector<void*> objects;
    objects.reserve(_container.size());
    for (const auto& element : _container)
    {
        T* object = const_cast<T*>(element);
        if (object && AddRefOf<T>(object))
            objects.push_back(object);
    }
    _host.RenewElementPins(&_container, std::move(objects), &ReleaseOf<T>);
}

// Whether a call with a parameter of type A may change a container whose elements are pinned:
// a non-const reference or pointer to one.
template <class A>
constexpr bool ChangesPinnedContainer =
    (std::is_reference_v<A> || std::is_pointer_v<std::remove_reference_t<A>>) &&
    !std::is_const_v<std::remove_pointer_t<std::remove_reference_t<A>>> &&
    PinsElements<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<A>>>>;

}  // namespace tether::impl
