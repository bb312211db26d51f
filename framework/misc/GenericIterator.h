// A position in one of the framework's lists, walked by compiled code and scripts alike.
#pragma once

#include "framework/misc/Assert.h"

namespace oxel::misc {

// The value read at a list's end: a fresh empty element per read, so that one caller's writes
// never reach the next. Per thread, since the reference outlives the call.
template <typename Element>
Element& EmptyElement()
{
    thread_local Element empty{};
    empty = Element{};
    return empty;
}

// Walks a list: while !IsEnd(), use Get(), then Next(). An iterator over no list is at its end
// at once. The list must outlive the iterator and keep the current element.
template <typename List>
class CGenericIterator
{
public:
    using Element = typename List::value_type;

    CGenericIterator() = default;
    explicit CGenericIterator(List& _list) : m_List(&_list), m_Position(_list.begin()) {}
    CGenericIterator(List& _list, typename List::iterator _position) : m_List(&_list), m_Position(_position) {}

    bool IsEnd() const { return !m_List || m_Position == m_List->end(); }
    // Stepping past the end is reported and does nothing.
    void Next()
    {
        if (OXEL_ASSERT(!IsEnd()))
            ++m_Position;
    }
    // Reading at the end is reported and gives an empty element.
    Element& Get() const
    {
        if (!OXEL_ASSERT(!IsEnd()))
            return EmptyElement<Element>();
        return *m_Position;
    }

private:
    List* m_List = nullptr;                     // not owned; null when walking nothing
    typename List::iterator m_Position{};
};

// The read-only form, which also steps with ++ and reads with *.
template <typename List>
class CConstGenericIterator
{
public:
    using Element = typename List::value_type;

    CConstGenericIterator() = default;
    explicit CConstGenericIterator(const List& _list) : m_List(&_list), m_Position(_list.begin()) {}
    CConstGenericIterator(const List& _list, typename List::const_iterator _position)
        : m_List(&_list), m_Position(_position)
    {
    }

    bool IsEnd() const { return !m_List || m_Position == m_List->end(); }
    void Next()
    {
        if (OXEL_ASSERT(!IsEnd()))
            ++m_Position;
    }
    CConstGenericIterator& operator++()
    {
        Next();
        return *this;
    }
    // Reading at the end is reported and gives an empty element.
    const Element& Get() const
    {
        if (!OXEL_ASSERT(!IsEnd()))
            return EmptyElement<Element>();
        return *m_Position;
    }
    const Element& operator*() const { return Get(); }

private:
    const List* m_List = nullptr;               // not owned; null when walking nothing
    typename List::const_iterator m_Position{};
};

}  // namespace oxel::misc
