// The radio button group: buttons from its element, their columns, and one checked at most.
#include "framework/gui/RadioButtonGroupWidget.h"

#include "framework/gui/CheckboxWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

using misc::Vector;

// Loads a group of seven captioned radio buttons from markup and checks where they stand and which
// one is checked. MakeGroup builds the element with the column count under test, loads it with
// this template and clears the recorded actions. The tests then press buttons through window
// clicks or call the group directly, and compare the checked index with the actions that reached
// the window.
const char* const Templates = R"(<GUITemplates>
  <checkbox_template id="radio" box_image="box" check_image="check" sound_on_check="tick"/>
</GUITemplates>)";

class RadioButtonGroupWidget : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        MakeImages({{"box", 20, 20}, {"check", 12, 12}});
    }

    // A group of seven buttons (20 by 20 each) at (100, 100).
    boost::intrusive_ptr<CRadioButtonGroupWidget> MakeGroup(const std::string& _columns)
    {
        std::string buttons;
        // The captions are the indices 0 to 6, so a test can tell from a label that the buttons
        // kept the element's order.
        for (int i = 0; i < 7; ++i)
            buttons += "<button caption=\"" + std::to_string(i) + "\"/>";
        const auto group = Load(static_cast<CRadioButtonGroupWidget*>(
                                    WidgetFactory::Instance().CreateObject(L"radio_group_widget")),
                                "<radio_group_widget id=\"choice\" checkbox_template=\"radio\" x=\"100\" y=\"100\" "
                                "columns_count=\"" + _columns + "\"><buttons>" + buttons + "</buttons></radio_group_widget>",
                                Templates);
        // Whatever loading sent is dropped, so the tests count actions from zero.
        Window->Actions.clear();
        return group;
    }
};

TEST_F(RadioButtonGroupWidget, StandsTheButtonsInColumnsTenPixelsApart)
{
    struct Case { const char* Columns; std::vector<Vector<float>> Offsets; Vector<float> Size; };
    // Columns fill from top to bottom. With 3 columns, seven buttons need 3 rows, so button 4
    // stands in column 1, row 1, at (30, 20), and the width is 3 * 20 + 2 * 10 = 80. A count of -1
    // gives every button its own column, 7 * 20 + 6 * 10 = 200 wide; 0 gives a single column 140
    // high.
    const Case cases[] = {
        {"3", {{0, 0}, {0, 20}, {0, 40}, {30, 0}, {30, 20}, {30, 40}, {60, 0}}, {80, 60}},
        {"-1", {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {120, 0}, {150, 0}, {180, 0}}, {200, 20}},  // one row
        {"0", {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 80}, {0, 100}, {0, 120}}, {20, 140}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Columns);
        const auto group = MakeGroup(c.Columns);
        ASSERT_EQ(7u, group->GetButtons().size());
        for (size_t i = 0; i < 7; ++i)
        {
            EXPECT_EQ(c.Offsets[i], group->GetButtons()[i]->GetOffset()) << "button " << i;
            EXPECT_EQ(std::to_wstring(i), group->GetButtons()[i]->GetLabel()->GetText());
            EXPECT_EQ(L"choice", group->GetButtons()[i]->GetId());     // each took the group's element
            EXPECT_EQ(5.0f, group->GetButtons()[i]->GetCheckTime());
        }
        EXPECT_EQ(c.Size, group->GetSize());
        EXPECT_EQ(-1, group->GetChecked());
    }
}

TEST_F(RadioButtonGroupWidget, APressChecksOneButtonAndThePressOnTheCheckedOneIsNotTaken)
{
    const auto group = MakeGroup("3");
    // Less the group's origin this is (35, 25), inside button 4, which spans (30, 20) to (50, 40).
    Click(135, 125);                                    // the second column's second button
    EXPECT_EQ(4, group->GetChecked());
    EXPECT_EQ((std::vector<std::wstring>{L"change_checked"}), Window->Actions);
    EXPECT_EQ(0u, test::CountSoundPlays(L"tick"));       // the buttons' own clicks do not run

    // Called on the group itself, so the point is relative to it: button 4 again, now checked.
    EXPECT_FALSE(group->OnMouseDown(Vector<int>(35, 25), CBaseWidget::LeftButton, 0, false));
    Click(105, 105);
    EXPECT_EQ(0, group->GetChecked());
    EXPECT_FALSE(group->GetButtons()[4]->IsChecked());
    // One for each change of button; the refused press added none.
    EXPECT_EQ(2u, CountActions(L"change_checked"));
}

TEST_F(RadioButtonGroupWidget, CheckingAnIndexOutsideTheButtonsUnchecksThemAllSilently)
{
    const auto group = MakeGroup("3");
    group->Check(2);
    EXPECT_EQ(2, group->GetChecked());
    EXPECT_EQ(1u, CountActions(L"change_checked"));
    // The valid indices are 0 to 6, so 7 is the first outside. The count below stays at the one
    // action from Check(2).
    group->Check(7);
    EXPECT_EQ(-1, group->GetChecked());
    EXPECT_EQ(1u, CountActions(L"change_checked"));
}

}  // namespace
}  // namespace oxel::gui
