/*
 * Runs Lua scripts against objects whose lifetime C++ controls, and checks what a script sees once
 * such an object is gone. TetherLiveness gives the binding a weak token for a CItem, and the
 * scripts call Put, At and Take to fill, look up and empty two static slots while Lua still holds
 * records of the items. Each row of LivenessCases leaves its findings in the global r, which one
 * test compares with an expected string. The slots and the live count are static and the rows
 * share one Lua state, so globals, slots and count must be back to empty before the next row runs.
 */
#include "binding/Tether.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tether {
namespace {

// A part of an item, read by reference: no token of its own.
struct CTag
{
    int Value = 0;
    int Get() const { return Value; }
    CTag& Self() { return *this; }
};

// An item that a shelf owns. Its token expires when the shelf lets it go; an item that Lua
// makes has none, since no shelf owns it.
class CItem
{
public:
    static int s_Alive;

    // With _shelved false the token is null and Token() returns an empty weak_ptr. That one also
    // counts as expired, yet the last row expects such an item to behave as an ordinary object, so
    // "no token" and "token gone" must stay distinguishable.
    explicit CItem(int _value, bool _shelved = false)
        : m_Value(_value), m_Token(_shelved ? std::make_shared<int>(0) : nullptr)
    {
        ++s_Alive;
    }
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;
    ~CItem() { --s_Alive; }

    int Get() const { return m_Value; }
    CTag& GetTag() { return m_Tag; }
    std::weak_ptr<const void> Token() const { return m_Token; }

    int Mark = 0;   // a member scripts assign

private:
    int m_Value;
    // Initialised from m_Value, so m_Value has to stay declared before it. CItem(3) thus has a tag
    // of value 3, which the "33" of the Lua-made part row relies on.
    CTag m_Tag{m_Value};
    // The sole strong owner of the token: destroying the item expires every weak copy. The int's
    // value is never read, only its lifetime matters.
    std::shared_ptr<int> m_Token;
};
int CItem::s_Alive = 0;

// Returning a weak pointer means that a record can ask whether the item exists without prolonging
// its life. The item must be alive and not null here, since it is dereferenced.
std::weak_ptr<const void> TetherLiveness(const CItem* _item)
{
    return _item->Token();
}

// Fixed slots: an item put where one was taken out gets the same address.
std::optional<CItem> g_Slots[2];

// Destroys the item already in the slot, which expires its token, then builds the new one in the
// same storage. Put(0, 7), Take(0), Put(0, 8) gives the same address twice but two different
// tokens, so an address alone can't tell whether a record is still valid. _slot must be 0 or 1.
CItem* Put(int _slot, int _value)
{
    g_Slots[_slot].reset();
    g_Slots[_slot].emplace(_value, true);
    return &*g_Slots[_slot];
}
// For a filled slot this is the address Put returned, so a script gets a second record of the same
// item.
CItem* At(int _slot) { return g_Slots[_slot] ? &*g_Slots[_slot] : nullptr; }
void Take(int _slot) { g_Slots[_slot].reset(); }
// The -1 makes a null argument visible to a script. ValueOfRef has no such case, so a gone item
// must be refused before that function is entered.
int ValueOf(const CItem* _item) { return _item ? _item->Get() : -1; }
int ValueOfRef(const CItem& _item) { return _item.Get(); }

class Liveness : public testing::Test
{
protected:
    Liveness()
    {
        auto* item = new impl::CustomClass<CItem>("CItem");
        // Only the value is passed, so _shelved keeps its default: CItem(7) in a script makes an
        // item without a token, while Put makes one with a token.
        item->Constructor<int>()
            ->Method("Get", &CItem::Get)
            ->Method("GetTag", &CItem::GetTag)
            ->Property("Value", &ValueOfRef)
            ->Property("Mark", &CItem::Mark);
        auto* tag = new impl::CustomClass<CTag>("CTag");
        tag->Method("Get", &CTag::Get)->Method("Self", &CTag::Self)->Property("Value", &CTag::Value);
        m_Lua.Host().Insert(Declare("")
                                ->AddClass(item)
                                ->AddClass(tag)
                                ->AddFunction(Function("Put", &Put))
                                ->AddFunction(Function("At", &At))
                                ->AddFunction(Function("Take", &Take))
                                ->AddFunction(Function("ValueOf", &ValueOf))
                                ->AddFunction(Function("ValueOfRef", &ValueOfRef)));
    }
    // Runs before m_Lua is destroyed, so the items go first and lua_close then finalises any
    // remaining records of items that no longer exist.
    ~Liveness() override
    {
        for (std::optional<CItem>& slot : g_Slots)
            slot.reset();
    }

    test::CLuaFixture m_Lua;
};

struct LivenessCase
{
    const char* Name;
    const char* Script;   // leaves its findings in r
    // Compared as a whole string. In the first row five reads of the value 7, by method, pointer,
    // reference, property and cast, join to "77777".
    const char* Expected;
};

// Each script ends with collectgarbage() so that records of gone objects are finalised too.
const LivenessCase LivenessCases[] = {
    {"a live item works as any object",
     "i = Put(0, 7); r = i.Get() .. ValueOf(i) .. ValueOfRef(i) .. i.Value .. tostring(__cast(i, 'CItem').Get())",
     "77777"},
    {"a method call on a gone item reports once, then gives nil",
     "i = Put(0, 7); i.Get(); Take(0); local ok, e = pcall(function() return i.Get() end);"
     " r = tostring(ok) .. '|' .. e .. '|' .. tostring(i.Get())",
     "false|CItem used after it was destroyed|nil"},
    {"a gone item passed for a pointer is null",
     "i = Put(0, 7); Take(0); local ok, e = pcall(ValueOf, i); r = e .. '|' .. ValueOf(i)",
     "CItem used after it was destroyed|-1"},
    {"a gone item passed for a reference matches nothing, as nil",
     "i = Put(0, 7); Take(0); local ok, e = pcall(ValueOfRef, i); local again, f = pcall(ValueOfRef, i);"
     " r = e .. '|' .. tostring(again) .. '|' .. tostring(f:find('Can\\'t match function') ~= nil)",
     "CItem used after it was destroyed|false|true"},
    {"an item finalised by hand passed for a pointer is null",
     "i = CItem(7); debug.getmetatable(i).__gc(i); r = ValueOf(i)", "-1"},
    {"an item finalised by hand passed for a reference matches nothing, as nil",
     "i = CItem(7); debug.getmetatable(i).__gc(i); local ok, e = pcall(ValueOfRef, i);"
     " r = tostring(ok) .. '|' .. tostring(e:find('Can\\'t match function to call ValueOfRef', 1, true) == 1)"
     " .. '|' .. tostring(e:find('unconvertable') == nil)",
     "false|true|true"},
    {"a gone item casts to nil",
     "i = Put(0, 7); Take(0); local ok, e = pcall(__cast, i, 'CItem');"
     " r = e .. '|' .. tostring(__cast(i, 'CItem')) .. '|' .. tostring(__cast_unsafe(i, 'CItem'))",
     "CItem used after it was destroyed|nil|nil"},
    {"a gone item's property reads nil",
     "i = Put(0, 7); Take(0); local ok, e = pcall(function() return i.Value end); r = e .. '|' .. tostring(i.Value)",
     "CItem used after it was destroyed|nil"},
    {"a property read and assigned before the item went reports once, then reads nil and assigns nothing",
     "i = Put(0, 7); i.Mark = 1; i.Mark = i.Value + i.Mark; local v = i.Mark; Take(0);"
     " local ok, e = pcall(function() i.Mark = 3 end); i.Mark = 4;"
     " r = v .. '|' .. e .. '|' .. tostring(i.Value) .. '|' .. tostring(i.Mark)",
     "8|CItem used after it was destroyed|nil|nil"},
    {"an assignment to a const gone item reports that it went, not that it is const",
     "i = Put(0, 7); __const(i); Take(0); local ok, e = pcall(function() i.Mark = 3 end); i.Mark = 4;"
     " r = e .. '|' .. tostring(i.Mark)",
     "CItem used after it was destroyed|nil"},
    {"a kept method keeps the record it reads, also once nothing else holds it",
     "local get = Put(0, 7).Get; local made = CItem(5).Get; collectgarbage(); collectgarbage();"
     " r = get() .. made()",
     "75"},
    {"an item put at a gone item's address does not revive its record",
     "i = Put(0, 7); Take(0); j = Put(0, 8); local ok, e = pcall(function() return i.Get() end);"
     " r = j.Get() .. '|' .. e .. '|' .. tostring(i.Get()) .. '|' .. ValueOf(i) .. '|' .. j.Get()",
     "8|CItem used after it was destroyed|nil|-1|8"},
    {"each record of a gone item reports once",
     "a = Put(1, 3); b = At(1); Take(1); local _, e = pcall(a.Get); local _, f = pcall(b.Get);"
     " local ok = pcall(a.Get); r = e .. '|' .. f .. '|' .. tostring(ok)",
     "CItem used after it was destroyed|CItem used after it was destroyed|true"},
    {"a part read from an item, and a part of that part, go with the item",
     "i = Put(0, 7); a = i.GetTag(); b = a.Self(); c = __cast(b, 'CTag'); local v = a.Get() .. b.Value .. c.Get(); Take(0);"
     " local _, e = pcall(a.Get); local _, f = pcall(function() return b.Value end); local _, g = pcall(c.Get);"
     " r = v .. '|' .. e .. '|' .. f .. '|' .. g .. '|' .. tostring(a.Get()) .. tostring(b.Value)",
     "777|CTag used after it was destroyed|CTag used after it was destroyed|CTag used after it was destroyed|nilnil"},
    {"a part of a gone item does not read the item put at its address",
     "i = Put(0, 7); a = i.GetTag(); Take(0); j = Put(0, 8); local ok = pcall(a.Get); r = tostring(ok) .. '|' .. j.GetTag().Get()",
     "false|8"},
    {"a part of an item that Lua made keeps the item",
     "local t do t = CItem(3).GetTag() end collectgarbage(); collectgarbage(); r = t.Get() .. t.Self().Value",
     "33"},
    {"an item that Lua made has no token and is an ordinary object",
     "n = CItem(3); r = n.Get() .. ValueOf(n) .. __get_typeex(n)",
     "33CItem owned"},
};

TEST_F(Liveness, RecordsOfListOwnedObjectsCheckThatTheyStillExist)
{
    for (const LivenessCase& row : LivenessCases)
    {
        SCOPED_TRACE(row.Name);
        // Lua finalises a userdata in one collection and frees its memory in a later one, so the
        // second call completes what the first began. If the script raises an error, neither call
        // runs.
        EXPECT_EQ("", m_Lua.Run(std::string(row.Script) + "; collectgarbage(); collectgarbage()"));
        EXPECT_EQ(row.Expected, m_Lua.GlobalString("r"));
        // Drops the records held by globals, so that items Lua made are deleted before the count
        // below. Clearing r keeps a row that sets nothing from passing on the previous findings. A
        // new row that uses another global has to add it to this list.
        EXPECT_EQ("", m_Lua.Run("i, j, a, b, c, n, r = nil; collectgarbage(); collectgarbage()"));
        for (std::optional<CItem>& slot : g_Slots)
            slot.reset();
        // Reaches 0 only if Lua-made items were deleted exactly once. In the rows that call __gc
        // by hand the record is collected again later, and a second deletion would show as -1.
        EXPECT_EQ(0, CItem::s_Alive);
    }
}

TEST_F(Liveness, ARecordThatOutlivesItsItemIsCollectedWithoutTouchingIt)
{
    // The cast gives a second record of the same item, so both a record from a result and one from
    // a cast outlive it.
    EXPECT_EQ("", m_Lua.Run("i = Put(0, 7); i2 = __cast(i, 'CItem')"));
    Take(0);
    // Neither record keeps the item alive: the count drops while i and i2 still exist.
    EXPECT_EQ(0, CItem::s_Alive);
    EXPECT_EQ("", m_Lua.Run("i, i2 = nil; collectgarbage(); collectgarbage()"));
    // Finalising both records must not destroy the item again, which would take the count below 0.
    EXPECT_EQ(0, CItem::s_Alive);
}

}  // namespace
}  // namespace tether
