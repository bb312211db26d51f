// A position in one of the framework's lists, walked by compiled code and scripts alike.
#pragma once

#include "framework/misc/Assert.h"

#include <cstdint>
#include <memory>

namespace oxel::misc {

// The version of a list that iterators walk, kept beside the list by its owner: every
// structural change of the list (an element added, removed or moved) calls Change(), and the
// version ends with the list. An iterator made before either is stale: at its end, reading
// nothing. Main thread only, like the lists.
class CListVersion
{
public:
    struct State
    {
        uint32_t Changes = 0;
        bool Alive = true;
        // Expires with every change and with the list: script records of elements watch it.
        mutable std::shared_ptr<const char> Token;
    };

    CListVersion() = default;
    // A copy stands beside another list.
    CListVersion(const CListVersion&) {}
    // The list's elements were replaced.
    CListVersion& operator=(const CListVersion&)
    {
        Change();
        return *this;
    }
    ~CListVersion()
    {
        if (m_State)
        {
            m_State->Alive = false;
            m_State->Token.reset();
        }
    }

    void Change()
    {
        if (m_State)
        {
            ++m_State->Changes;
            m_State->Token.reset();
        }
    }
    // Made when the first iterator asks: a list nobody walks costs nothing.
    std::shared_ptr<const State> Share() const
    {
        if (!m_State)
            m_State = std::make_shared<State>();
        return m_State;
    }

private:
    mutable std::shared_ptr<State> m_State;
};

// What an iterator keeps of its list's version.
class CListStamp
{
public:
    CListStamp() = default;
    explicit CListStamp(const CListVersion& _version) : m_State(_version.Share()), m_Changes(m_State->Changes) {}

    bool IsStale() const { return m_State && (!m_State->Alive || m_State->Changes != m_Changes); }
    // A token that expires at the list's next change or with the list; expired when stale.
    std::weak_ptr<const void> Watch() const
    {
        if (!m_State || IsStale())
            return {};
        if (!m_State->Token)
            m_State->Token = std::make_shared<const char>(0);
        return m_State->Token;
    }

private:
    std::shared_ptr<const CListVersion::State> m_State;
    uint32_t m_Changes = 0;
};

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
// at once. It is made with the list's version, the only way to make one over a list, and is at
// its end once the list changed or went (IsStale() tells why).
template <typename List>
class CGenericIterator
{
public:
    using Element = typename List::value_type;

    CGenericIterator() = default;
    CGenericIterator(List& _list, const CListVersion& _version)
        : m_List(&_list), m_Position(_list.begin()), m_Stamp(_version)
    {
    }

    bool IsStale() const { return m_Stamp.IsStale(); }
    bool IsEnd() const { return !m_List || m_Stamp.IsStale() || m_Position == m_List->end(); }
    // Expires when the list changes or goes: what a record of an element watches.
    std::weak_ptr<const void> WatchList() const { return m_Stamp.Watch(); }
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
    CListStamp m_Stamp;
};

// The read-only form, which also steps with ++ and reads with *.
template <typename List>
class CConstGenericIterator
{
public:
    using Element = typename List::value_type;

    CConstGenericIterator() = default;
    CConstGenericIterator(const List& _list, const CListVersion& _version)
        : m_List(&_list), m_Position(_list.begin()), m_Stamp(_version)
    {
    }

    bool IsStale() const { return m_Stamp.IsStale(); }
    bool IsEnd() const { return !m_List || m_Stamp.IsStale() || m_Position == m_List->end(); }
    std::weak_ptr<const void> WatchList() const { return m_Stamp.Watch(); }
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
    // Reading at the end is reported and gives an empty element, which no one writes (a map's
    // pair cannot even be assigned).
    const Element& Get() const
    {
        static const Element empty{};
        if (!OXEL_ASSERT(!IsEnd()))
            return empty;
        return *m_Position;
    }
    const Element& operator*() const { return Get(); }

private:
    const List* m_List = nullptr;               // not owned; null when walking nothing
    typename List::const_iterator m_Position{};
    CListStamp m_Stamp;
};

}  // namespace oxel::misc
