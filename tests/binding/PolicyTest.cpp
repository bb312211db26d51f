#include "binding/Policy.h"

#include "tests/binding/LuaFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace tether {
namespace {

struct CNode
{
    static int s_Alive;
    CNode() { ++s_Alive; }
    CNode(const CNode&) { ++s_Alive; }
    ~CNode() { --s_Alive; }
    int Id = 0;
};
int CNode::s_Alive = 0;

std::unique_ptr<CNode> g_Kept;   // what the compiled side took over
CNode g_Static;

void Keep(CNode* _node) { g_Kept.reset(_node); }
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
        m_Base = CNode::s_Alive;
    }
    ~Policy() override { g_Kept.reset(); }

    int Alive() const { return CNode::s_Alive - m_Base; }
    std::string Collect(const std::string& _code) { return m_Lua.Run(_code + "; collectgarbage(); collectgarbage()"); }

    test::CLuaFixture m_Lua;
    int m_Base = 0;
};

TEST_F(Policy, DeletesWhatLuaOwnsWhenItIsCollected)
{
    EXPECT_EQ("", Collect("n = CNode(); c = Copy(); m = Make()"));
    EXPECT_EQ(3, Alive());
    EXPECT_EQ("", Collect("n = nil; c = nil; m = nil"));
    EXPECT_EQ(0, Alive());
}

TEST_F(Policy, LeavesWhatTheCompiledSideOwns)
{
    EXPECT_EQ("", Collect("n = CNode(); Keep(n); r = __get_typeex(n); n = nil"));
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
    leaked = static_cast<CNode*>(static_cast<impl::CustomLuaVariable*>(lua_touserdata(m_Lua.State(), -1))->GetObject());
    lua_pop(m_Lua.State(), 1);
    EXPECT_EQ("", Collect("l = nil"));
    EXPECT_EQ(2, Alive());
    delete leaked;
}

TEST_F(Policy, RefusesAnAdoptionOfAnArgumentThatIsNoObject)
{
    impl::AdoptPolicy policy(3);
    lua_State* state = m_Lua.State();
    lua_pushnumber(state, 1);
    policy.BeforeCall(m_Lua.Host(), state, nullptr, false);   // fewer arguments than the index
    lua_pop(state, 1);
    EXPECT_EQ(1u, policy.GetList().size());
    EXPECT_EQ(0, Alive());
}

}  // namespace
}  // namespace tether
