// The script class of an intrusive pointer ("CWidgetPtrT" and the like), which every
// registration unit declares for its own reference-counted classes.
#pragma once

#include "binding/Tether.h"

#include <boost/intrusive_ptr.hpp>

namespace oxel::lua {

namespace impl {

template <class T>
T* GetPointee(const boost::intrusive_ptr<T>& _pointer)
{
    return _pointer.get();
}

template <class T>
void SwapPointers(boost::intrusive_ptr<T>& _pointer, boost::intrusive_ptr<T>& _other)
{
    _pointer.swap(_other);
}

}  // namespace impl

// A smart-pointer class: takes the object it is made from over from the script (which then
// never frees it) and stands for it wherever the object is expected.
template <class T>
tether::impl::CustomClass<boost::intrusive_ptr<T>>* DeclarePointer(const char* _name)
{
    auto* pointer = new tether::impl::CustomClass<boost::intrusive_ptr<T>>(_name);
    pointer->template Constructor<T*>(tether::Adopt(1))
        ->GlobalMethod("get", &impl::GetPointee<T>)
        ->GlobalMethod("swap", &impl::SwapPointers<T>)
        ->template UpCast<T>();
    return pointer;
}

}  // namespace oxel::lua
