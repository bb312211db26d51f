// Script classes of the framework's list iterators (CGenericIterator, CConstGenericIterator):
// "IsEnd", "Next" and "Get", walked as: while not IsEnd(), Get(), then Next(). An iterator
// stays on its element while others come and go; once its element left the list or the list
// went, its first use is reported and it is at its end from then on.
#pragma once

#include "binding/Containers.h"
#include "binding/CustomClass.h"

#include <type_traits>
#include <utility>

namespace oxel::misc {

namespace impl {

// Reports a read or a step at a list's end; the caller then reads and moves nothing.
int ReportIteratorAtEnd(tether::CHost& _host, const char* _operation);
// Reports the first use of an iterator whose element left its list or whose list went.
int ReportStaleListIterator(tether::CHost& _host);

template <class Iterator>
Iterator& Self(tether::impl::CustomLuaVariable* _record)
{
    return *static_cast<Iterator*>(_record->GetObject());
}

template <class Iterator>
int IsEnd(tether::CHost& _host, lua_State* _state, tether::impl::CustomLuaVariable* _record)
{
    const Iterator& iterator = Self<Iterator>(_record);
    if (iterator.FirstStaleUse())
        ReportStaleListIterator(_host);
    lua_pushboolean(_state, iterator.IsEnd() ? 1 : 0);
    return 1;
}

template <class Iterator>
int Next(tether::CHost& _host, lua_State*, tether::impl::CustomLuaVariable* _record)
{
    Iterator& iterator = Self<Iterator>(_record);
    if (iterator.FirstStaleUse())
        return ReportStaleListIterator(_host);
    if (iterator.IsEnd())
        return ReportIteratorAtEnd(_host, "Next");
    iterator.Next();
    return 0;
}

// A counted pointer element (an intrusive pointer to a counted object): its copy holds a count.
template <class Element, class = void>
struct IsCountedPointer : std::false_type
{
};
template <class Element>
struct IsCountedPointer<Element, std::void_t<typename Element::element_type>>
    : tether::impl::IsCounted<typename Element::element_type>
{
};

// What "Get" gives: a counted pointer element is a copy, whose record holds a count of the
// object; a number or a text is its value; any other element is a checked record of the
// element in the list, watched through its own token or else the element's token in its list,
// so that it reads nil once the element left the list or the list went. Never a bare record of
// the list's node.
template <class Element>
constexpr tether::impl::ResultKind ElementKind()
{
    if constexpr (IsCountedPointer<Element>::value ||
                  tether::impl::KindOf<Element>() != tether::impl::ParamKind::ParamClass)
        return tether::impl::ResultKindOf<Element>();
    else
        return tether::impl::ResultKind::Checked;
}

template <class Iterator, bool Writable>
int Get(const tether::impl::Results& _out, tether::impl::CustomLuaVariable* _record)
{
    using Element = typename Iterator::Element;
    const Iterator& iterator = Self<Iterator>(_record);
    if (iterator.FirstStaleUse())
        return ReportStaleListIterator(_out.Host);
    if (iterator.IsEnd())
        return ReportIteratorAtEnd(_out.Host, "Get");
    if constexpr (ElementKind<Element>() != tether::impl::ResultKind::Checked)
        return tether::impl::PushResult<Element>(_out, Element(iterator.Get()));
    else if constexpr (tether::impl::HasLiveness<Element>::value)
    {
        if constexpr (Writable)
            return tether::impl::PushResult<Element&>(_out, const_cast<Element&>(iterator.Get()));
        else
            return tether::impl::PushResult<const Element&>(_out, iterator.Get());
    }
    else
        return tether::impl::PushWatched(_out, &typeid(Element), const_cast<Element*>(&iterator.Get()), !Writable,
                                         iterator.WatchElement());
}

// Adds a method without parameters that reads the record itself: one that gives no record, or
// one that pushes records of _kind through its results.
void AddMethod(tether::impl::GenericClass* _class, const char* _name, bool _const,
               tether::impl::RawMethod::Function _call);
void AddMethod(tether::impl::GenericClass* _class, const char* _name, bool _const,
               tether::impl::RawMethod::ResultFunction _call, tether::impl::ResultKind _kind);

}  // namespace impl

// The class of an iterator over a list that scripts may change: "Get" gives a writable element,
// and on a const record a read-only one. Iterator is a CGenericIterator over the list; the
// result goes to a declarator's AddClass, under the given Lua name.
template <class Iterator>
tether::impl::GenericClass* DeclareIterator(const char* _name)
{
    static_assert(!std::is_const_v<std::remove_reference_t<decltype(std::declval<Iterator&>().Get())>>,
                  "DeclareIterator takes a writable iterator; use DeclareConstIterator");
    using tether::impl::ResultKind;
    constexpr ResultKind element = impl::ElementKind<typename Iterator::Element>();
    auto* klass = new tether::impl::CustomClass<Iterator>(_name);
    impl::AddMethod(klass, "Get", true, &impl::Get<Iterator, false>, element);
    impl::AddMethod(klass, "Get", false, &impl::Get<Iterator, true>, element);
    impl::AddMethod(klass, "Next", false, &impl::Next<Iterator>);
    impl::AddMethod(klass, "IsEnd", true, &impl::IsEnd<Iterator>);
    return klass;
}

// The class of a read-only iterator (a CConstGenericIterator): "Get" gives a read-only element.
template <class Iterator>
tether::impl::GenericClass* DeclareConstIterator(const char* _name)
{
    auto* klass = new tether::impl::CustomClass<Iterator>(_name);
    impl::AddMethod(klass, "Next", false, &impl::Next<Iterator>);
    impl::AddMethod(klass, "Get", true, &impl::Get<Iterator, false>,
                    impl::ElementKind<typename Iterator::Element>());
    impl::AddMethod(klass, "IsEnd", true, &impl::IsEnd<Iterator>);
    return klass;
}

}  // namespace oxel::misc
