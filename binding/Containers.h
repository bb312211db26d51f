// Ready-made bindings of a standard sequence container and its four iterator kinds.
//
// An iterator record holds its container, its position and a snapshot of the container's
// change count and size (taken from the host's tracker). Every bound change of the container
// bumps the count, and the end of a container Lua owns (or of the object it is a part of)
// marks it dead, so an iterator used after either is refused; so are positions outside the
// container. Positions are turned into standard iterators only when used, never kept across a
// change. A container of pointers to counted objects holds a count on each element while a
// script holds it (see Pins.h).
#pragma once

#include "binding/CustomClass.h"
#include "binding/Declarator.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace tether {

namespace impl {

// Reports of refused iterator and container operations (they return no results).
int ReportStaleIterator(CHost& _host);
int ReportOutsideContainer(CHost& _host, const char* _operation);
// Whether iterators may be used: they are current, and what _operation reaches is inside their
// container; else the report of the first that fails.
bool IteratorsUsable(CHost& _host, bool _current, bool _inside, const char* _operation);

// Whether a container may grow to _size elements: 2^30 and more are refused, reported, rather
// than allocated (or thrown). _kind and _elements name them in the report.
inline bool AffordableSize(CHost& _host, size_t _size, const char* _operation, const char* _kind = "container",
                           const char* _elements = "elements")
{
    if (_size < (size_t(1) << 30))
        return true;
    _host.ReportError("%s: error - %llu %s are too many in '%s'.\n", _kind, static_cast<unsigned long long>(_size),
                      _elements, _operation);
    return false;
}

// A method whose call is a plain function of the object record.
class RawMethod final : public GenericMethod
{
public:
    // One that gives no record (nothing, numbers, texts): it has no way to push one.
    using Function = int (*)(CHost&, lua_State*, CustomLuaVariable*);
    // One that pushes its results through the Results it is given, which make them of _kind.
    using ResultFunction = int (*)(const Results&, CustomLuaVariable*);

    RawMethod(const char* _name, bool _const, const Signature& _signature, Function _function)
        : GenericMethod(_name, _const, false, _signature, nullptr), m_Function(_function)
    {
        SetResultKind(ResultKind::NoRecord);
    }
    RawMethod(const char* _name, bool _const, const Signature& _signature, ResultFunction _function, ResultKind _kind)
        : GenericMethod(_name, _const, false, _signature, nullptr), m_ResultFunction(_function)
    {
        SetResultKind(_kind);
    }

    int Call(const Results& _out, CustomLuaVariable* _record) override
    {
        if (!_record->GetObject())
            return ReportNullObject(_out.Host, _record, GetName());
        return m_ResultFunction ? m_ResultFunction(_out, _record) : m_Function(_out.Host, _out.State, _record);
    }

private:
    Function m_Function = nullptr;
    ResultFunction m_ResultFunction = nullptr;
};

template <class C, bool Const, bool Reverse>
class STLIteratorHolder
{
public:
    using Container = std::conditional_t<Const, const C, C>;
    using Element = typename C::value_type;
    // A copy of a position still points into its container: the record keeps the container's.
    static constexpr bool PointsIntoSource = true;

    // _out: the results it goes to, whose source is the container's record.
    STLIteratorHolder(const Results& _out, Container* _container, std::ptrdiff_t _position)
        : m_Host(&_out.Host), m_Container(_container),
          m_State(_out.Host.TrackContainer(_container, _out.State, _out.Source)), m_Changes(m_State->Changes),
          m_Size(_container->size()), m_Position(_position)
    {
    }

    // The container is alive and unchanged since this iterator was made.
    bool IsCurrent() const
    {
        return m_State && !m_State->IsEnded() && m_State->Changes == m_Changes && m_Container->size() == m_Size;
    }
    bool IsElement() const { return m_Position >= 0 && m_Position < static_cast<std::ptrdiff_t>(m_Size); }
    bool CanMoveTo(std::ptrdiff_t _position) const
    {
        return _position >= 0 && _position <= static_cast<std::ptrdiff_t>(m_Size);
    }

    CHost& GetHost() const { return *m_Host; }
    Container* GetContainer() const { return m_Container; }
    std::ptrdiff_t GetPosition() const { return m_Position; }
    void SetPosition(std::ptrdiff_t _position) { m_Position = _position; }
    void Invalidate() { m_State.reset(); }

    auto Get() const
    {
        if constexpr (Reverse)
            return std::next(m_Container->rbegin(), m_Position);
        else
            return std::next(m_Container->begin(), m_Position);
    }

private:
    CHost* m_Host;                             // outlives every record
    Container* m_Container;
    std::shared_ptr<ContainerState> m_State;   // null for an iterator refused at creation
    uint32_t m_Changes;                        // the container's change count when made
    size_t m_Size;                             // and its size
    std::ptrdiff_t m_Position;                 // from the first element (the last, for reverse kinds)
};

template <class Holder>
class IteratorValueMember final : public GenericMember
{
public:
    using Element = typename Holder::Element;
    static constexpr bool Writable = !std::is_const_v<typename Holder::Container>;

    int Get(const Results& _out, CustomLuaVariable* _record) override
    {
        const Holder& holder = *static_cast<const Holder*>(_record->GetObject());
        if (!IteratorsUsable(_out.Host, holder.IsCurrent(), holder.IsElement(), "value"))
            return 0;
        return PushResult<Element>(_out, Element(*holder.Get()));
    }

    int Set(CHost& _host, lua_State* _state, CustomLuaVariable* _record, int _index) override
    {
        if constexpr (Writable)
        {
            Holder& holder = *static_cast<Holder*>(_record->GetObject());
            if (!IteratorsUsable(_host, holder.IsCurrent(), holder.IsElement(), "value"))
                return 0;
            AssignFromScript<Element>(_host, _state, _index, [&](Element _value) { *holder.Get() = _value; });
            using C = std::remove_const_t<typename Holder::Container>;
            if constexpr (PinsElements<C>)
                PinElements(_host, *holder.GetContainer());
        }
        return 0;
    }

    bool CanSet() const override { return Writable; }
    ResultKind GetResultKind() const override { return ResultKindOf<Element>(); }
};

template <class C>
class ContainerBinding
{
public:
    using Element = typename C::value_type;
    using Iterator = STLIteratorHolder<C, false, false>;
    using ConstIterator = STLIteratorHolder<C, true, false>;
    using ReverseIterator = STLIteratorHolder<C, false, true>;
    using ConstReverseIterator = STLIteratorHolder<C, true, true>;

    static Declarator* Declare(const char* _name)
    {
        return Declare(_name, ContainerClass(_name));
    }

    // A container class whose methods its registration unit chose (a list's are not all of
    // these), with this binding's iterator classes in its table.
    static Declarator* Declare(const char* _name, GenericClass* _container)
    {
        Declarator* iterators = tether::Declare(_name)
                                    ->AddClass(IteratorClass<Iterator>("iterator"))
                                    ->AddClass(IteratorClass<ConstIterator>("const_iterator"))
                                    ->AddClass(IteratorClass<ReverseIterator>("reverse_iterator"))
                                    ->AddClass(IteratorClass<ConstReverseIterator>("const_reverse_iterator"));
        return tether::Declare("")->AddClass(_container)->Merge(iterators);
    }

    // The class of one kind of iterator, checked on every use; other bindings over the same
    // holders (the standard strings) take theirs from here too.
    template <class Holder>
    static GenericClass* IteratorClass(const char* _name)
    {
        auto* klass = new CustomClass<Holder>(_name);
        klass->AddProperty("value", new IteratorValueMember<Holder>());
        klass->GlobalMethod("inc", &Step<Holder, 1>)
            ->GlobalMethod("dec", &Step<Holder, -1>)
            ->Operator(OperatorEq, &Equal<Holder>)
            ->Operator(OperatorLt, &Before<Holder, false>)
            ->Operator(OperatorLe, &Before<Holder, true>)
            ->Operator(OperatorAdd, &Add<Holder>)
            ->Operator(OperatorSub, &Sub<Holder>);
        return klass;
    }

    // "max_size", for such a class too.
    static int MaxSize(CHost&, lua_State* _state, CustomLuaVariable* _record)
    {
        const size_t most = std::min<size_t>(Self(_record).max_size(), UINT32_MAX);
        lua_pushnumber(_state, static_cast<lua_Number>(most));
        return 1;
    }

private:
    static C& Self(CustomLuaVariable* _record) { return *static_cast<C*>(_record->GetObject()); }

    template <class Holder>
    static int PushHolder(const Results& _out, const Holder& _holder)
    {
        return PushResult<Holder>(_out, Holder(_holder));
    }

    // Any slots type: SlotsFor is an alias whose arguments cannot be deduced through it.
    template <class S>
    static bool Fetch(CHost& _host, lua_State* _state, S& _slots)
    {
        return _slots.Fetch(_host, _state, 1);
    }

    template <class... A>
    static void* Create(lua_State* _state, CHost& _host, int _first)
    {
        SlotsFor<unsigned, A...> slots;
        if (!slots.Fetch(_host, _state, _first))
            return nullptr;
        return slots.Apply([&](unsigned _count, const A&... _value) -> void* {
            return AffordableSize(_host, _count, "constructor") ? WithElementsPinned(_host, new C(_count, _value...))
                                                                : nullptr;
        });
    }

    static void* CreateCopy(lua_State* _state, CHost& _host, int _first)
    {
        SlotsFor<const C&> slots;
        if (!slots.Fetch(_host, _state, _first))
            return nullptr;
        return slots.Apply([&](const C& _other) -> void* { return WithElementsPinned(_host, new C(_other)); });
    }

    // A container made for a script pins its elements from the start.
    static C* WithElementsPinned([[maybe_unused]] CHost& _host, C* _container)
    {
        if constexpr (PinsElements<C>)
            PinElements(_host, *_container);
        return _container;
    }

    // An iterator argument that points into this container (_inside: at what _operation reaches)
    // and is still current.
    template <class Holder>
    static bool Check(CHost& _host, const Holder& _holder, const C& _container, const char* _operation,
                      bool _inside = true)
    {
        return IteratorsUsable(_host, _holder.IsCurrent(),
                               static_cast<const void*>(_holder.GetContainer()) == &_container && _inside, _operation);
    }

    // Copies a range first, so that a range of the container itself stays valid while it changes.
    template <class Holder>
    static bool CopyRange(CHost& _host, const Holder& _first, const Holder& _last, std::vector<Element>& _out)
    {
        if (!IteratorsUsable(_host, _first.IsCurrent() && _last.IsCurrent(),
                             _first.GetContainer() == _last.GetContainer() && _first.GetPosition() <= _last.GetPosition(),
                             "range"))
            return false;
        _out.assign(_first.Get(), _last.Get());
        return true;
    }

    // Every bound change: the iterators learn of it, and the elements' pins follow the elements.
    static void Changed(CHost& _host, const C& _container)
    {
        _host.NoteContainerChanged(&_container);
        if constexpr (PinsElements<C>)
            PinElements(_host, _container);
    }

    template <bool Const, bool Reverse, bool AtEnd>
    static int Ends(const Results& _out, CustomLuaVariable* _record)
    {
        using Holder = STLIteratorHolder<C, Const, Reverse>;
        C& container = Self(_record);
        return PushHolder(_out, Holder(_out, &container, AtEnd ? static_cast<std::ptrdiff_t>(container.size()) : 0));
    }

    static int Clear(CHost& _host, lua_State*, CustomLuaVariable* _record)
    {
        Self(_record).clear();
        Changed(_host, Self(_record));
        return 0;
    }

    static int Empty(CHost&, lua_State* _state, CustomLuaVariable* _record)
    {
        lua_pushboolean(_state, Self(_record).empty());
        return 1;
    }

    static int Size(CHost&, lua_State* _state, CustomLuaVariable* _record)
    {
        lua_pushnumber(_state, static_cast<lua_Number>(static_cast<uint32_t>(Self(_record).size())));
        return 1;
    }

    static int EraseOne(const Results& _out, CustomLuaVariable* _record)
    {
        SlotsFor<const Iterator&> slots;
        if (!Fetch(_out.Host, _out.State, slots))
            return 0;
        C& container = Self(_record);
        const Iterator& at = slots.Apply([](const Iterator& _at) -> const Iterator& { return _at; });
        if (!Check(_out.Host, at, container, "erase", at.IsElement()))
            return 0;
        const std::ptrdiff_t position = at.GetPosition();
        container.erase(at.Get());
        Changed(_out.Host, container);
        return PushHolder(_out, Iterator(_out, &container, position));
    }

    static int EraseRange(const Results& _out, CustomLuaVariable* _record)
    {
        SlotsFor<const Iterator&, const Iterator&> slots;
        if (!Fetch(_out.Host, _out.State, slots))
            return 0;
        C& container = Self(_record);
        const Iterator* first = nullptr;
        const Iterator* last = nullptr;
        slots.Apply([&](const Iterator& _first, const Iterator& _last) {
            first = &_first;
            last = &_last;
        });
        if (!Check(_out.Host, *first, container, "erase") || !Check(_out.Host, *last, container, "erase"))
            return 0;
        if (first->GetPosition() > last->GetPosition())
            return ReportOutsideContainer(_out.Host, "erase");
        const std::ptrdiff_t position = first->GetPosition();
        container.erase(first->Get(), last->Get());
        Changed(_out.Host, container);
        return PushHolder(_out, Iterator(_out, &container, position));
    }

    static int InsertOne(const Results& _out, CustomLuaVariable* _record)
    {
        SlotsFor<const Iterator&, Element> slots;
        if (!Fetch(_out.Host, _out.State, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](const Iterator& _at, const Element& _value) {
            if (!Check(_out.Host, _at, container, "insert"))
                return 0;
            const std::ptrdiff_t position = _at.GetPosition();
            container.insert(_at.Get(), _value);
            Changed(_out.Host, container);
            return PushHolder(_out, Iterator(_out, &container, position));
        });
    }

    static int InsertCount(CHost& _host, lua_State* _state, CustomLuaVariable* _record)
    {
        SlotsFor<const Iterator&, unsigned, Element> slots;
        if (!Fetch(_host, _state, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](const Iterator& _at, unsigned _count, const Element& _value) {
            if (!Check(_host, _at, container, "insert") || !AffordableSize(_host, container.size() + _count, "insert"))
                return 0;
            container.insert(_at.Get(), _count, _value);
            Changed(_host, container);
            return 0;
        });
    }

    template <class Holder>
    static int InsertRange(CHost& _host, lua_State* _state, CustomLuaVariable* _record)
    {
        SlotsFor<const Iterator&, const Holder&, const Holder&> slots;
        if (!Fetch(_host, _state, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](const Iterator& _at, const Holder& _first, const Holder& _last) {
            std::vector<Element> values;
            if (!Check(_host, _at, container, "insert") || !CopyRange(_host, _first, _last, values))
                return 0;
            container.insert(_at.Get(), values.begin(), values.end());
            Changed(_host, container);
            return 0;
        });
    }

    static int Swap(CHost& _host, lua_State* _state, CustomLuaVariable* _record)
    {
        SlotsFor<C&> slots;
        if (!Fetch(_host, _state, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](C& _other) {
            container.swap(_other);
            Changed(_host, container);
            Changed(_host, _other);
            return 0;
        });
    }

    static int AssignCount(CHost& _host, lua_State* _state, CustomLuaVariable* _record)
    {
        SlotsFor<unsigned, Element> slots;
        if (!Fetch(_host, _state, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](unsigned _count, const Element& _value) {
            if (!AffordableSize(_host, _count, "assign"))
                return 0;
            container.assign(_count, _value);
            Changed(_host, container);
            return 0;
        });
    }

    template <class Holder>
    static int AssignRange(CHost& _host, lua_State* _state, CustomLuaVariable* _record)
    {
        SlotsFor<const Holder&, const Holder&> slots;
        if (!Fetch(_host, _state, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](const Holder& _first, const Holder& _last) {
            std::vector<Element> values;
            if (!CopyRange(_host, _first, _last, values))
                return 0;
            container.assign(values.begin(), values.end());
            Changed(_host, container);
            return 0;
        });
    }

    static int At(const Results& _out, CustomLuaVariable* _record)
    {
        SlotsFor<unsigned> slots;
        if (!Fetch(_out.Host, _out.State, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](unsigned _index) {
            if (_index >= container.size())
                return ReportOutsideContainer(_out.Host, "at");
            return PushResult<Element>(_out, Element(*std::next(container.begin(), _index)));
        });
    }

    template <bool Back>
    static int Edge(const Results& _out, CustomLuaVariable* _record)
    {
        C& container = Self(_record);
        if (container.empty())
            return ReportOutsideContainer(_out.Host, Back ? "back" : "front");
        return PushResult<Element>(_out, Element(Back ? container.back() : container.front()));
    }

    static int PopBack(CHost& _host, lua_State*, CustomLuaVariable* _record)
    {
        C& container = Self(_record);
        if (container.empty())
            return ReportOutsideContainer(_host, "pop_back");
        container.pop_back();
        Changed(_host, container);
        return 0;
    }

    static int PushBack(CHost& _host, lua_State* _state, CustomLuaVariable* _record)
    {
        SlotsFor<Element> slots;
        if (!Fetch(_host, _state, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](const Element& _value) {
            container.push_back(_value);
            Changed(_host, container);
            return 0;
        });
    }

    static int Resize(CHost& _host, lua_State* _state, CustomLuaVariable* _record)
    {
        SlotsFor<unsigned, Element> slots;
        if (!Fetch(_host, _state, slots))
            return 0;
        C& container = Self(_record);
        return slots.Apply([&](unsigned _count, const Element& _value) {
            if (!AffordableSize(_host, _count, "resize"))
                return 0;
            container.resize(_count, _value);
            Changed(_host, container);
            return 0;
        });
    }

    static GenericClass* ContainerClass(const char* _name)
    {
        auto* klass = new CustomClass<C>(_name);
        klass->template Constructor<>();
        klass->AddConstructor(new ConstructorDescriptor(&typeid(C), ArgPack<const C&>::Sig, &CreateCopy, nullptr, true));
        klass->AddConstructor(new ConstructorDescriptor(&typeid(C), ArgPack<unsigned>::Sig, &Create<>, nullptr, false));
        klass->AddConstructor(
            new ConstructorDescriptor(&typeid(C), ArgPack<unsigned, Element>::Sig, &Create<Element>, nullptr, false));
        // Positions are records that point into the container; elements are copies.
        constexpr ResultKind Position = ResultKind::Borrowed;
        constexpr ResultKind Value = ResultKindOf<Element>();
        auto add = [klass](const char* _method, bool _const, const Signature& _signature, auto _call, auto... _kind) {
            klass->AddMethod(new RawMethod(_method, _const, _signature, _call, _kind...));
        };
        add("begin", false, ArgPack<>::Sig, &Ends<false, false, false>, Position);
        add("begin", true, ArgPack<>::Sig, &Ends<true, false, false>, Position);
        add("_end", false, ArgPack<>::Sig, &Ends<false, false, true>, Position);
        add("_end", true, ArgPack<>::Sig, &Ends<true, false, true>, Position);
        add("rbegin", false, ArgPack<>::Sig, &Ends<false, true, false>, Position);
        add("rbegin", true, ArgPack<>::Sig, &Ends<true, true, false>, Position);
        add("rend", false, ArgPack<>::Sig, &Ends<false, true, true>, Position);
        add("rend", true, ArgPack<>::Sig, &Ends<true, true, true>, Position);
        add("clear", false, ArgPack<>::Sig, &Clear);
        add("empty", true, ArgPack<>::Sig, &Empty);
        add("erase", false, ArgPack<const Iterator&>::Sig, &EraseOne, Position);
        add("erase", false, ArgPack<const Iterator&, const Iterator&>::Sig, &EraseRange, Position);
        add("insert", false, ArgPack<const Iterator&, Element>::Sig, &InsertOne, Position);
        add("insert", false, ArgPack<const Iterator&, unsigned, Element>::Sig, &InsertCount);
        add("insert", false, ArgPack<const Iterator&, const Iterator&, const Iterator&>::Sig, &InsertRange<Iterator>);
        add("insert", false, ArgPack<const Iterator&, const ConstIterator&, const ConstIterator&>::Sig,
            &InsertRange<ConstIterator>);
        add("insert", false, ArgPack<const Iterator&, const ReverseIterator&, const ReverseIterator&>::Sig,
            &InsertRange<ReverseIterator>);
        add("insert", false, ArgPack<const Iterator&, const ConstReverseIterator&, const ConstReverseIterator&>::Sig,
            &InsertRange<ConstReverseIterator>);
        add("size", true, ArgPack<>::Sig, &Size);
        add("swap", false, ArgPack<C&>::Sig, &Swap);
        add("assign", false, ArgPack<unsigned, Element>::Sig, &AssignCount);
        add("assign", false, ArgPack<const Iterator&, const Iterator&>::Sig, &AssignRange<Iterator>);
        add("assign", false, ArgPack<const ConstIterator&, const ConstIterator&>::Sig, &AssignRange<ConstIterator>);
        add("assign", false, ArgPack<const ReverseIterator&, const ReverseIterator&>::Sig,
            &AssignRange<ReverseIterator>);
        add("assign", false, ArgPack<const ConstReverseIterator&, const ConstReverseIterator&>::Sig,
            &AssignRange<ConstReverseIterator>);
        add("at", false, ArgPack<unsigned>::Sig, &At, Value);
        add("at", true, ArgPack<unsigned>::Sig, &At, Value);
        add("back", false, ArgPack<>::Sig, &Edge<true>, Value);
        add("back", true, ArgPack<>::Sig, &Edge<true>, Value);
        add("front", false, ArgPack<>::Sig, &Edge<false>, Value);
        add("front", true, ArgPack<>::Sig, &Edge<false>, Value);
        add("max_size", true, ArgPack<>::Sig, &MaxSize);
        add("pop_back", false, ArgPack<>::Sig, &PopBack);
        add("push_back", false, ArgPack<Element>::Sig, &PushBack);
        add("resize", false, ArgPack<unsigned, Element>::Sig, &Resize);
        return klass;
    }

    // Moves the iterator by _steps and returns true, or reports why it cannot and leaves it.
    template <class Holder>
    static bool Move(Holder& _holder, std::ptrdiff_t _steps, const char* _operation)
    {
        if (!IteratorsUsable(_holder.GetHost(), _holder.IsCurrent(), _holder.CanMoveTo(_holder.GetPosition() + _steps),
                             _operation))
            return false;
        _holder.SetPosition(_holder.GetPosition() + _steps);
        return true;
    }

    template <class Holder, int Steps>
    static void Step(Holder& _holder)
    {
        Move(_holder, Steps, Steps > 0 ? "inc" : "dec");
    }

    // A new iterator moved by _steps; a refused move gives an iterator that refuses everything.
    template <class Holder>
    static Holder Moved(const Holder& _holder, std::ptrdiff_t _steps, const char* _operation)
    {
        Holder moved(_holder);
        if (!Move(moved, _steps, _operation))
            moved.Invalidate();
        return moved;
    }

    template <class Holder>
    static Holder Add(const Holder& _holder, int _steps)
    {
        return Moved(_holder, _steps, "__add");
    }

    template <class Holder>
    static Holder Sub(const Holder& _holder, int _steps)
    {
        return Moved(_holder, -static_cast<std::ptrdiff_t>(_steps), "__sub");   // the int may be the lowest
    }

    template <class Holder>
    static bool Equal(const Holder& _left, const Holder& _right)
    {
        return _left.GetContainer() == _right.GetContainer() && _left.GetPosition() == _right.GetPosition();
    }

    // Iterators of two containers have no order; comparing them is refused.
    template <class Holder>
    static bool Ordered(const Holder& _left, const Holder& _right)
    {
        if (_left.GetContainer() == _right.GetContainer())
            return true;
        ReportOutsideContainer(_left.GetHost(), "compare");
        return false;
    }

    template <class Holder, bool OrEqual>
    static bool Before(const Holder& _left, const Holder& _right)
    {
        return Ordered(_left, _right) &&
               (OrEqual ? _left.GetPosition() <= _right.GetPosition() : _left.GetPosition() < _right.GetPosition());
    }
};

}  // namespace impl

// Binds a sequence container under a name, its iterator classes inside its class table.
template <class C>
impl::Declarator* DeclareContainer(const char* _name)
{
    return impl::ContainerBinding<C>::Declare(_name);
}

}  // namespace tether
