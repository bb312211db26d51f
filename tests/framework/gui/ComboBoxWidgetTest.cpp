// The combo box opening, choosing and closing through injected clicks on the application's
// window; its button is 20 by 20 and its list's lines 20 pixels high.
#include "framework/gui/ComboBoxWidget.h"

#include "framework/gui/ButtonWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/ListWidget.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

// Opens, chooses from and closes a combo box by clicks at computed window positions, then checks
// its size, label, sounds and the actions it sent. ShowCombo builds the window from XML and
// installs a note hook that stores the label's text with each recorded action, which lets a test
// see whether the label changed before or after a notice. The position constants repeat the values
// in that XML and have to change together with them.
constexpr int ComboX = 100;
constexpr int ComboY = 100;
constexpr int BoxHeight = 20;                   // the button's height

class ComboBoxWidget : public test::CGuiFixture
{
protected:
    // The argument is a whole attribute, so an empty string leaves list_height out and does not
    // set it to nothing.
    CComboBoxWidget& ShowCombo(const std::string& _list_height = " list_height=\"4\"")
    {
        ShowWindow(R"(<window width="1024" height="768">
  <combobox_widget id="combo" combobox_template="test" abs_pos="true" x="100" y="100" width="200")" +
                       _list_height + R"(>
    <named_object name="strings"><strings><string text="one"/><string text="two"/><string text="three"/></strings></named_object>
  </combobox_widget>
</window>)");
        CComboBoxWidget* combo = Find<CComboBoxWidget>(L"combo");
        EXPECT_NE(nullptr, combo);
        // Runs when an action arrives, not when the test reads it, so each note keeps the label as
        // it was at that moment. The hook holds a plain pointer and is valid only while the window
        // keeps the combo box.
        m_Window->Note = [combo](const std::wstring&, CWidget*) {
            const std::wstring text = combo->GetLabel()->GetText();
            return std::string(text.begin(), text.end());
        };
        // Discards what loading sent, so tests see only the actions they cause.
        m_Window->Actions.clear();
        return *combo;
    }

    // The middle of the open list's line, in the window.
    static int LineY(int _index) { return ComboY + BoxHeight + _index * 20 + 10; }
    static int LabelX() { return ComboX + 50; }
    // The button's offset is relative to the combo box, hence the added ComboX; 10 more is the
    // middle of a button 20 wide.
    static int ButtonX(const CComboBoxWidget& _combo)
    {
        return ComboX + static_cast<int>(_combo.GetButton()->GetOffset().X) + 10;
    }
};

TEST_F(ComboBoxWidget, LoadsClosedWithTheFirstLineShown)
{
    CComboBoxWidget& combo = ShowCombo();
    EXPECT_FALSE(combo.IsListShown());
    EXPECT_EQ(3u, combo.EnumLines());
    EXPECT_EQ(0, combo.GetSelectedLine());
    EXPECT_EQ(L"one", combo.GetLabel()->GetText());
    // While closed, the box is only as high as its button; the list adds its height on opening.
    EXPECT_EQ(misc::Vector<float>(200.0f, BoxHeight), combo.GetSize());
}

TEST_F(ComboBoxWidget, ALabelClickOpensTheListWithTheOpenSoundToTheButtonAndListHeight)
{
    CComboBoxWidget& combo = ShowCombo();
    Click(LabelX(), ComboY + 10);
    ASSERT_TRUE(combo.IsListShown());
    EXPECT_EQ((std::vector<std::wstring>{L"Play(combo_open)"}), SoundsPlayed());
    // Four lines of 20 below a button of 20 make 100.
    EXPECT_EQ(BoxHeight + 4.0f * 20.0f, combo.GetSize().Y);
    EXPECT_EQ(BoxHeight + combo.GetList()->GetSize().Y, combo.GetSize().Y);
    ASSERT_EQ(1u, m_Window->Find("list_showed").size());
    // A second click on the label closes it silently.
    Click(LabelX(), ComboY + 10);
    EXPECT_FALSE(combo.IsListShown());
    EXPECT_EQ(1u, SoundsPlayed().size());
    // The one action is still the list_showed from opening, so closing by the label sends nothing.
    EXPECT_EQ(1u, m_Window->Actions.size());
}

TEST_F(ComboBoxWidget, ChoosingALineSendsTheListsChoiceThenTheBoxsWithTheLabelShowingIt)
{
    CComboBoxWidget& combo = ShowCombo();
    Click(LabelX(), ComboY + 10);
    m_Window->Actions.clear();
    Click(LabelX(), LineY(1));
    EXPECT_FALSE(combo.IsListShown());
    EXPECT_EQ(1, combo.GetSelectedLine());
    const std::vector<test::RecordedAction> selected = m_Window->Find("line_selected");
    // One click gives two notices with the same name. The list's comes first, while the label
    // still reads "one"; the box then updates the label and sends its own. A receiver that wants
    // the new text must wait for the one whose child is the combo box.
    ASSERT_EQ(2u, selected.size());
    EXPECT_EQ(combo.GetList(), selected[0].Child);
    EXPECT_EQ("one", selected[0].Note) << "the label still shows the old line";
    EXPECT_EQ(&combo, selected[1].Child);
    EXPECT_EQ("two", selected[1].Note);
    EXPECT_EQ(BoxHeight, combo.GetSize().Y);
    const std::vector<std::wstring> sounds = SoundsPlayed();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(L"Play(combo_select)", sounds.back());
}

TEST_F(ComboBoxWidget, TheButtonOpensAndClosesTheListWithoutTheOpenSound)
{
    CComboBoxWidget& combo = ShowCombo();
    // The button's own hover actions pass through as well; they are not counted here.
    const auto pressed_and_shown = [this] {
        std::vector<test::RecordedAction> actions;
        for (const test::RecordedAction& action : m_Window->Actions)
        {
            if (action.Action != "overed" && action.Action != "lost_over")
                actions.push_back(action);
        }
        return actions;
    };
    Click(ButtonX(combo), ComboY + 10);
    ASSERT_TRUE(combo.IsListShown());
    std::vector<test::RecordedAction> actions = pressed_and_shown();
    // The button's own action passes up to the window before the box reports that its list is
    // shown.
    ASSERT_EQ(2u, actions.size());
    EXPECT_EQ("pressed", actions[0].Action);
    EXPECT_EQ(combo.GetButton(), actions[0].Child);
    EXPECT_EQ("list_showed", actions[1].Action);
    EXPECT_EQ(&combo, actions[1].Child);
    Click(ButtonX(combo), ComboY + 10);
    EXPECT_FALSE(combo.IsListShown());
    actions = pressed_and_shown();
    // Two actions from opening plus the button's second press.
    ASSERT_EQ(3u, actions.size()) << "closing sends nothing of its own";
    EXPECT_EQ("pressed", actions[2].Action);
    for (const std::wstring& sound : SoundsPlayed())
        EXPECT_NE(L"Play(combo_open)", sound);
}

TEST_F(ComboBoxWidget, AClickOutsideClosesTheOpenBoxSilently)
{
    CComboBoxWidget& combo = ShowCombo();
    Click(LabelX(), ComboY + 10);
    ASSERT_TRUE(combo.IsListShown());
    m_Window->Actions.clear();
    // Taken after opening, which has its own sound, so the comparison below covers only the click
    // outside.
    const size_t sounds = SoundsPlayed().size();
    // Well clear of the open box, which spans 100 to 300 across and 100 to 200 down.
    Click(700, 600);
    EXPECT_FALSE(combo.IsListShown());
    EXPECT_TRUE(m_Window->Actions.empty());
    EXPECT_EQ(sounds, SoundsPlayed().size());
    EXPECT_EQ(0, combo.GetSelectedLine());
}

TEST_F(ComboBoxWidget, WithoutAListHeightTheListShowsFiveLinesWhateverTheTemplateSays)
{
    CComboBoxWidget& combo = ShowCombo("");
    EXPECT_EQ(5, combo.GetList()->GetListHeight());
    EXPECT_EQ(5.0f * 20.0f, combo.GetList()->GetSize().Y);
}

TEST_F(ComboBoxWidget, ClearingEmptiesTheLabelAndKeepsTheIndex)
{
    CComboBoxWidget& combo = ShowCombo();
    // Selects with notice first, so there is an index other than 0 that clearing could be seen to
    // reset.
    combo.SelectLine(2, true);
    m_Window->Actions.clear();
    combo.ClearLines();
    const std::vector<test::RecordedAction> selected = m_Window->Find("line_selected");
    ASSERT_EQ(1u, selected.size());
    EXPECT_EQ(&combo, selected[0].Child);
    EXPECT_EQ("", selected[0].Note);
    // The index outlives its line: it still says 2 with no lines left, so code must check
    // EnumLines before using it.
    EXPECT_EQ(2, combo.GetSelectedLine());
    EXPECT_EQ(0u, combo.EnumLines());
}

TEST_F(ComboBoxWidget, SelectingWithoutNoticeClosesAndShowsSilently)
{
    CComboBoxWidget& combo = ShowCombo();
    Click(LabelX(), ComboY + 10);
    m_Window->Actions.clear();
    // This changes the list's text only. The label takes its text when a line is selected, so it
    // goes on showing the old one.
    combo.SetLine(0, L"uno");
    EXPECT_EQ(L"one", combo.GetLabel()->GetText()) << "the label keeps the old text";
    combo.SelectLine(2, false);
    EXPECT_FALSE(combo.IsListShown());
    EXPECT_EQ(L"three", combo.GetLabel()->GetText());
    EXPECT_TRUE(m_Window->Actions.empty());
}

TEST_F(ComboBoxWidget, ABoxNeverLoadedDoesNothingThatNeedsItsParts)
{
    // This box never goes through Load and so has no template parts, though its list object
    // already exists.
    boost::intrusive_ptr<CComboBoxWidget> combo(new CComboBoxWidget(L"bare", 0, 0));
    m_Window = nullptr;
    ShowWindow(R"(<window width="1024" height="768"/>)");
    m_Window->AddWidget(combo);
    combo->SetSize(100, 20);
    // Remembered so the next call can be shown to leave an unloaded list entirely alone, hidden
    // flag included.
    const int list_flags = combo->GetList()->GetFlags();
    combo->ShowList(false);
    EXPECT_EQ(list_flags, combo->GetList()->GetFlags());
    EXPECT_EQ(misc::Vector<float>(100.0f, 20.0f), combo->GetSize());
    // Both calls would normally update the label or send a notice; here they must pass without
    // either.
    combo->SelectLine(0, false);
    combo->ClearLines();
    EXPECT_TRUE(m_Window->Actions.empty());
    // The point lies within the 100 by 20 box, yet the press is reported as not handled.
    EXPECT_FALSE(combo->OnMouseDown(misc::Vector<int>(5, 5), CBaseWidget::LeftButton, 0, false));
    // The preferred size does not follow SetSize: it equals a default vector although the box
    // measures 100 by 20.
    EXPECT_EQ(misc::Vector<float>(), combo->GetPreferredSize());
}

}  // namespace
}  // namespace oxel::gui
