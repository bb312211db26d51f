// The tree widget's script event handler: what the script function receives, and how a broken
// function answers.
#include "framework/lua/LuaTreeEventHandler.h"

#include "framework/graphics/Image.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "tests/framework/lua/ReportingLua.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace oxel::lua {
namespace {

using gui::CTreeWidget;
using CNode = CTreeWidget::CNode;

// A host that keeps its error reports and printed texts instead of showing them.
using CReportingLua = test::CTextReportingLua;

// Lua functions are set as a tree widget's event handler, and nodes are then added and moved to
// see what each function receives and how its answer counts. SetUp runs this script and adds two
// top-level nodes before a handler is set, so their additions leave no trace. What a handler saw
// comes back from the global calls through Calls(), and failures from the host's Reports.
const char* const Handlers = R"(
calls = {}
handlers = {}
local function name(node)
    return node and tostring(node.GetText()) or "nil"
end
function handlers.Record(tree, event, node, other)
    calls[#calls + 1] = string.format("%s %d %s %s", tostring(tree ~= nil), event, name(node), name(other))
    return true
end
function handlers.Other(tree, event, node, other)
    calls[#calls + 1] = "other"
    return 1
end
function handlers.Raise()
    error("handler broke")
end
function handlers.Text()
    return "yes"
end
)";

class LuaTreeEventHandler : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        RegisterFrameworkApi(m_Lua);
        ASSERT_TRUE(m_Lua.Run(Handlers));
        // The one-letter texts are what the recorded calls show for the nodes.
        m_Group = m_Tree->AddNode(graphics::CImage(), L"g", nullptr, 0, 0);
        m_Group->RaiseFlag(CNode::FlagGroup);
        m_Leaf = m_Tree->AddNode(graphics::CImage(), L"l", nullptr, 0, 0);
    }

    // Copies the script's global calls in order and leaves the Lua stack as it found it.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        lua_State* state = m_Lua.GetLuaState();
        lua_getglobal(state, "calls");
        // Lua arrays start at 1 and the first nil marks the end; each value is popped before the
        // next is fetched, so the table stays at index -1.
        for (int i = 1;; ++i)
        {
            lua_rawgeti(state, -1, i);
            if (lua_isnil(state, -1))
            {
                lua_pop(state, 1);
                break;
            }
            calls.emplace_back(lua_tostring(state, -1));
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        return calls;
    }

    CReportingLua m_Lua;
    // Declared after m_Lua, so the fixture lets go of the tree, and of the handler set on it,
    // before the host is destroyed.
    boost::intrusive_ptr<CTreeWidget> m_Tree{new CTreeWidget()};
    // Plain pointers to nodes that m_Tree owns; they hold good only while the nodes stay in the
    // tree.
    CNode* m_Group = nullptr;
    CNode* m_Leaf = nullptr;
};

TEST_F(LuaTreeEventHandler, HandsTheFunctionTheTreeTheEventAndBothNodes)
{
    SetEventHandler(*m_Tree, m_Lua, "handlers.Record");
    m_Tree->AddNode(graphics::CImage(), L"n", m_Group, 0, 0);
    EXPECT_TRUE(m_Tree->MoveNode(*m_Leaf, m_Group, nullptr));
    EXPECT_TRUE(m_Tree->MoveNode(*m_Leaf, nullptr, nullptr));
    // The number is the event: 0 for an addition, 3 for a proposed move with the new parent, 1 for
    // the finished move with the old parent. So moving l into g gives "3 l g" and then "1 l " with
    // the root's empty text.
    EXPECT_EQ((std::vector<std::string>{"true 0 n nil", "true 3 l g", "true 1 l ", "true 3 l nil", "true 1 l g"}),
              Calls()) << "the root is proposed as nil; the old parent is the root, whose text is empty";
    EXPECT_TRUE(m_Lua.Reports.empty());
}

TEST_F(LuaTreeEventHandler, ABrokenFunctionIsReportedAndRefusesEveryMove)
{
    struct Case { const char* Name; const char* Report; };
    const Case cases[] = {
        {"handlers.Missing", "CallLuaFunction: error - can't find function handlers.Missing."},
        {"handlers.Raise", "handler broke"},
        {"handlers.Text", "CallLuaFunction: return value can't be converted to desired type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        m_Lua.Reports.clear();
        SetEventHandler(*m_Tree, m_Lua, c.Name);
        // A failed call counts as a refusal at the proposal, so the event for a finished move
        // never follows and exactly one report is left.
        EXPECT_FALSE(m_Tree->MoveNode(*m_Leaf, m_Group, nullptr));
        // The first node is a top-level one, so its parent is the root, where the leaf must still
        // be.
        EXPECT_EQ(m_Tree->GetFirstNode()->GetParent(), m_Leaf->GetParent());
        ASSERT_EQ(1u, m_Lua.Reports.size());
        EXPECT_NE(std::string::npos, m_Lua.Reports[0].find(c.Report)) << m_Lua.Reports[0];
        EXPECT_EQ(0, lua_gettop(m_Lua.GetLuaState())) << "the stack is left as it was";
    }
}

TEST_F(LuaTreeEventHandler, ASecondHandlerReplacesTheFirst)
{
    SetEventHandler(*m_Tree, m_Lua, "handlers.Record");
    SetEventHandler(*m_Tree, m_Lua, "handlers.Other");
    EXPECT_TRUE(m_Tree->MoveNode(*m_Leaf, m_Group, nullptr)) << "a number answers as a boolean";
    // One entry for the proposal and one for the finished move; a handler added beside the first
    // would have left Record's lines as well.
    EXPECT_EQ((std::vector<std::string>{"other", "other"}), Calls());
}

TEST_F(LuaTreeEventHandler, ScriptsReadAndChangeTheNodesTheyAreHanded)
{
    ASSERT_TRUE(m_Lua.Run(R"(
function handlers.Touch(tree, event, node, other)
    local flags = oxel.gui.CTreeWidget.CNode
    if event == oxel.gui.CTreeWidget.EventNodeAdded then
        node.SetUserData(node.GetParent().GetUserType() + 40)
        node.SetText("touched")
        node.RaiseFlag(flags.FlagSelected + flags.FlagExpanded)
        node.ClearFlag(flags.FlagExpanded)
        calls[#calls + 1] = tostring(node.ReadFlag(flags.FlagSelected)) .. " " ..
                            tostring(node.GetPrevSibling() == nil) .. " " .. tostring(node.GetFirstChild() == nil)
    end
    return true
end)"));
    // Set before the addition, because Touch reads it from the new node's parent while AddNode
    // runs: 2 + 40 gives the 42 checked below.
    m_Group->SetUserType(2);
    SetEventHandler(*m_Tree, m_Lua, "handlers.Touch");
    CNode* added = m_Tree->AddNode(graphics::CImage(), L"n", m_Group, 0, 0);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(42, added->GetUserData());
    EXPECT_EQ(L"touched", added->GetText());
    // The script adds the two flags, which works as a bitwise or since they are separate bits;
    // clearing FlagExpanded must leave FlagSelected alone.
    EXPECT_EQ(static_cast<uint32_t>(CNode::FlagSelected), added->GetFlags()) << "raised together, cleared apart";
    // In order: the flag reads back as raised, the node has no previous sibling, and it has no
    // child.
    EXPECT_EQ((std::vector<std::string>{"true true true"}), Calls());
    EXPECT_TRUE(m_Lua.Reports.empty()) << (m_Lua.Reports.empty() ? "" : m_Lua.Reports[0]);
}

}  // namespace
}  // namespace oxel::lua
