// The containers panel's tree as the program fills it, with the events decided by the game's
// script, which the panel's window hands to the tree at its first update, dragged by injected
// input on the OpenGL device over the staged data.
#include "game/DemoTree.h"

#include "framework/graphics/dx/DX.h"
#include "framework/gui/TabWidget.h"
#include "framework/gui/TreeWidget.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brim {
namespace {

using oxel::gui::CTreeWidget;
using CNode = CTreeWidget::CNode;

class DemoTreeGL : public oxel::test::CGuiFixture
{
protected:
    void SetUp() override
    {
        StartStaged();
        if (HasFatalFailure())
            return;
        if (oxel::graphics::g_DX == nullptr || oxel::graphics::g_DX->GetVersion() != 9)
            GTEST_SKIP() << "no OpenGL device here";
        // The host the panel's element names.
        m_Scripts = std::make_unique<oxel::lua::CLua>(L"main", false);
        oxel::lua::RegisterFrameworkApi(*m_Scripts);
        ASSERT_TRUE(m_Scripts->Run(std::string("dofile('scripts/main.lua')"))) << "the game's script";
        ShowStagedWindow(L"containers");
        m_Tree = Find<CTreeWidget>(L"files");
        ASSERT_NE(nullptr, m_Tree);
        FillDemoTree(*m_Tree);
        Find<oxel::gui::CTabWidget>(L"pages")->SelectPanel(1);
        Pump();                                 // the window's first update sets the tree's handler
    }

    void TearDown() override
    {
        CGuiFixture::TearDown();
        m_Scripts.reset();
    }

    // The middle of a top-level row's text, in the window.
    oxel::misc::Vector<int> RowPoint(int _row) const
    {
        const oxel::misc::Vector<float> origin = m_Tree->GetAbsPos(true);
        const float row = m_Tree->GetRowHeight();
        return oxel::misc::Vector<int>(
            static_cast<int>(origin.X + m_Tree->GetInsets().Left + m_Tree->GetIndent() + 16.0f + 4.0f),
            static_cast<int>(origin.Y + m_Tree->GetInsets().Top + (static_cast<float>(_row) + 0.5f) * row));
    }

    CNode* TopLevel(const std::wstring& _text) const
    {
        for (CNode* node = m_Tree->GetFirstNode(); node != nullptr; node = node->GetNextSibling())
        {
            if (node->GetText() == _text)
                return node;
        }
        return nullptr;
    }

    std::unique_ptr<oxel::lua::CLua> m_Scripts;
    CTreeWidget* m_Tree = nullptr;
};

TEST_F(DemoTreeGL, TheScriptKeepsNodesOutOfTheLockedGroup)
{
    ASSERT_GT(m_Tree->GetRowHeight(), 0.0f);
    CNode* notes = TopLevel(L"Notes");
    CNode* locked = TopLevel(L"Locked");
    CNode* sounds = TopLevel(L"Sounds");
    ASSERT_NE(nullptr, notes);
    ASSERT_NE(nullptr, locked);
    ASSERT_NE(nullptr, sounds);
    EXPECT_EQ(LockedUserType, locked->GetUserType());
    // Rows: Levels (expanded) with four, Sounds, Locked, Notes.
    const oxel::misc::Vector<int> from = RowPoint(7);
    const oxel::misc::Vector<int> into_locked = RowPoint(6);
    const oxel::misc::Vector<int> into_sounds = RowPoint(5);

    Press(from.X, from.Y);
    ASSERT_TRUE(m_Tree->IsDragging());
    ASSERT_EQ(notes, m_Tree->GetDraggedNode());
    MoveTo(into_locked.X, into_locked.Y);
    EXPECT_EQ(nullptr, m_Tree->GetDropTarget()) << "the script refuses the locked group";
    Release(into_locked.X, into_locked.Y);
    EXPECT_EQ(notes, TopLevel(L"Notes")) << "still at the top level";
    EXPECT_EQ(nullptr, locked->GetFirstChild()->GetNextSibling());

    Press(from.X, from.Y);
    MoveTo(into_sounds.X, into_sounds.Y);
    EXPECT_EQ(sounds, m_Tree->GetDropTarget());
    Release(into_sounds.X, into_sounds.Y);
    EXPECT_EQ(sounds, notes->GetParent()) << "another group takes it";
    EXPECT_EQ(nullptr, TopLevel(L"Notes"));
}

}  // namespace
}  // namespace brim
