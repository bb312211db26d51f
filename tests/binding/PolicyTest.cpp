/*
 * Checks which side deletes an object after it has crossed between Lua and C++. Both fixtures
 * register counted types, run scripts that end in garbage collection, and read the live count
 * relative to a base taken after registration. In the first, adoption is declared on functions and
 * moves ownership of an argument to C++ or of a result to Lua. In the second it is declared on the
 * constructors of share classes, so it happens while an argument is being converted. What C++
 * keeps sits in static holders, which each fixture empties when it ends.
 */
#include "binding/Policy.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tether {
namespace {

struct CNode
{
    static int s_Alive;
    CNode() { ++s_Alive; }
    // Counts like any construction, because the destructor lowers the count for copies too.
    CNode(const CNode&) { ++s_Alive; }
    ~CNode() { --s_Alive; }
    int Id = 0;
};
int CNode::s_Alive = 0;

std::unique_ptr<CNode> g_Kept;   // what the compiled side took over
CNode g_Static;

// Resetting to the pointer already held would delete the node and leave g_Kept dangling, so a
// second Keep of the same node must be refused before this body runs.
void Keep(CNode* _node) { g_Kept.reset(_node); }
// Registered twice: as "Make" with Adopt(-1), where Lua deletes the result, and as "Leak" without
// a policy, where it does not.
CNode* Make() { return new CNode(); }
CNode* Static() { return &g_Static; }
const CNode* StaticConst() { return &g_Static; }
CNode* Null() { return nullptr; }
CNode Copy() { return CNode(); }

class Policy : public testing::Test
{
protected:
    Policy()
    {
        auto* node = new impl::CustomClass<CNode>("CNode");
        node->Constructor<>()->Property("Id", &CNode::Id);
        m_Lua.Host().Insert(Declare("")
                                ->AddClass(node)
                                ->AddFunction(Function("Keep", &Keep, Adopt(1)))
                                ->AddFunction(Function("Make", &Make, Adopt(-1)))
                                ->AddFunction(Function("Leak", &Make))
                                ->AddFunction(Function("Static", &Static))
                                ->AddFunction(Function("StaticConst", &StaticConst))
                                ->AddFunction(Function("Null", &Null))
                                ->AddFunction(Function("Copy", &Copy)));
        // g_Static is already counted at this point, so Alive() reports only nodes made after the
        // set-up.
        m_Base = CNode::s_Alive;
    }
    // A node left in the static holder would enter the next test's base and then die at its first
    // Keep, making Alive() one too low.
    ~Policy() override { g_Kept.reset(); }

    int Alive() const { return CNode::s_Alive - m_Base; }
    std::string Collect(const std::string& _code) { return m_Lua.Run(_code + "; collectgarbage(); collectgarbage()"); }

    test::CLuaFixture m_Lua;
    int m_Base = 0;
};

TEST_F(Policy, DeletesWhatLuaOwnsWhenItIsCollected)
{
    EXPECT_EQ("", Collect("n = CNode(); c = Copy(); m = Make()"));
    // One node from the constructor, one copied result and one adopted result, each owned by its
    // record.
    EXPECT_EQ(3, Alive());
    EXPECT_EQ("", Collect("n = nil; c = nil; m = nil"));
    EXPECT_EQ(0, Alive());
}

TEST_F(Policy, LeavesWhatTheCompiledSideOwns)
{
    EXPECT_EQ("", Collect("n = CNode(); Keep(n); r = __get_typeex(n); n = nil"));
    // A record that owns its object has "owned" after the type name, so the bare name shows that
    // Keep took the ownership away from n.
    EXPECT_EQ("CNode", m_Lua.GlobalString("r"));
    EXPECT_EQ(1, Alive());
    ASSERT_NE(nullptr, g_Kept);

    CNode* leaked = nullptr;
    EXPECT_EQ("", Collect("s = Static(); s.Id = 5; t = __get_typeex(StaticConst()); z = tostring(Null());"
                          " l = Leak(); s = nil"));
    EXPECT_EQ(5, g_Static.Id);
    EXPECT_EQ("CNode const", m_Lua.GlobalString("t"));
    EXPECT_EQ("nil", m_Lua.GlobalString("z"));
    EXPECT_EQ(2, Alive());   // the kept node and the pointer result Lua never deletes
    lua_getglobal(m_Lua.State(), "l");
    // Fetched while l still exists, since dropping that record removes the script's only way to
    // the node. Lua never deletes it, so the test does at the end.
    leaked = static_cast<CNode*>(static_cast<impl::CustomLuaVariable*>(lua_touserdata(m_Lua.State(), -1))->GetObject());
    lua_pop(m_Lua.State(), 1);
    EXPECT_EQ("", Collect("l = nil"));
    EXPECT_EQ(2, Alive());
    delete leaked;
}

// A record that does not own its object (handed over already, or a pointer into an object the
// compiled side owns) cannot hand it over again: the call is refused and nothing changes.
TEST_F(Policy, RefusesToTakeAnObjectFromARecordThatDoesNotOwnIt)
{
    EXPECT_EQ("", Collect("n = CNode(); n.Id = 1; Keep(n)"));
    CNode* const kept = g_Kept.get();
    // Three ways of not owning: a record whose object was handed over, a pointer result without a
    // policy, and a cast record beside the one that owns the object.
    for (const char* second : {"Keep(n)", "Keep(Static())", "Keep(__cast(CNode(), CNode))"})
    {
        SCOPED_TRACE(second);
        const std::string error = Collect(second);
        EXPECT_NE(std::string::npos, error.find("Adopt: error - the object is not the script's to hand over")) << error;
        EXPECT_EQ(kept, g_Kept.get());
    }
    // A refused call leaves its chunk before the appended collections, so the temporary CNode() of
    // the third script is collected here at the latest. Only the kept node then remains.
    EXPECT_EQ("", Collect("n = nil"));
    EXPECT_EQ(1, Alive());
    EXPECT_EQ(1, g_Kept->Id);
}

TEST_F(Policy, RefusesAnAdoptionOfAnArgumentThatIsNoObject)
{
    impl::AdoptPolicy policy(3);
    lua_State* state = m_Lua.State();
    lua_pushnumber(state, 1);
    // The stack holds one number while the policy asks for argument 3. No protected call surrounds
    // this, so a Lua error raised here would end the process.
    policy.BeforeCall(m_Lua.Host(), state, nullptr, false);   // fewer arguments than the index
    lua_pop(state, 1);
    EXPECT_EQ(1u, policy.GetList().size());
    EXPECT_EQ(0, Alive());
}

// A counted object and two share classes that hold it as a smart pointer does: "CShare"
// converts implicitly from the object and adopts it; "CHandle" reaches the object through get().
struct CShared
{
    static int s_Alive;
    CShared() { ++s_Alive; }
    ~CShared() { --s_Alive; }
    int Refs = 0;
};
int CShared::s_Alive = 0;

// Kind is never read. It makes CShare and CHandle distinct types with the same code, so that each
// can be registered as its own class.
template <int Kind>
class TShare
{
public:
    // Not explicit, so a CShared* converts by itself. The count lives in the object, so shares
    // made separately from one pointer still agree on it.
    TShare(CShared* _shared) : m_Shared(_shared) { Acquire(); }
    TShare(const TShare& _other) : m_Shared(_other.m_Shared) { Acquire(); }
    TShare& operator=(const TShare&) = delete;
    ~TShare()
    {
        if (m_Shared && --m_Shared->Refs == 0)
            delete m_Shared;
    }
    CShared* get() const { return m_Shared; }

private:
    void Acquire()
    {
        if (m_Shared)
            ++m_Shared->Refs;
    }
    CShared* m_Shared;
};
using CShare = TShare<0>;
using CHandle = TShare<1>;

std::vector<CShare> g_Attached;   // what the compiled side keeps

// The second parameter makes the binding convert a CShared argument to a share. push_back copies
// that share, so the kept one survives the converted one.
void Attach(CShared*, const CShare& _share) { g_Attached.push_back(_share); }

class ImplicitAdoption : public testing::Test
{
protected:
    ImplicitAdoption()
    {
        auto* shared = new impl::CustomClass<CShared>("CShared");
        shared->Constructor<>();
        auto* share = new impl::CustomClass<CShare>("CShare");
        // The index counts this constructor's arguments, not those of the call being made. In
        // Attach(a, b) the converted object is the call's second argument but the constructor's
        // first, and b is the one handed over.
        share->Constructor<CShared*>(Adopt(1))->UpCast<CShared>();
        auto* handle = new impl::CustomClass<CHandle>("CHandle");
        handle->Constructor<CShared*>(Adopt(1))->UpCast<CShared>();
        m_Lua.Host().Insert(Declare("")->AddClass(shared)->AddClass(share)->AddClass(handle)->AddFunction(
            Function("Attach", &Attach)));
        m_Base = CShared::s_Alive;
    }
    ~ImplicitAdoption() override { g_Attached.clear(); }

    int Alive() const { return CShared::s_Alive - m_Base; }
    std::string Collect(const std::string& _code) { return m_Lua.Run(_code + "; collectgarbage(); collectgarbage()"); }

    test::CLuaFixture m_Lua;
    int m_Base = 0;
};

TEST_F(ImplicitAdoption, TheConvertedArgumentIsAdoptedNotTheFirst)
{
    EXPECT_EQ("", Collect("a = CShared(); b = CShared(); Attach(a, b); a = nil; b = nil"));
    // The first argument stayed Lua's and went; the second is the kept share's alone.
    EXPECT_EQ(1, Alive());
    ASSERT_EQ(1u, g_Attached.size());
    // The converted share and its kept copy make 2, and the converted one's end leaves 1.
    EXPECT_EQ(1, g_Attached[0].get()->Refs);
    g_Attached.clear();
    EXPECT_EQ(0, Alive());
}

TEST_F(ImplicitAdoption, AnObjectConvertedOnceIsNotTakenOverAgain)
{
    EXPECT_EQ("", Collect("a = CShared(); Attach(a, a)"));
    const std::string error = Collect("Attach(a, a)");
    EXPECT_NE(std::string::npos, error.find("Adopt: error")) << error;
    ASSERT_EQ(1u, g_Attached.size());
    // The refused second call left no share behind, neither in the vector nor in the count.
    EXPECT_EQ(1, g_Attached[0].get()->Refs);
    EXPECT_EQ("", Collect("a = nil"));
    EXPECT_EQ(1, Alive());
    g_Attached.clear();
    EXPECT_EQ(0, Alive());
}

TEST_F(ImplicitAdoption, AHolderReachingTheObjectByItsPointeeStaysLuas)
{
    EXPECT_EQ("", Collect("a = CShared(); h = CHandle(CShared()); Attach(a, h); a = nil"));
    ASSERT_EQ(1u, g_Attached.size());
    // CHandle(CShared()) adopts the object and counts 1. Attach reaches it through the handle and
    // makes a counted share of it, with no ownership to take over, so h stays valid.
    EXPECT_EQ(2, g_Attached[0].get()->Refs);    // the handle's share and the kept one
    EXPECT_EQ("", Collect("h = nil"));
    // Dropping h takes the count from 2 to 1 and deletes nothing. The object a went in the first
    // collection.
    EXPECT_EQ(1, Alive());
    EXPECT_EQ(1, g_Attached[0].get()->Refs);
    g_Attached.clear();
    EXPECT_EQ(0, Alive());
}

}  // namespace
}  // namespace tether
