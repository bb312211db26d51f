// The list widget's selection, scroll bar, colours and mouse, on the application's window with
// injected input; the test font's lines are 20 pixels high.
#include "framework/gui/ListWidget.h"

#include "framework/graphics/Font.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace oxel::gui {
namespace {

// These repeat the position in the XML of ShowList and the height of the test font; the click
// positions are worked out from them, so they have to change together.
constexpr int ListX = 100;
constexpr int ListY = 100;
constexpr int LineHeight = 20;

class ListWidget : public test::CGuiFixture
{
protected:
    // A list 200 by 100 at (100, 100) with the given lines.
    CListWidget& ShowList(int _lines, const std::string& _template = "test")
    {
        // The "plain" template names a font and a background but no colours, for the test of
        // missing keys.
        ShowWindow(R"(<window width="1024" height="768">
  <list_widget id="list" list_template=")" + _template + R"(" abs_pos="true" x="100" y="100" width="200" height="100"/>
</window>)",
                   R"(<list_template id="plain" font="test" background="white"/>)");
        CListWidget* list = Find<CListWidget>(L"list");
        // Not an ASSERT, since those need a function that returns nothing.
        EXPECT_NE(nullptr, list);
        for (int i = 0; i < _lines; ++i)
            list->AddLine(L"line" + std::to_wstring(i));
        // The selected index and its text when an action arrives.
        m_Window->Note = [list](const std::wstring&, CWidget*) {
            const int32_t selected = list->GetSelectedLine();
            const std::wstring text = selected >= 0 ? list->GetLine(static_cast<uint32_t>(selected)) : L"";
            return std::to_string(selected) + " " + std::string(text.begin(), text.end()) + " " +
                   std::to_string(static_cast<int>(list->GetScrollOffset()));
        };
        return *list;
    }

    // The middle of a visible line, in the window.
    static int LineY(int _index) { return ListY + _index * LineHeight + LineHeight / 2; }

    static graphics::Color Colour(const CListWidget& _list, uint32_t _line)
    {
        return _list.GetLineLabel(_line)->GetColor();
    }
};

TEST_F(ListWidget, RemovingLinesMovesTheSelectionAndTellsTheParent)
{
    CListWidget& list = ShowList(4);
    list.SelectLine(2, false);
    list.RemoveLine(0);
    list.RemoveLine(1);
    const std::vector<test::RecordedAction> selected = m_Window->Find("line_selected");
    ASSERT_EQ(2u, selected.size());
    EXPECT_EQ("1 line2 0", selected[0].Note) << "a line above went: same text, one lower";
    EXPECT_EQ("-1  0", selected[1].Note) << "the selected line went";
    EXPECT_EQ(&list, selected[0].Child);
    EXPECT_EQ(2u, list.EnumLines());
}

TEST_F(ListWidget, SelectingNoLineOrOnePastTheEndSendsNothing)
{
    CListWidget& list = ShowList(3);
    list.SelectLine(1, false);
    // The second argument asks for the action. Three lines end at index 2, so 3 is ignored despite
    // the true, while -1 is accepted as "no line" and is announced when asked for.
    list.SelectLine(3, true);
    EXPECT_EQ(1, list.GetSelectedLine());
    list.SelectLine(-1, false);
    EXPECT_EQ(-1, list.GetSelectedLine());
    EXPECT_TRUE(m_Window->Find("line_selected").empty());
    list.SelectLine(-1, true);
    EXPECT_EQ(1u, m_Window->Find("line_selected").size());
}

TEST_F(ListWidget, ClearingKeepsTheSelectedIndexForTheLinesToCome)
{
    CListWidget& list = ShowList(3);
    Click(ListX + 50, LineY(1));
    ASSERT_EQ(1, list.GetSelectedLine());
    list.ClearLines();
    EXPECT_EQ(1, list.GetSelectedLine());
    EXPECT_EQ(0u, list.EnumLines());
    list.AddLine(L"a");
    list.AddLine(L"b");
    MoveTo(600, 600);
    EXPECT_EQ(graphics::Color(255, 255, 255, 0), Colour(list, 1)) << "selected";
    EXPECT_EQ(graphics::Color(255, 200, 200, 200), Colour(list, 0));
}

TEST_F(ListWidget, TheBarShowsWhenTheLinesFillTheList)
{
    struct Case
    {
        int Lines;
        bool Shown;
    };
    // Five lines of 20 pixels fill the height of 100 exactly, and that already shows the bar; four
    // lines take 80 and leave it hidden.
    for (const Case c : {Case{5, true}, Case{4, false}, Case{6, true}})
    {
        SCOPED_TRACE(testing::Message() << c.Lines << " lines");
        CListWidget& list = ShowList(c.Lines);
        CScrollWidget* bar = list.GetScrollBar();
        ASSERT_NE(nullptr, bar);
        const int hidden_and_disabled = CBaseWidget::FlagHidden | CBaseWidget::FlagDisabled;
        // Both flags are compared at once, so a bar that is hidden but still enabled fails too.
        EXPECT_EQ(c.Shown ? 0 : hidden_and_disabled, bar->GetFlags() & hidden_and_disabled);
        if (c.Shown)
        {
            EXPECT_EQ(static_cast<float>(c.Lines), bar->GetMaxValue());
            EXPECT_EQ(5.0f, bar->GetPageSize());
            // A visible bar takes its width away from the background.
            EXPECT_EQ(200.0f - bar->GetSize().X, list.GetBackground()->GetSize().X);
        }
        else
            EXPECT_EQ(200.0f, list.GetBackground()->GetSize().X);
    }
}

TEST_F(ListWidget, MissingColourKeysGiveTransparentText)
{
    CListWidget& list = ShowList(2, "plain");
    // Puts one line under the pointer and leaves the other alone, so both colours are read in one
    // go.
    MoveTo(ListX + 50, LineY(0));
    EXPECT_EQ(0, Colour(list, 0).Alpha) << "over";
    EXPECT_EQ(0, Colour(list, 1).Alpha) << "normal";
    EXPECT_EQ(0, list.GetListColor(CListWidget::ListColorSelection).Alpha);
}

TEST_F(ListWidget, APressOnTheSelectedLineSelectsItAgainWithAnyButton)
{
    CListWidget& list = ShowList(3);
    Click(ListX + 50, LineY(2));
    Click(ListX + 50, LineY(2), 3);
    EXPECT_EQ(2, list.GetSelectedLine());
    EXPECT_EQ(2u, m_Window->Find("line_selected").size());
    EXPECT_EQ((std::vector<std::wstring>{L"Play(list_select)", L"Play(list_select)"}), SoundsPlayed());
    // A press below the last line selects nothing but is taken.
    Click(ListX + 50, LineY(4));
    EXPECT_EQ(2, list.GetSelectedLine());
    EXPECT_EQ(2u, SoundsPlayed().size());
}

TEST_F(ListWidget, TheHoverColourGoesWhenThePointerLeaves)
{
    CListWidget& list = ShowList(3);
    MoveTo(ListX + 50, LineY(1));
    EXPECT_EQ(1, list.GetOverLine());
    EXPECT_EQ(graphics::Color(255, 0, 255, 255), Colour(list, 1));
    // Past the right edge at 300 but at the same height, so only leaving sideways can clear the
    // hover.
    MoveTo(ListX + 500, LineY(1));
    EXPECT_EQ(-1, list.GetOverLine());
    EXPECT_EQ(graphics::Color(255, 200, 200, 200), Colour(list, 1));
}

TEST_F(ListWidget, TheWheelScrollsByLinesAfterTheParentHeardOfIt)
{
    CListWidget& list = ShowList(12);
    // Twelve lines need 240 pixels of the 100 there are, so three steps fit in the range: value 3
    // and offset 3 * 20 = 60.
    Wheel(-3, ListX + 50, LineY(2));
    EXPECT_EQ(3.0f, list.GetScrollBar()->GetValue());
    EXPECT_EQ(60.0f, list.GetScrollOffset());
    EXPECT_EQ(3, list.GetScrollValue());
    const std::vector<test::RecordedAction> changes = m_Window->Find("value_changed");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(list.GetScrollBar(), changes.back().Child);
    EXPECT_EQ("-1  0", changes.back().Note) << "the list moves its lines after the parent heard";
    // The lines moved up: the first visible one is line 3.
    Click(ListX + 50, LineY(0));
    EXPECT_EQ(3, list.GetSelectedLine());
}

TEST_F(ListWidget, AListWithoutLineHeightLaysOutNothing)
{
    const auto flat = std::make_shared<graphics::CFont>();   // PixHeight 0; shared, as lists hold it
    const graphics::CImage none;
    boost::intrusive_ptr<CScrollWidget> bar(new CScrollWidget(none, none, none, none, true, L"", 0, 0));
    boost::intrusive_ptr<CListWidget> bare(new CListWidget(none, bar, flat.get(), L"bare", 0, 0));
    // A line height of 0 must not be used as a divisor when the list works out how many lines fit.
    // The line is kept and counted, but its label gets no size.
    bare->SetSize(100, 100);
    bare->AddLine(L"a");
    EXPECT_EQ(1u, bare->EnumLines());
    EXPECT_EQ(misc::Vector<float>(), bare->GetLineLabel(0)->GetSize()) << "not laid out";
    EXPECT_EQ(0.0f, bare->CalcHeightToFitLines(3));
}

}  // namespace
}  // namespace oxel::gui
