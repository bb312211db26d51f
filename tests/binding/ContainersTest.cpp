#include "binding/Containers.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tether {
namespace {

using IntsT = std::vector<int>;

struct CNode
{
    int Id = 0;
};
using SelectedNodesT = std::deque<CNode*>;

class Containers : public testing::Test
{
protected:
    Containers()
    {
        auto* node = new impl::CustomClass<CNode>("CNode");
        node->Property("Id", &CNode::Id);
        m_Lua.Host().Insert(Declare("oxel")->Merge(Declare("gui")
                                                       ->AddClass(node)
                                                       ->Merge(DeclareContainer<SelectedNodesT>("SelectedNodesT"))
                                                       ->Merge(DeclareContainer<IntsT>("IntsT"))));
    }

    std::string Run(const std::string& _code) { return m_Lua.Run("local T = oxel.gui.IntsT\n" + _code); }

    test::CLuaFixture m_Lua;
};

TEST_F(Containers, WalksAContainerWithItsIterators)
{
    ASSERT_EQ("", Run("c = T(); for i = 1, 4 do c.push_back(i * 10) end"
                      " walked = ''; local it = c.begin()"
                      " while not (it == c._end()) do walked = walked .. it.value .. ' '; it.inc() end"
                      " backwards = ''; local r = c.rbegin()"
                      " while not (r == c.rend()) do backwards = backwards .. r.value .. ' '; r.inc() end"
                      " kinds = __get_type(c.begin()) .. ' ' .. __get_type(c.rbegin())"));
    EXPECT_EQ("10 20 30 40 ", m_Lua.GlobalString("walked"));
    EXPECT_EQ("40 30 20 10 ", m_Lua.GlobalString("backwards"));
    EXPECT_EQ("oxel.gui.IntsT.iterator oxel.gui.IntsT.reverse_iterator", m_Lua.GlobalString("kinds"));

    EXPECT_EQ("", Run("local e = T(); empty_equal = (e.begin() == e._end()) and e.empty() and e.size() == 0"));
    EXPECT_EQ("", m_Lua.Run("assert(empty_equal)"));
}

TEST_F(Containers, MovesCopiesOnAddAndErasesToTheNextElement)
{
    ASSERT_EQ("", Run("c = T(3, 7); c.at(0); local it = c.begin(); it.value = 1; (it + 1).value = 2;"
                      " local two = it + 2; first = it.value; third = two.value; it.inc(); second = it.value;"
                      " local after = c.erase(c.begin()); next_value = after.value; size = c.size();"
                      " last = (c._end() - 1).value; less = c.begin() < c._end()"));
    EXPECT_EQ(1, m_Lua.GlobalNumber("first"));
    EXPECT_EQ(7, m_Lua.GlobalNumber("third"));
    EXPECT_EQ(2, m_Lua.GlobalNumber("second"));
    EXPECT_EQ(2, m_Lua.GlobalNumber("next_value"));
    EXPECT_EQ(2, m_Lua.GlobalNumber("size"));
    EXPECT_EQ(7, m_Lua.GlobalNumber("last"));
    EXPECT_EQ("", m_Lua.Run("assert(less)"));

    ASSERT_EQ("", Run("local d = T(); d.push_back(5); d.insert(d.begin(), 4); d.insert(d._end(), 2, 6);"
                      " d.insert(d.begin(), d.begin(), d._end()); d.assign(d.rbegin(), d.rend());"
                      " text = ''; for i = 0, d.size() - 1 do text = text .. d.at(i) .. ' ' end"
                      " front, back = d.front(), d.back()"));
    EXPECT_EQ("6 6 5 4 6 6 5 4 ", m_Lua.GlobalString("text"));
    EXPECT_EQ(6, m_Lua.GlobalNumber("front"));
    EXPECT_EQ(4, m_Lua.GlobalNumber("back"));
}

TEST_F(Containers, GivesConstIteratorsOfAConstContainerThatRefuseAssignment)
{
    ASSERT_EQ("", Run("c = T(2, 3); __const(c); it = c.begin(); kind = __get_type(it); value = it.value"));
    EXPECT_EQ("oxel.gui.IntsT.const_iterator", m_Lua.GlobalString("kind"));
    EXPECT_EQ(3, m_Lua.GlobalNumber("value"));
    EXPECT_EQ("MetaOperatorIndex: error - unknown symbol value.\n", m_Lua.Run("it.value = 4"));
    EXPECT_NE("", m_Lua.Run("c.push_back(1)"));   // a const container has no mutable methods
}

TEST_F(Containers, RefusesIteratorsAtTheEndOutsideOrAfterAChange)
{
    const std::string stale = "STLIteratorHolder: error - the iterator's container changed or was destroyed.\n";
    ASSERT_EQ("", Run("c = T(2, 1); stale = c.begin(); c.push_back(3); e = c._end();"
                      " fresh = c.begin(); other = T(1, 1); dying = other.begin();"
                      " debug.getmetatable(other).__gc(other); other = nil;"
                      " collectgarbage(); collectgarbage()"));
    struct Case { const char* Code; std::string Error; };
    const Case cases[] = {
        {"x = e.value", "STLIteratorHolder: error - 'value' reaches outside the container.\n"},
        {"e.value = 1", "STLIteratorHolder: error - 'value' reaches outside the container.\n"},
        {"e.inc()", "STLIteratorHolder: error - 'inc' reaches outside the container.\n"},
        {"x = fresh + 4", "STLIteratorHolder: error - '__add' reaches outside the container.\n"},
        {"x = fresh - 1", "STLIteratorHolder: error - '__sub' reaches outside the container.\n"},
        {"x = fresh - (-2147483648)", "STLIteratorHolder: error - '__sub' reaches outside the container.\n"},
        {"x = fresh + (-1)", "STLIteratorHolder: error - '__add' reaches outside the container.\n"},
        {"fresh.dec()", "STLIteratorHolder: error - 'dec' reaches outside the container.\n"},
        {"x = stale.value", stale},
        {"stale.inc()", stale},
        {"x = dying.value", stale},
        {"c.erase(stale)", stale},
        {"x = c.at(3)", "STLIteratorHolder: error - 'at' reaches outside the container.\n"},
        {"c.erase(c._end())", "STLIteratorHolder: error - 'erase' reaches outside the container.\n"},
        {"T().pop_back()", "STLIteratorHolder: error - 'pop_back' reaches outside the container.\n"},
        {"x = T().front()", "STLIteratorHolder: error - 'front' reaches outside the container.\n"},
        {"c.erase(T(1, 1).begin())", "STLIteratorHolder: error - 'erase' reaches outside the container.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(c.Error, Run(c.Code));
    }
    EXPECT_EQ("", Run("x = fresh.value + (fresh + 2).value"));
    EXPECT_EQ(4, m_Lua.GlobalNumber("x"));
}

TEST_F(Containers, HandsPointerElementsOutAsObjectsLuaDoesNotOwn)
{
    CNode first{1};
    CNode second{2};
    SelectedNodesT nodes{&first, &second};
    impl::PushUnbound<SelectedNodesT*>(m_Lua.Host(), m_Lua.State(), &nodes);
    lua_setglobal(m_Lua.State(), "nodes");
    ASSERT_EQ("", m_Lua.Run("local it = nodes.begin(); it.value.Id = 5; it.inc(); ids = it.value.Id;"
                            " kind = __get_typeex(it.value); it.value = nil"));
    EXPECT_EQ(5, first.Id);
    EXPECT_EQ(2, m_Lua.GlobalNumber("ids"));
    EXPECT_EQ("oxel.gui.CNode", m_Lua.GlobalString("kind"));
    EXPECT_EQ(nullptr, nodes[1]);
    EXPECT_EQ("Can't match method to call 'oxel.gui.SelectedNodesT.insert', candidates are:\n"
              "insert(const oxel.gui.SelectedNodesT.iterator&, oxel.gui.CNode*)\n"
              "insert(const oxel.gui.SelectedNodesT.iterator&, unsigned, oxel.gui.CNode*)\n"
              "insert(const oxel.gui.SelectedNodesT.iterator&, const oxel.gui.SelectedNodesT.iterator&, "
              "const oxel.gui.SelectedNodesT.iterator&)\n"
              "insert(const oxel.gui.SelectedNodesT.iterator&, const oxel.gui.SelectedNodesT.const_iterator&, "
              "const oxel.gui.SelectedNodesT.const_iterator&)\n"
              "insert(const oxel.gui.SelectedNodesT.iterator&, const oxel.gui.SelectedNodesT.reverse_iterator&, "
              "const oxel.gui.SelectedNodesT.reverse_iterator&)\n"
              "insert(const oxel.gui.SelectedNodesT.iterator&, const oxel.gui.SelectedNodesT.const_reverse_iterator&, "
              "const oxel.gui.SelectedNodesT.const_reverse_iterator&)\n"
              "Parameters are:\n* string\nCaused by: no one can be used.\n",
              m_Lua.Run("nodes.insert('x')"));
}

// Elements that count their holders but never go, so that each count can be read.
struct CCounted
{
    int Count = 0;
};
void intrusive_ptr_add_ref(CCounted* _object) { ++_object->Count; }
void intrusive_ptr_release(CCounted* _object) { --_object->Count; }

using CountedT = std::deque<CCounted*>;
CCounted g_Counted[3];

CCounted* Element(unsigned _index) { return &g_Counted[_index % 3]; }
void Fill(CountedT& _list) { _list.assign({&g_Counted[0], &g_Counted[1]}); }
void FillThrough(CountedT* _list) { _list->push_back(&g_Counted[2]); }
CountedT Listed() { return {&g_Counted[0], &g_Counted[2]}; }
// Only reads: a const list keeps its pins as they are.
unsigned Look(const CountedT& _list) { return static_cast<unsigned>(_list.size()); }
const char* Counts()
{
    static std::string text;
    text = std::to_string(g_Counted[0].Count) + " " + std::to_string(g_Counted[1].Count) + " " +
           std::to_string(g_Counted[2].Count);
    return text.c_str();
}

struct PinCase
{
    const char* Name;
    const char* Code;
    const char* Expected;   // the counts once the script's element records are collected
};

// The list pins each element it holds, whichever bound call filled or changed it, and gives
// every pin back when it is collected.
TEST(ContainersPins, AListOfCountedPointersHoldsOneCountPerElement)
{
    test::CLuaFixture lua;
    lua.Host().Insert(Declare("")
                          ->AddClass(new impl::CustomClass<CCounted>("CCounted"))
                          ->Merge(DeclareContainer<CountedT>("CountedT"))
                          ->AddFunction(Function("Element", &Element))
                          ->AddFunction(Function("Fill", &Fill))
                          ->AddFunction(Function("FillThrough", &FillThrough))
                          ->AddFunction(Function("Listed", &Listed))
                          ->AddFunction(Function("Look", &Look))
                          ->AddFunction(Function("Counts", &Counts)));
    const PinCase cases[] = {
        {"filled by a reference", "local l = CountedT() Fill(l)", "1 1 0"},
        {"filled through a pointer", "local l = CountedT() Fill(l) FillThrough(l)", "1 1 1"},
        {"a value result", "local l = Listed()", "1 0 1"},
        {"a const argument", "local l = Listed() Look(l)", "1 0 1"},
        {"pushed and popped",
         "local l = CountedT() l.push_back(Element(0)) l.push_back(Element(1)) l.pop_back()",
         "1 0 0"},
        {"inserted and erased",
         "local l = CountedT() Fill(l) l.insert(l.begin(), 2, Element(2)) l.erase(l.begin() + 2)",
         "0 1 2"},
        {"a range erased", "local l = CountedT() Fill(l) l.erase(l.begin(), l._end())", "0 0 0"},
        {"a range inserted", "local l = CountedT() Fill(l) l.insert(l._end(), l.begin(), l._end())",
         "2 2 0"},
        {"resized", "local l = CountedT() l.resize(3, Element(1))", "0 3 0"},
        {"assigned", "local l = CountedT() Fill(l) l.assign(2, Element(2))", "0 0 2"},
        {"cleared", "local l = CountedT() Fill(l) l.clear()", "0 0 0"},
        {"set through an iterator", "local l = CountedT() Fill(l) l.begin().value = Element(2)",
         "0 1 1"},
        {"swapped, the other list collected",
         "local l = CountedT() Fill(l) local m = Listed() l.swap(m) m = nil collectgarbage()",
         "1 0 1"},
        {"copied, the first list collected",
         "local l = CountedT() Fill(l) local c = CountedT(l) l = nil collectgarbage()", "1 1 0"},
        {"made with copies", "local l = CountedT(2, Element(1))", "0 2 0"},
        {"a temporary list that a call filled", "Fill(4)", "0 0 0"},
    };
    for (const PinCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The element records the script made are collected before the counts are read, while
        // the lists are still in scope; then the lists are collected too.
        EXPECT_EQ("", lua.Run(std::string("do ") + c.Code +
                              " collectgarbage() collectgarbage() result = Counts() end collectgarbage() collectgarbage()"));
        EXPECT_EQ(c.Expected, lua.GlobalString("result"));
        EXPECT_EQ("0 0 0", std::string(Counts()));
    }
}

// A compiled object with containers as parts, which compiled code deletes: no finaliser tells
// the binding that its containers went.
struct COwner
{
    std::shared_ptr<const char> Life = std::make_shared<const char>(0);
    IntsT Values;
    CountedT Pinned;

    IntsT& GetValues() { return Values; }
    CountedT& GetPinned() { return Pinned; }
};
std::weak_ptr<const void> TetherLiveness(const COwner* _owner) { return _owner->Life; }

// A container made at a freed container's address starts with no state: the old one's
// positions read nil, the counts it held on its elements are given back, the new one walks.
TEST(ContainersReused, AContainerMadeAtAFreedContainersAddressStartsWithNoState)
{
    test::CLuaFixture lua;
    auto* owner_class = new impl::CustomClass<COwner>("COwner");
    owner_class->Method("Values", &COwner::GetValues)->Method("Pinned", &COwner::GetPinned);
    lua.Host().Insert(Declare("")
                          ->AddClass(owner_class)
                          ->AddClass(new impl::CustomClass<CCounted>("CCounted"))
                          ->Merge(DeclareContainer<IntsT>("IntsT"))
                          ->Merge(DeclareContainer<CountedT>("CountedT"))
                          ->AddFunction(Function("Fill", &Fill))
                          ->AddFunction(Function("Counts", &Counts)));
    alignas(COwner) unsigned char storage[sizeof(COwner)];
    // Each owner is made in the same storage, so each of its containers takes its forerunner's address.
    auto make = [&](int _value) {
        COwner* owner = new (storage) COwner;
        owner->Values.assign(2, _value);
        impl::PushUnbound<COwner*>(lua.Host(), lua.State(), static_cast<COwner*>(owner));
        lua_setglobal(lua.State(), "owner");
        return owner;
    };
    COwner* owner = make(10);
    ASSERT_EQ("", lua.Run("values = owner.Values() old = values.begin() old.inc() Fill(owner.Pinned())"
                          " pinned = owner.Pinned().begin() held = Counts()"));
    EXPECT_EQ("1 1 0", lua.GlobalString("held"));
    owner->~COwner();
    owner = make(30);
    // The new containers walk from their own start.
    ASSERT_EQ("", lua.Run("local it = owner.Values().begin() first = it.value it.inc() it.inc()"
                          " walked = it == owner.Values()._end() local p = owner.Pinned().begin()"
                          " empty = p == owner.Pinned()._end() collectgarbage() collectgarbage() held = Counts()"));
    EXPECT_EQ(30, lua.GlobalNumber("first"));
    EXPECT_EQ("", lua.Run("assert(walked and empty)"));
    EXPECT_EQ("0 0 0", lua.GlobalString("held"));
    // What scripts kept of the old ones reads nil, with its report.
    EXPECT_EQ("IntsT.iterator used after it was destroyed", lua.Run("x = old.value"));
    EXPECT_EQ("IntsT used after it was destroyed", lua.Run("values.push_back(1)"));
    EXPECT_EQ("CountedT.iterator used after it was destroyed", lua.Run("x = pinned.value"));
    owner->~COwner();
}

// An object Lua owns, whose record has no token of its object: its parts' records watch one
// the record makes. Its container lives in a pool that outlasts the walk below, so that no
// container is made at the address of one that went: that would end the old entry without the
// prune, and hide a prune that never comes.
struct CHolder
{
    static std::deque<IntsT>* Pool;
    IntsT* Values = &Pool->emplace_back(IntsT{1, 2});
    IntsT& GetValues() { return *Values; }
};
std::deque<IntsT>* CHolder::Pool = nullptr;

// A container reached only through the records of parts of objects that went ends with them: a
// walk over many short-lived holders, each handing out an iterator over its own container, keeps
// no more entries than the holders that live at a time. The walk collects every 100 holders, so
// at most about 100 entries stand at any prune, and the map never holds more than twice as many
// plus the prune's first step (64); without the prune it would keep an entry per holder.
TEST(ContainersEnd, AContainerReachedThroughARecordsPartsEndsWithThatRecord)
{
    struct Case { const char* Name; const char* Walk; };
    const Case cases[] = {
        {"an iterator", "local it = Holder().Values().begin() it.inc()"},
        {"a kept part", "local part = Holder().Values() local it = part._end() it.dec() local v = it.value"},
        {"a reverse iterator of a const part", "local it = __const(Holder().Values()).rbegin() local v = it.value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::deque<IntsT> pool;
        CHolder::Pool = &pool;
        test::CLuaFixture lua;
        auto* holder = new impl::CustomClass<CHolder>("Holder");
        holder->Constructor<>()->Method("Values", &CHolder::GetValues);
        lua.Host().Insert(Declare("")->AddClass(holder)->Merge(DeclareContainer<IntsT>("IntsT")));
        ASSERT_EQ("", lua.Run(std::string("for i = 1, 20000 do ") + c.Walk +
                              " if i % 100 == 0 then collectgarbage() end end"
                              " collectgarbage() collectgarbage() kept = Holder() walked = kept.Values().begin()"));
        EXPECT_LT(lua.Host().GetContainerCount(), 1000u);
        // A holder that a script keeps keeps its container's iterators current.
        ASSERT_EQ("", lua.Run("for i = 1, 1000 do local it = Holder().Values().begin() end"
                              " collectgarbage() collectgarbage() for i = 1, 1000 do Holder().Values().begin() end"
                              " walked.inc() second = walked.value"));
        EXPECT_EQ(2, lua.GlobalNumber("second"));
    }
}

// A script that replaced the registry's host entry (with the debug library) still ends the
// containers its records own: their finaliser finds the host through the record's class, so an
// iterator kept past its container's end is refused, not run over freed memory.
TEST(ContainersEnd, AContainerEndsWithItsRecordAfterAScriptReplacedTheHostEntry)
{
    test::CLuaFixture lua;
    lua.Host().Insert(Declare("")->Merge(DeclareContainer<IntsT>("IntsT")));
    ASSERT_EQ("", lua.Run("local l = IntsT(2, 1) it = l.begin() local registry = debug.getregistry()"
                          " for key, value in pairs(registry) do"
                          "  if value == ___TETHER_HOST_PTR and type(key) == 'userdata' then registry[key] = nil end"
                          " end debug.getmetatable(l).__gc(l)"));
    ASSERT_EQ(nullptr, CHost::FromState(lua.State()));
    EXPECT_EQ("STLIteratorHolder: error - the iterator's container changed or was destroyed.\n", lua.Run("x = it.value"));
}

}  // namespace
}  // namespace tether
