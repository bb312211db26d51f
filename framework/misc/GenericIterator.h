// A position in one of the framework's lists, walked by compiled code and scripts alike.
#pragma once

#include "binding/ElementTokens.h"
#include "framework/misc/Assert.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace oxel::misc {

// The life of a list and of the elements in it, kept beside the list by its owner, as iterators
// see it: a position stays on its element while other elements come and go, and goes stale
// only when its own element leaves the list (Removed()), when every element is replaced at once
// (Change(): lists whose positions do not survive a change, and lists whose elements were
// replaced or moved into another list), or when the list goes. Inserting and reordering ask for
// nothing. Main thread only, like the lists.
class CListVersion
{
public:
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
            m_State->End();
    }

    // Every element left the list, or all positions in it are lost.
    void Change()
    {
        if (m_State)
            m_State->Changed();
    }
    // One element leaves the list (called before or after it is erased: the address is a key).
    void Removed(const void* _element)
    {
        if (m_State)
            m_State->Removed(_element);
    }
    // Erases one element and lets its positions go.
    template <class List>
    typename List::iterator Erase(List& _list, typename List::iterator _at)
    {
        Removed(&*_at);
        return _list.erase(_at);
    }
    // Erases the elements that _remove picks; returns how many went.
    template <class List, class Predicate>
    size_t RemoveIf(List& _list, const Predicate& _remove)
    {
        size_t removed = 0;
        for (auto at = _list.begin(); at != _list.end();)
        {
            if (_remove(*at))
            {
                at = Erase(_list, at);
                ++removed;
            }
            else
                ++at;
        }
        return removed;
    }
    // Made when the first iterator asks: a list nobody walks costs nothing.
    std::shared_ptr<tether::ElementTokens> Share() const
    {
        if (!m_State)
            m_State = std::make_shared<tether::ElementTokens>();
        return m_State;
    }

private:
    mutable std::shared_ptr<tether::ElementTokens> m_State;
};

// What a position keeps of its list: the list's life and its own element's token.
class CListMark
{
public:
    CListMark() = default;
    explicit CListMark(const CListVersion& _version) : m_State(_version.Share()) {}

    // The position moved onto _element, or to the list's end when null.
    void MoveTo(const void* _element)
    {
        m_OnElement = _element != nullptr;
        m_Element = m_OnElement ? m_State->Watch(_element) : std::weak_ptr<const void>();
    }
    bool IsStale() const { return m_State && (m_State->IsEnded() || (m_OnElement && m_Element.expired())); }
    bool OnElement() const { return m_OnElement && !IsStale(); }
    // A token that expires when the element leaves the list or the list goes.
    std::weak_ptr<const void> Watch() const { return OnElement() ? m_Element : std::weak_ptr<const void>(); }
    // True at the first use after the position went stale, once: the use to report.
    bool FirstStaleUse() const
    {
        if (m_StaleSeen || !IsStale())
            return false;
        m_StaleSeen = true;
        return true;
    }

private:
    std::shared_ptr<tether::ElementTokens> m_State;
    std::weak_ptr<const void> m_Element;
    bool m_OnElement = false;
    mutable bool m_StaleSeen = false;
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

namespace impl {

// What both iterators share: the walk along a list (ListT is the list, const for the read-only
// form) and the mark that keeps the walk on its element.
template <typename ListT>
class CListWalk
{
public:
    bool IsStale() const { return m_Mark.IsStale(); }
    bool FirstStaleUse() const { return m_Mark.FirstStaleUse(); }
    bool IsEnd() const { return !m_List || !m_Mark.OnElement(); }
    // Expires when the element leaves the list or the list goes: what a record of it watches.
    std::weak_ptr<const void> WatchElement() const { return m_Mark.Watch(); }
    // Stepping past the end is reported and does nothing.
    void Next()
    {
        if (!OXEL_ASSERT(!IsEnd()))
            return;
        ++m_Position;
        Settle();
    }

protected:
    using Position = decltype(std::declval<ListT&>().begin());

    CListWalk() = default;
    CListWalk(ListT& _list, const CListVersion& _version)
        : m_List(&_list), m_Position(_list.begin()), m_Mark(_version)
    {
        Settle();
    }

    // The element's place; only to be read when not at the end.
    const Position& At() const { return m_Position; }

private:
    void Settle() { m_Mark.MoveTo(m_Position != m_List->end() ? &*m_Position : nullptr); }

    ListT* m_List = nullptr;                    // not owned; null when walking nothing
    Position m_Position{};
    CListMark m_Mark;
};

}  // namespace impl

// Walks a list: while !IsEnd(), use Get(), then Next(). An iterator over no list is at its end
// at once. It is made with the list's version, the only way to make one over a list. It stays
// on its element while other elements come and go, and is at its end once its own element left
// the list or the list went (IsStale() tells why).
template <typename List>
class CGenericIterator : public impl::CListWalk<List>
{
public:
    using Element = typename List::value_type;

    CGenericIterator() = default;
    CGenericIterator(List& _list, const CListVersion& _version) : impl::CListWalk<List>(_list, _version) {}

    using impl::CListWalk<List>::IsEnd;
    // Reading at the end is reported and gives an empty element.
    Element& Get() const
    {
        if (!OXEL_ASSERT(!IsEnd()))
            return EmptyElement<Element>();
        return *this->At();
    }
};

// The read-only form, which also steps with ++ and reads with *.
template <typename List>
class CConstGenericIterator : public impl::CListWalk<const List>
{
public:
    using Element = typename List::value_type;

    CConstGenericIterator() = default;
    CConstGenericIterator(const List& _list, const CListVersion& _version)
        : impl::CListWalk<const List>(_list, _version)
    {
    }

    using impl::CListWalk<const List>::IsEnd;
    CConstGenericIterator& operator++()
    {
        this->Next();
        return *this;
    }
    // Reading at the end is reported and gives an empty element, which no one writes (a map's
    // pair cannot even be assigned).
    const Element& Get() const
    {
        static const Element empty{};
        if (!OXEL_ASSERT(!IsEnd()))
            return empty;
        return *this->At();
    }
    const Element& operator*() const { return Get(); }
};

}  // namespace oxel::misc
