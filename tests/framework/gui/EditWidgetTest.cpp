// The edit widget's caret, focus, mouse selection and limit, driven by injected input on the
// application's window; the test font advances 10 pixels a letter, lines 30 pixels apart.
#include "framework/gui/EditWidget.h"

#include "framework/graphics/Font.h"
#include "framework/gui/Cursor.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "platform/win32/Automation.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

namespace oxel::gui {
namespace {

using misc::Vector;

constexpr int FieldX = 100;                     // every field's left edge in the window
constexpr int VkEnter = 13;

class EditWidget : public test::CGuiFixture
{
protected:
    // Two single-line fields (the second centred) and a multi-line one, 200 by 20 and 200 by 100.
    void ShowFields(const std::string& _text = "abcdef")
    {
        ShowWindow(R"(<window width="1024" height="768">
  <edit_widget id="single" edit_template="test" abs_pos="true" x="100" y="100" width="200" height="20"
               max_chars="24" text=")" + _text + R"("/>
  <edit_widget id="centred" edit_template="centred" abs_pos="true" x="100" y="200" width="200" height="20"/>
  <edit_widget id="multi" edit_template="test" multiline="true" abs_pos="true" x="100" y="300" width="200"
               height="100"/>
</window>)",
                   R"(<edit_template id="centred" font="test" cursor_image="caret" justification="center"/>)");
        m_Single = Find<CEditWidget>(L"single");
        m_Centred = Find<CEditWidget>(L"centred");
        m_Multi = Find<CEditWidget>(L"multi");
        ASSERT_NE(nullptr, m_Single);
        ASSERT_NE(nullptr, m_Centred);
        ASSERT_NE(nullptr, m_Multi);
    }

    // The point the caret image is centred on, in the field.
    static Vector<float> CaretPoint(const CEditWidget& _field)
    {
        const CImageWidget& caret = *_field.GetCursorWidget();
        return caret.GetOffset() + caret.GetSize() / 2.0f;
    }

    // The left half of the character at the index of a single-line field's first line.
    static int CharX(int _index) { return FieldX + _index * 10 + 2; }

    CEditWidget* m_Single = nullptr;
    CEditWidget* m_Centred = nullptr;
    CEditWidget* m_Multi = nullptr;
};

TEST_F(EditWidget, AnEmptyCentredFieldHasItsCaretWhereASpaceWouldBeDrawn)
{
    ShowFields();
    // A space is 5 pixels wide: centred in 200 it starts at 97; the line is 20 high in 20.
    EXPECT_EQ(Vector<float>(97.0f, 10.0f), CaretPoint(*m_Centred));
    EXPECT_TRUE(m_Centred->GetCursorWidget()->GetFlags() & CBaseWidget::FlagHidden) << "shown only with the focus";
}

TEST_F(EditWidget, ACaretAfterAFinalLineFeedStandsAtTheStartOfTheEmptyLastLine)
{
    ShowFields();
    Click(FieldX + 5, 310);
    Type(L"ab");
    Key(VkEnter);
    ASSERT_EQ(L"ab\n", m_Multi->GetText()) << "Enter's own character 13 is refused";
    EXPECT_EQ(3, m_Multi->GetCursorPos());
    EXPECT_EQ(Vector<float>(0.0f, 40.0f), CaretPoint(*m_Multi)) << "second line: 30 down, 20 high";
    Type(L"c");
    EXPECT_EQ(Vector<float>(10.0f, 40.0f), CaretPoint(*m_Multi));
}

TEST_F(EditWidget, AClickSendsGotFocusBeforeTheCaretMoves)
{
    ShowFields();
    m_Window->Note = [this](const std::wstring&, CWidget*) { return std::to_string(m_Single->GetCursorPos()); };
    Click(CharX(3), 110);
    const std::vector<test::RecordedAction> focus = m_Window->Find("got_focus");
    ASSERT_EQ(1u, focus.size());
    EXPECT_EQ(m_Single, focus[0].Child);
    EXPECT_EQ("0", focus[0].Note);
    EXPECT_EQ(3, m_Single->GetCursorPos());
    EXPECT_TRUE(m_Single->IsFocused());
    EXPECT_FALSE(m_Single->GetCursorWidget()->GetFlags() & CBaseWidget::FlagHidden);
}

TEST_F(EditWidget, AClickIntoASecondFieldTakesTheFocusAndTheSelectionFromTheFirst)
{
    ShowFields();
    Click(CharX(1), 110);
    Key('A', platform::InjectedControl);
    ASSERT_EQ(0, m_Single->GetSelectionStart());
    ASSERT_EQ(6, m_Single->GetSelectionEnd());
    m_Window->Actions.clear();

    Click(FieldX + 50, 350);
    const std::vector<test::RecordedAction> actions = m_Window->Actions;
    ASSERT_EQ(2u, actions.size());
    EXPECT_EQ("lost_focus", actions[0].Action);
    EXPECT_EQ(m_Single, actions[0].Child);
    EXPECT_EQ("got_focus", actions[1].Action);
    EXPECT_EQ(m_Multi, actions[1].Child);
    EXPECT_EQ(m_Single->GetSelectionStart(), m_Single->GetSelectionEnd());
    EXPECT_TRUE(m_Single->GetCursorWidget()->GetFlags() & CBaseWidget::FlagHidden);
}

TEST_F(EditWidget, EnterInASingleLineFieldGivesUpTheFocus)
{
    ShowFields();
    Click(CharX(2), 110);
    ASSERT_TRUE(m_Single->IsFocused());
    Key(VkEnter);
    EXPECT_FALSE(m_Single->IsFocused());
    EXPECT_EQ(nullptr, m_Window->GetFocusedWidget());
    EXPECT_EQ(1u, m_Window->Find("lost_focus").size());
    EXPECT_EQ(L"abcdef", m_Single->GetText());
}

TEST_F(EditWidget, ADragPastTheRightEdgeSelectsToTheEnd)
{
    ShowFields();
    Drag(CharX(2), 110, 600, 112);
    EXPECT_EQ(2, m_Single->GetSelectionStart());
    EXPECT_EQ(6, m_Single->GetSelectionEnd());
    EXPECT_EQ(6, m_Single->GetCursorPos());
    // The drag ended with the release: moving on selects nothing more.
    MoveTo(CharX(0), 110);
    EXPECT_EQ(2, m_Single->GetSelectionStart());
    EXPECT_EQ(CCursor::CursorText, CCursor::Instance().GetCursor()) << "over the field";
}

TEST_F(EditWidget, ShiftClickExtendsTheSelectionFromItsFixedEnd)
{
    ShowFields();
    Click(CharX(4), 110);
    Click(CharX(1), 110, 1, platform::InjectedShift);
    EXPECT_EQ(1, m_Single->GetSelectionStart());
    EXPECT_EQ(4, m_Single->GetSelectionEnd());
    // The caret stands at the start, so the end stays fixed.
    Click(CharX(6), 110, 1, platform::InjectedShift);
    EXPECT_EQ(4, m_Single->GetSelectionStart());
    EXPECT_EQ(6, m_Single->GetSelectionEnd());
    Click(CharX(3), 110);
    EXPECT_EQ(3, m_Single->GetSelectionStart());
    EXPECT_EQ(3, m_Single->GetSelectionEnd());
}

TEST_F(EditWidget, SetTextOverTheLimitSendsOneChangeWithTheCutText)
{
    ShowFields();
    m_Window->Note = [this](const std::wstring&, CWidget*) {
        return std::string(m_Single->GetText().begin(), m_Single->GetText().end());
    };
    m_Single->SetText(L"abcdefghijklmnopqrstuvwxyz0123");
    const std::vector<test::RecordedAction> changes = m_Window->Find("text_changed");
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(m_Single, changes[0].Child);
    EXPECT_EQ("abcdefghijklmnopqrstuvwx", changes[0].Note);
    // A lower limit cuts only the next text.
    m_Single->SetMaxChars(3);
    EXPECT_EQ(24u, m_Single->GetText().size());
    m_Single->SetText(m_Single->GetText());
    EXPECT_EQ(L"abc", m_Single->GetText());
}

TEST_F(EditWidget, AFieldWithoutAFontMeasuresNothing)
{
    const graphics::CImage none;
    boost::intrusive_ptr<CEditWidget> field(
        new CEditWidget(none, none, L"abc", nullptr, Insets<float>(), L"bare", 0, 0));
    EXPECT_EQ(Vector<float>(0.0f, 0.0f), field->GetCursorWidget()->GetOffset());
    EXPECT_EQ(0, field->GetCharIndexAtPos(25, 5));
    field->SelectText(1, 2);
    field->MoveCursor(2, true);
    EXPECT_TRUE(field->OnKeyDown(38, 0, 0, false));
    EXPECT_EQ(2, field->GetCursorPos()) << "Up leaves the caret";
    EXPECT_EQ(2, field->GetSelectionStart()) << "the selection went";
    EXPECT_TRUE(field->OnChar(L'd', 0, 0, false)) << "characters are still kept";
    EXPECT_EQ(L"abdc", field->GetText());
}

TEST_F(EditWidget, AFieldWhoseTextLiesAtTheEndsOfTheIntRangeMovesItsCaret)
{
    // Insets a script set far out: the text stands beyond any screen, and the caret's place,
    // the keys that move it a line and the points it hits are taken without overflow.
    graphics::CFont* font = Font();
    ASSERT_NE(nullptr, font);
    const graphics::CImage none;
    for (const float inset : {3.0e9f, -3.0e9f})
    {
        SCOPED_TRACE(inset);
        boost::intrusive_ptr<CEditWidget> field(
            new CEditWidget(none, none, L"ab\ncd", font, Insets<float>(inset, inset, 0, 0), L"far", 0, 0));
        field->SetSize(200, 100);
        field->MoveCursor(4, true);
        EXPECT_TRUE(field->OnKeyDown(38, 0, 0, false));     // Up
        EXPECT_TRUE(field->OnKeyDown(40, 0, 0, false));     // Down
        EXPECT_GE(field->GetCharIndexAtPos(5, 5), 0);
        EXPECT_LE(field->GetCursorPos(), 5);
    }
}

TEST_F(EditWidget, TheFactoryFieldLoadsItsTemplateAndOnlyTheFirstChangeSetsTheScrollRanges)
{
    ShowWindow(R"(<window width="1024" height="768">
  <edit_widget id="scrolled" edit_template="test" multiline="true" horz_scroll="true" vert_scroll="true"
               abs_pos="true" x="100" y="100" width="200" height="100" text="abc"/>
</window>)");
    CEditWidget* field = Find<CEditWidget>(L"scrolled");
    ASSERT_NE(nullptr, field);
    ASSERT_NE(nullptr, field->GetHorzScroll());
    ASSERT_NE(nullptr, field->GetVertScroll());
    EXPECT_EQ(Font(), field->GetFont());
    EXPECT_TRUE(field->IsMultiline());
    EXPECT_EQ(1.0f, field->GetVertScroll()->GetMaxValue()) << "no range before a change";

    std::wstring lines;
    for (int i = 0; i < 10; ++i)
        lines += L"line\n";
    field->SetText(lines);
    // Eleven lines 30 apart less the last gap; the page is the text area's height.
    const misc::Rect<int> area = field->GetTextRect();
    EXPECT_EQ(static_cast<float>(area.Height), field->GetVertScroll()->GetPageSize());
    EXPECT_LT(static_cast<float>(area.Height), field->GetVertScroll()->GetMaxValue());
}

}  // namespace
}  // namespace oxel::gui
