// The list iterators' script classes: the walk, writes through the writable form, the read-only
// form, and reads and steps at the end refused with a report.
#include "framework/lua/Iterators.h"

#include "framework/lua/Lua.h"
#include "framework/misc/GenericIterator.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace oxel::misc {
namespace {

// A fixture list of three items goes to a Lua host as the global items, and script chunks walk it
// through iterators of both constnesses. SetUp declares the classes under t and pushes the
// fixture's own object by reference, so a script's write shows in m_Items, where the C++ side
// checks it. Each chunk leaves its answer in the global result, which Evaluate returns as text,
// while refused operations are counted in the host's Reports.
struct Item
{
    int Value = 0;
};

struct Items
{
    using List = std::list<Item>;
    using ItemIteratorT = CGenericIterator<List>;
    using ConstItemIteratorT = CConstGenericIterator<List>;

    ItemIteratorT GetItems() { return ItemIteratorT(m_List, m_Version); }
    ConstItemIteratorT GetItems() const { return ConstItemIteratorT(m_List, m_Version); }

    List m_List;
    // Handed to each iterator with the list. Tests change m_List directly without touching this,
    // so they do it only before a chunk makes its iterators.
    CListVersion m_Version;
};

// Returns the very object it is given, so a script that calls t.ReadOnly(items) reaches the same
// list but only the const GetItems.
const Items& ReadOnly(const Items& _items)
{
    return _items;
}

using test::CReportingLua;

class IteratorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using tether::impl::CustomClass;
        auto* item = new CustomClass<Item>("Item");
        item->Property("Value", &Item::Value);
        auto* items = new CustomClass<Items>("Items");
        // The casts pick one overload each. Both go under one script name, and the constness of
        // the object decides which of them answers.
        items->Method("GetItems", static_cast<Items::ItemIteratorT (Items::*)()>(&Items::GetItems))
            ->Method("GetItems", static_cast<Items::ConstItemIteratorT (Items::*)() const>(&Items::GetItems));
        tether::impl::Declarator* nested = tether::Declare("Items")
                                               ->AddClass(DeclareIterator<Items::ItemIteratorT>("ItemIteratorT"))
                                               ->AddClass(DeclareConstIterator<Items::ConstItemIteratorT>(
                                                   "ConstItemIteratorT"));
        m_Lua.Insert(tether::Declare("t")
                         ->AddClass(item)
                         ->AddClass(items)
                         ->AddFunction(tether::Function("ReadOnly", &ReadOnly))
                         ->Merge(nested));
        for (int value : {1, 2, 3})
            m_Items.m_List.push_back(Item{value});
        lua_State* state = m_Lua.GetLuaState();
        // Leaves one value on the stack, which lua_setglobal pops as it names it.
        tether::impl::PushUnbound<Items&>(m_Lua, state, m_Items);
        lua_setglobal(state, "items");
    }

    std::string Evaluate(const std::string& _chunk) { return test::EvaluateResult(m_Lua, _chunk); }

    CReportingLua m_Lua;
    Items m_Items;
};

TEST_F(IteratorsTest, ScriptsWalkEitherFormAndWriteThroughTheWritableOne)
{
    EXPECT_EQ("1 2 3", Evaluate(R"(
        local parts = {}
        local it = items.GetItems()
        while not it.IsEnd() do parts[#parts + 1] = it.Get().Value; it.Next() end
        result = table.concat(parts, " "))"));
    EXPECT_EQ("1 2 3", Evaluate(R"(
        local parts = {}
        local it = t.ReadOnly(items).GetItems()
        while not it.IsEnd() do parts[#parts + 1] = it.Get().Value; it.Next() end
        result = table.concat(parts, " "))"));
    // The 20 in result only shows that the chunk ran to its end; the next check, on the second
    // element of the C++ list, proves the write.
    EXPECT_EQ("20", Evaluate("local it = items.GetItems(); it.Next(); it.Get().Value = 20; result = 20"));
    EXPECT_EQ(20, std::next(m_Items.m_List.begin())->Value);
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
}

TEST_F(IteratorsTest, ReadOnlyElementsRefuseWrites)
{
    Evaluate("t.ReadOnly(items).GetItems().Get().Value = 9");
    // The iterator itself is the writable one here; the const view of it must hand out read-only
    // elements too.
    Evaluate("local it = items.GetItems(); __const(it).Get().Value = 9");
    EXPECT_EQ(1, m_Items.m_List.front().Value);
    EXPECT_EQ(2u, m_Lua.Reports.size());
}

TEST_F(IteratorsTest, ReadsAndStepsAtTheEndAreReportedAndDoNothing)
{
    // With the list empty, a fresh iterator already stands at the end, so the first Get is
    // refused.
    m_Items.m_List.clear();
    for (const char* chunk : {"result = items.GetItems().Get()", "result = t.ReadOnly(items).GetItems().Get()"})
    {
        m_Lua.Reports.clear();
        EXPECT_EQ("<nil>", Evaluate(chunk)) << chunk;
        ASSERT_EQ(1u, m_Lua.Reports.size()) << chunk;
        EXPECT_NE(std::string::npos, m_Lua.Reports[0].find("'Get' at the end of the list")) << m_Lua.Reports[0];
    }
    // With one element the first Next reaches the end and the second is refused: one report, and
    // IsEnd stays true.
    m_Items.m_List.push_back(Item{7});
    m_Lua.Reports.clear();
    EXPECT_EQ("true", Evaluate("local it = items.GetItems(); it.Next(); it.Next(); result = tostring(it.IsEnd())"));
    ASSERT_EQ(1u, m_Lua.Reports.size());
    EXPECT_NE(std::string::npos, m_Lua.Reports[0].find("'Next' at the end of the list")) << m_Lua.Reports[0];
}

}  // namespace
}  // namespace oxel::misc
