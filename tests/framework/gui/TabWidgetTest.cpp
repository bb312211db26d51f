// The tab widget on the application's window with injected clicks: tab places and layers,
// the shown panel, and panel sizes against the back image.
#include "framework/gui/TabWidget.h"

#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace oxel::gui {
namespace {

// Loads a window holding a three-tab widget and checks tab places, layers and panel sizes, then
// switches panels by clicks and by calls. ShowTabs registers the images, shows the window and
// returns the widget, whose getters are compared with the actions the window recorded. Clicks are
// given in window pixels, so these two constants must equal the x and y written in the markup of
// ShowTabs.
constexpr int TabsX = 100;
constexpr int TabsY = 100;

// Tab buttons 80 by 20 (four states side by side), a back image of 300 by 100.
const char* const TabTemplates = R"(
  <button_template id="tab" image="tab"/>
  <tab_template id="tabs" button_template="tab" tab_space="10" tab_offset_left="5" back_image="back"/>)";

class TabWidget : public test::CGuiFixture
{
protected:
    // Both arguments go into the markup as they are: the first replaces the whole third tab
    // element, the second adds attributes to the tab_widget element. The first two tabs are the
    // same in every test.
    CTabWidget& ShowTabs(const std::string& _third_tab = "<tab id=\"third\" caption=\"c\"/>",
                         const std::string& _keys = std::string())
    {
        // Four button states share the 320 pixels, which makes each tab 80 wide.
        AddImage("tab", 320, 20, 0xFF808080u);
        AddImage("back", 300, 100, 0xFF204060u);
        ShowWindow(R"(<window width="1024" height="768">
  <tab_widget id="tabs" tab_template="tabs" abs_pos="true" x="100" y="100" )" + _keys + R"(>
    <named_object name="tabs"><tabs>
      <tab id="first" caption="a"/>
      <tab id="second" caption="b"/>
      )" + _third_tab + R"(
    </tabs></named_object>
  </tab_widget>
</window>)",
                   TabTemplates);
        CTabWidget* tabs = Find<CTabWidget>(L"tabs");
        EXPECT_NE(nullptr, tabs);
        return *tabs;
    }

    static bool Shown(const CTabWidget& _tabs, int32_t _index)
    {
        // Either flag alone is enough for a panel to count as not shown.
        return !(_tabs.GetPanelContent(_index)->GetFlags() & (CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled));
    }
};

TEST_F(TabWidget, ShowsTheFirstPanelWithItsTabInFrontAndTheOthersBehindInOrder)
{
    CTabWidget& tabs = ShowTabs();
    ASSERT_EQ(3u, tabs.EnumPanels());
    EXPECT_EQ(0, tabs.GetSelectedPanel());
    EXPECT_TRUE(Shown(tabs, 0));
    EXPECT_FALSE(Shown(tabs, 1));
    EXPECT_FALSE(Shown(tabs, 2));
    // The selected tab's button is disabled, and it stands on the top layer whatever its index.
    EXPECT_EQ(CButtonWidget::StateDisabled, tabs.GetPanelButton(0)->GetButtonState());
    EXPECT_EQ(CWidget::LayerAlwaysOnTop, tabs.GetPanelButton(0)->GetLayer());
    // The layer falls as the index rises, so where two unselected tabs overlap, the earlier one is
    // in front. With three tabs it is 5 less the index: 4 and 3 here, and 5 for the first tab once
    // it is no longer selected.
    EXPECT_EQ(4u, tabs.GetPanelButton(1)->GetLayer());
    EXPECT_EQ(3u, tabs.GetPanelButton(2)->GetLayer());
    EXPECT_TRUE(m_Window->Find("panel_selected").empty()) << "the selection made while loading is not reported";
}

TEST_F(TabWidget, PlacesTheTabsFromTheLeftOffsetOverlappingByTheSpace)
{
    CTabWidget& tabs = ShowTabs();
    // Each tab starts 80 - 10 = 70 pixels after the one before, beginning at the left offset of 5.
    const float expected[] = {5.0f, 75.0f, 145.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(testing::Message() << "tab " << i);
        EXPECT_EQ(misc::Vector<float>(expected[i], 0.0f), tabs.GetPanelButton(i)->GetOffset());
        EXPECT_EQ(misc::Vector<float>(80.0f, 20.0f), tabs.GetPanelButton(i)->GetSize());
        EXPECT_EQ(misc::Vector<float>(0.0f, 20.0f), tabs.GetPanelContent(i)->GetOffset());
        EXPECT_EQ(misc::Vector<float>(300.0f, 100.0f), tabs.GetPanelContent(i)->GetSize()) << "the back image's size";
    }
    // The tab row's 20 pixels and the panel's 100 add up to the height.
    EXPECT_EQ(misc::Vector<float>(300.0f, 120.0f), tabs.GetSize());
}

TEST_F(TabWidget, ClickingTabsSwitchesPanelsAndRestoresTheOldTab)
{
    CTabWidget& tabs = ShowTabs();
    // Stores the selected index with each recorded action, as it is at that moment. The notes
    // checked below thus prove that the selection has already changed when panel_selected is sent.
    m_Window->Note = [&tabs](const std::wstring&, CWidget*) { return std::to_string(tabs.GetSelectedPanel()); };
    // The third tab spans x 145 to 225 and the second reaches 155, so x 205 meets only the third.
    Click(TabsX + 145 + 60, TabsY + 10);        // the third tab, clear of the second
    ASSERT_EQ(2, tabs.GetSelectedPanel());
    EXPECT_TRUE(Shown(tabs, 2));
    EXPECT_FALSE(Shown(tabs, 0));
    EXPECT_EQ(CWidget::LayerAlwaysOnTop, tabs.GetPanelButton(2)->GetLayer());
    EXPECT_EQ(CButtonWidget::StateNormal, tabs.GetPanelButton(0)->GetButtonState());
    EXPECT_EQ(5u, tabs.GetPanelButton(0)->GetLayer());

    // At x 25, before the second tab begins at 75.
    Click(TabsX + 5 + 20, TabsY + 10);          // the first tab
    ASSERT_EQ(0, tabs.GetSelectedPanel());
    EXPECT_EQ(3u, tabs.GetPanelButton(2)->GetLayer());
    EXPECT_NE(CButtonWidget::StateDisabled, tabs.GetPanelButton(2)->GetButtonState());

    const std::vector<test::RecordedAction> selected = m_Window->Find("panel_selected");
    ASSERT_EQ(2u, selected.size());
    EXPECT_EQ("2", selected[0].Note);
    EXPECT_EQ("0", selected[1].Note);
    EXPECT_EQ(&tabs, selected[0].Child);
    EXPECT_EQ(2u, m_Window->Find("pressed").size()) << "the tabs' own actions go on up";

    // Its button is disabled now, so the press must add no second report for the same panel.
    Click(TabsX + 5 + 20, TabsY + 10);          // the selected tab again
    EXPECT_EQ(2u, m_Window->Find("panel_selected").size());
    EXPECT_EQ(0, tabs.GetSelectedPanel());
}

TEST_F(TabWidget, SelectingNoPanelOrOnePastTheEndSendsNothing)
{
    CTabWidget& tabs = ShowTabs();
    // -1 and 3 lie outside the panels 0 to 2, and 0 is already selected, so none of the calls
    // changes anything.
    for (int32_t index : {-1, 3, 0})
    {
        tabs.SelectPanel(index);
        EXPECT_EQ(0, tabs.GetSelectedPanel()) << index;
    }
    EXPECT_TRUE(m_Window->Find("panel_selected").empty());
}

TEST_F(TabWidget, APanelLargerThanTheBackImageEnlargesEveryPanelAndTheBackImage)
{
    // The third panel exceeds the back image's 300 by 100 both ways. The second one is selected,
    // which shows that a panel not on view counts for the common size too.
    CTabWidget& tabs = ShowTabs(R"(<tab id="third" caption="c" width="400" height="150"/>)", "selected=\"1\"");
    EXPECT_EQ(1, tabs.GetSelectedPanel());
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(misc::Vector<float>(400.0f, 150.0f), tabs.GetPanelContent(i)->GetSize()) << i;
    // The enlarged 150 and the 20 of the tab row.
    EXPECT_EQ(misc::Vector<float>(400.0f, 170.0f), tabs.GetSize());
    ASSERT_NE(nullptr, tabs.GetBackImage());
    EXPECT_EQ(misc::Vector<float>(0.0f, 20.0f), tabs.GetBackImage()->GetOffset());
    EXPECT_EQ(misc::Vector<float>(400.0f, 150.0f), tabs.GetBackImage()->GetSize());
}

TEST_F(TabWidget, FindsPanelsByTheirTabIds)
{
    CTabWidget& tabs = ShowTabs();
    EXPECT_EQ(tabs.GetPanelContent(1), tabs.GetPanelContent(L"second"));
    // Needed beside the comparison above, which two null pointers would pass as well.
    EXPECT_NE(nullptr, tabs.GetPanelContent(L"second"));
    EXPECT_EQ(nullptr, tabs.GetPanelContent(L"missing"));
    EXPECT_EQ(-1, tabs.FindPanel(L"missing"));
    EXPECT_EQ(nullptr, tabs.GetPanelContent(3));
    EXPECT_EQ(nullptr, tabs.GetPanelButton(-1));
}

TEST_F(TabWidget, AnElementWithoutTabsIsAPlainWidget)
{
    // Neither a template nor a list of tabs is given, so the position, size and layer must come
    // from the element's own attributes.
    ShowWindow(R"(<window width="1024" height="768">
  <tab_widget id="block" abs_pos="true" x="40" y="30" width="160" height="80" layer="7"/>
</window>)");
    CTabWidget* block = Find<CTabWidget>(L"block");
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, block->EnumPanels());
    EXPECT_EQ(misc::Vector<float>(40.0f, 30.0f), block->GetOffset());
    EXPECT_EQ(misc::Vector<float>(160.0f, 80.0f), block->GetSize());
    EXPECT_EQ(7u, block->GetLayer());
    EXPECT_EQ(nullptr, block->GetBackImage());
}

}  // namespace
}  // namespace oxel::gui
