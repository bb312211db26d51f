// The edit widget's typed characters, keys, clipboard commands and undo history, through
// injected keys and text on the application's window.
#include "framework/gui/EditWidget.h"

#include "framework/graphics/Font.h"
#include "framework/misc/Clipboard.h"
#include "platform/win32/Automation.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>

namespace oxel::gui {
namespace {

// Windows virtual key codes in decimal. Letter keys have no entry because their code is the
// capital letter itself, as in Key('Z', Ctrl).
enum Keys : int
{
    VkBack = 8,
    VkEnter = 13,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkDelete = 46,
};
// Modifiers for injected keys only. Tests that call OnKeyDown directly pass the widget's own flag,
// CBaseWidget::ControlPressed, instead.
constexpr uint32_t Ctrl = platform::InjectedControl;
constexpr uint32_t Shift = platform::InjectedShift;

class EditWidgetInput : public test::CGuiFixture
{
protected:
    // A focused field holding the text, its caret at the end.
    CEditWidget& Field(const std::wstring& _text, bool _multiline = false, uint32_t _max_chars = 0)
    {
        // Builds a new window on each call, so a loop that calls Field starts each round with a
        // new widget and its own history. A max_chars of 0 sets no limit: the undo test types 45
        // letters with it.
        ShowWindow(R"(<window width="1024" height="768">
  <edit_widget id="field" edit_template="test" abs_pos="true" x="100" y="100" width="300" height="100"
               multiline=")" + std::string(_multiline ? "true" : "false") + R"(" max_chars=")" +
                   std::to_string(_max_chars) + R"("/>
</window>)");
        CEditWidget* field = Find<CEditWidget>(L"field");
        EXPECT_NE(nullptr, field);
        // Set through SetText and not through the text attribute, so the text is recorded in the
        // undo history. Undoing all typing in a field that began as "Name" therefore leads back to
        // "Name".
        field->SetText(_text);
        // The field is 100 pixels high. The click goes to the middle of a single-line field, but
        // near the top of a multiline one, where its first line is.
        Click(110, 100 + (_multiline ? 5 : 50));
        EXPECT_TRUE(field->IsFocused());
        Key(0x22);                              // Page Down: to the end
        return *field;
    }

    static std::wstring Clipboard()
    {
        std::wstring text;
        misc::GetClipboardText(text);
        return text;
    }
};

TEST_F(EditWidgetInput, AcceptsALetterBeyondAsciiWhileTheProcessStaysInTheCLocale)
{
    // The test means something only if the process starts in the C locale, so this is checked
    // before any typing.
    ASSERT_STREQ("C", std::setlocale(LC_CTYPE, nullptr));
    CEditWidget& field = Field(L"ab");
    Type(L"\u00e9");
    EXPECT_EQ(L"ab\u00e9", field.GetText());
    // Both letters lie beyond ASCII and differ only in having a glyph, so it is the font that
    // decides what typing may add.
    Type(L"\u00e8");                            // no glyph in the font
    EXPECT_EQ(L"ab\u00e9", field.GetText());
    // A query for LC_ALL gives plain "C" only when all categories are in that locale, so a change
    // to a category other than LC_CTYPE would show here too.
    EXPECT_STREQ("C", std::setlocale(LC_ALL, nullptr));
}

TEST_F(EditWidgetInput, TypingOverASelectionAtTheLimitReplacesIt)
{
    CEditWidget& field = Field(L"abcd", false, 4);
    Type(L"e");
    EXPECT_EQ(L"abcd", field.GetText()) << "refused at the limit";
    // Selects "cd", positions 2 to 4. Typing then takes two characters out and puts one in, so the
    // full field has room: "abx" with the caret at 3.
    Key(VkLeft, Shift);
    Key(VkLeft, Shift);
    ASSERT_EQ(2, field.GetSelectionStart());
    Type(L"x");
    EXPECT_EQ(L"abx", field.GetText());
    EXPECT_EQ(3, field.GetCursorPos());
    EXPECT_EQ(field.GetSelectionStart(), field.GetSelectionEnd());
}

TEST_F(EditWidgetInput, ASpaceWithoutGlyphIsRefusedTypedButPasted)
{
    CEditWidget& field = Field(L"ab");
    // Taken out of the font after the field is set up. Typing checks for a glyph and refuses the
    // space, while pasting puts the clipboard text in without that check.
    Font()->Glyphs.erase(L' ');
    Type(L" ");
    EXPECT_EQ(L"ab", field.GetText());
    ASSERT_TRUE(misc::SetClipboardText(L" "));
    Key('V', Ctrl);
    EXPECT_EQ(L"ab ", field.GetText());
}

TEST_F(EditWidgetInput, CopyAndCutWithoutASelectionTakeTheWholeText)
{
    CEditWidget& field = Field(L"abc");
    Key('C', Ctrl);
    EXPECT_EQ(L"abc", Clipboard());
    EXPECT_EQ(L"abc", field.GetText());
    // Replaces what the copy left, so finding "abc" afterwards proves that the cut itself wrote to
    // the clipboard.
    misc::SetClipboardText(L"other");
    Key('X', Ctrl);
    EXPECT_EQ(L"abc", Clipboard());
    EXPECT_EQ(L"", field.GetText());
    EXPECT_EQ(0, field.GetCursorPos());
}

TEST_F(EditWidgetInput, DeleteWithASelectionCutsIt)
{
    CEditWidget& field = Field(L"abcde");
    // The caret goes from 5 to 4, then the selection grows back to 2, which covers "cd". Delete
    // puts that on the clipboard like a cut and leaves the caret at 2, where the selection began.
    Key(VkLeft);
    Key(VkLeft, Shift);
    Key(VkLeft, Shift);
    Key(VkDelete);
    EXPECT_EQ(L"cd", Clipboard());
    EXPECT_EQ(L"abe", field.GetText());
    EXPECT_EQ(2, field.GetCursorPos());
}

TEST_F(EditWidgetInput, PastingPutsLineFeedsIntoASingleLineField)
{
    CEditWidget& field = Field(L"ab");
    // The caret moves to 1 and the paste adds three characters, the line feed among them, so it
    // ends at 1 + 3 = 4.
    Key(VkLeft);
    ASSERT_TRUE(misc::SetClipboardText(L"x\ny"));
    Key('V', Ctrl);
    EXPECT_EQ(L"ax\nyb", field.GetText());
    EXPECT_EQ(4, field.GetCursorPos());
}

TEST_F(EditWidgetInput, WordDeletionStopsAtTheLocalesMarks)
{
    // AtStart moves the caret to the beginning before the key is pressed, which the forward
    // deletions need. Left is the text that remains.
    struct Case
    {
        const wchar_t* Text;
        int Key;
        bool AtStart;
        const wchar_t* Left;
    };
    // The two directions treat a mark differently. Backspace takes it along with the word, so "ab
    // cd" leaves "ab", while Delete stops in front of it and leaves " cd".
    const Case cases[] = {
        {L"ab\u00abcd", VkBack, false, L"ab"},      // the native locale knows the guillemet
        {L"ab cd", VkBack, false, L"ab"},
        {L"abcd", VkBack, false, L""},
        {L"ab\u00abcd", VkDelete, true, L""},       // the classic locale does not
        {L"ab!cd", VkDelete, true, L"!cd"},
        {L"ab cd", VkDelete, true, L" cd"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << c.Key << " on \"" << std::wstring(c.Text).size() << " chars\"");
        CEditWidget& field = Field(c.Text);
        if (c.AtStart)
            Key(0x21);                          // Page Up: to the start
        Key(c.Key, Ctrl);
        EXPECT_EQ(c.Left, field.GetText());
    }
}

TEST_F(EditWidgetInput, UpAndDownStopAtTheTextsEnds)
{
    // Positions 0 to 3 are the first line and 4 to 7 the second, with the line feed between 3 and
    // 4. The caret starts at 7.
    CEditWidget& field = Field(L"abc\ndef", true);
    Key(VkUp);
    EXPECT_EQ(3, field.GetCursorPos()) << "from the end of the second line to the end of the first";
    Key(VkDown);
    EXPECT_EQ(7, field.GetCursorPos());
    // The first Up goes back to 3. The second has no line above to go to and moves to the start of
    // the text instead of staying in its column.
    Key(VkUp);
    Key(VkUp);
    EXPECT_EQ(0, field.GetCursorPos()) << "above the first line";

    // On the empty last line after a final line feed the caret already stands at the end.
    Key(0x22);
    // Makes the text 8 characters long with the caret at 8, in column 0 of an empty line. Up from
    // there leads to 4, the start of "def".
    Key(VkEnter);
    ASSERT_EQ(L"abc\ndef\n", field.GetText());
    Key(VkDown);
    EXPECT_EQ(8, field.GetCursorPos());
    EXPECT_EQ(L"abc\ndef\n", field.GetText()) << "the measuring line feed is not kept";
    Key(VkUp);
    EXPECT_EQ(4, field.GetCursorPos()) << "the start of the line above";
}

TEST_F(EditWidgetInput, HomeOnAnEmptyTextAndUndoWithNothingToUndoChangeNothing)
{
    CEditWidget& field = Field(L"");
    // Drops what setting up the field recorded, so the last check sees only actions caused by the
    // keys below.
    m_Window->Actions.clear();
    // Called directly to see the return value. Home and End report that they did nothing on an
    // empty text, while Ctrl+Z counts as handled even with nothing to undo.
    EXPECT_FALSE(field.OnKeyDown(VkHome, 0, 0, false));
    EXPECT_FALSE(field.OnKeyDown(VkEnd, 0, 0, false));
    EXPECT_TRUE(field.OnKeyDown('Z', CBaseWidget::ControlPressed, 0, false));
    EXPECT_FALSE(field.OnKeyDown('Z', 0, 0, false)) << "letters need Ctrl";
    EXPECT_EQ(L"", field.GetText());
    EXPECT_EQ(0, field.GetSelectionStart());
    EXPECT_EQ(0, field.GetSelectionEnd());
    EXPECT_TRUE(m_Window->Find("text_changed").empty());
}

TEST_F(EditWidgetInput, UndoNeedsTwoChangesOfALoadedText)
{
    // Written out instead of using Field, because Field sets its text with SetText, which is
    // recorded. Here the text comes from the attribute.
    ShowWindow(R"(<window width="1024" height="768">
  <edit_widget id="field" edit_template="test" abs_pos="true" x="100" y="100" width="300" height="20" text="ab"/>
</window>)");
    CEditWidget& field = *Find<CEditWidget>(L"field");
    Click(150, 110);
    Key(VkEnd);
    // "abc" becomes the first recorded state, so there is none before it to return to. Only with
    // "abcd" as a second state does undo have somewhere to go.
    Type(L"c");
    Key('Z', Ctrl);
    EXPECT_EQ(L"abc", field.GetText()) << "the loaded text was never recorded";
    Type(L"d");
    Key('Z', Ctrl);
    EXPECT_EQ(L"abc", field.GetText());
    Key('Y', Ctrl);
    EXPECT_EQ(L"abcd", field.GetText());
}

TEST_F(EditWidgetInput, UndoWalksBackFortyStatesAfterFortyFiveChanges)
{
    CEditWidget& field = Field(L"");
    for (int i = 0; i < 45; ++i)
        Type(L"a");
    ASSERT_EQ(std::wstring(45, L'a'), field.GetText());
    int undone = 0;
    // The limit of 50 ends the loop should CanUndo never turn false. With 41 states kept, 40 steps
    // back are possible, and 45 - 40 = 5 letters remain.
    for (; undone < 50 && field.GetHistory().CanUndo(); ++undone)
        Key('Z', Ctrl);
    EXPECT_EQ(40, undone);
    EXPECT_EQ(std::wstring(5, L'a'), field.GetText());
}

// Undo, redo, a script's SetText and a lower limit can leave a shorter text than the selection
// and the caret were made for; whatever comes next must find them inside the text.
TEST_F(EditWidgetInput, TheSelectionAndTheCaretStayInsideATextThatShrank)
{
    // Each entry starts from "Name" with the caret at 4 and makes a selection that no longer fits.
    // Those that change the widget directly use the parameter, the others press keys.
    const struct
    {
        const char* Name;
        std::function<void(CEditWidget&)> Shrink;
    } shrinks[] = {
        {"undo after selecting the last typed letter",
         [this](CEditWidget&) {
             // The selection is 6 to 7 in "Namexyz", and three undos bring the length back to 4.
             Type(L"xyz");
             Key(VkLeft, Shift);
             for (int i = 0; i < 3; ++i)
                 Key('Z', Ctrl);
         }},
        {"undo after selecting everything",
         [this](CEditWidget&) {
             Type(L"xyz");
             Key('A', Ctrl);
             Key('Z', Ctrl);
             Key('Z', Ctrl);
         }},
        {"redo of a deletion after selecting everything",
         [this](CEditWidget&) {
             // Two deletions leave "Na" and the undo gives "Nam". Everything, 0 to 3, is selected
             // when the redo shortens the text to 2.
             Key(VkBack);
             Key(VkBack);
             Key('Z', Ctrl);
             Key('A', Ctrl);
             Key('Y', Ctrl);
         }},
        {"a script's shorter text",
         [this](CEditWidget& _field) {
             Key(VkLeft, Shift);
             _field.SetText(L"n");
         }},
        {"a lower limit, then a paste over the selection",
         [this](CEditWidget& _field) {
             // The selection from 3 to 4 lies wholly beyond the new limit of 2 when the paste
             // arrives to replace it.
             Key(VkLeft, Shift);
             _field.SetMaxChars(2);
             misc::SetClipboardText(L"pasted");
             Key('V', Ctrl);
         }},
    };
    // Actions that read, replace or extend the selection, or work at the caret, and so would trip
    // over a position past the end.
    const struct
    {
        const char* Name;
        std::function<void()> Act;
    } next[] = {
        {"copy", [this] { Key('C', Ctrl); }},
        {"cut", [this] { Key('X', Ctrl); }},
        {"delete", [this] { Key(VkDelete); }},
        {"backspace", [this] { Key(VkBack); }},
        {"typing", [this] { Type(L"q"); }},
        {"paste", [this] {
             misc::SetClipboardText(L"p");
             Key('V', Ctrl);
         }},
        {"shift+left", [this] { Key(VkLeft, Shift); }},
    };
    // Checks 0 <= start <= end <= length, and the caret against the same range. It returns a
    // value, so it cannot use ASSERT macros itself and lets the caller stop on the result.
    const auto expect_inside = [](const CEditWidget& _field) {
        const auto length = static_cast<int32_t>(_field.GetText().size());
        EXPECT_LE(0, _field.GetSelectionStart());
        EXPECT_LE(_field.GetSelectionStart(), _field.GetSelectionEnd());
        EXPECT_LE(_field.GetSelectionEnd(), length);
        EXPECT_LE(0, _field.GetCursorPos());
        EXPECT_LE(_field.GetCursorPos(), length);
        return !::testing::Test::HasFailure();
    };
    // Five ways to shrink and seven actions make 35 runs, each on a new field. The first failure
    // ends the test, and the trace names the pair.
    for (const auto& shrink : shrinks)
        for (const auto& act : next)
        {
            SCOPED_TRACE(std::string(shrink.Name) + ", then " + act.Name);
            CEditWidget& field = Field(L"Name");
            shrink.Shrink(field);
            ASSERT_TRUE(expect_inside(field)) << "after the text shrank";
            act.Act();
            ASSERT_TRUE(expect_inside(field)) << "after the next key";
        }
}

// The two orders of keys in which a player met the stale selection.
TEST_F(EditWidgetInput, UndoneTypingLeavesNothingSelected)
{
    CEditWidget& field = Field(L"Name");
    Type(L"xyz");
    Key(VkLeft, Shift);
    // Takes back the three letters one at a time. The selection made over "z" must vanish with
    // them, or the copy below would not take the whole text.
    for (int i = 0; i < 3; ++i)
        Key('Z', Ctrl);
    EXPECT_EQ(L"Name", field.GetText());
    EXPECT_EQ(4, field.GetCursorPos());
    misc::SetClipboardText(L"other");
    Key('C', Ctrl);
    EXPECT_EQ(L"Name", Clipboard()) << "nothing selected: the whole text";

    // Selecting everything and undoing once more must not leave part of the old text selected, or
    // something other than "x" would remain.
    Key('A', Ctrl);
    Key('Z', Ctrl);
    Type(L"x");
    EXPECT_EQ(L"x", field.GetText()) << "typed over the whole text, or into the empty one before it";
}

// The history without a field: what a change after an undo at full history leaves behind.
TEST(EditWidgetHistory, AChangeAfterAnUndoAtFullHistoryDropsTheUndoneState)
{
    CEditWidget::TextHistory history;
    // Pushes "0" to "40", exactly the 41 states that the history holds.
    for (int i = 0; i <= 40; ++i)
        history.Push(std::to_wstring(i));
    ASSERT_EQ(41u, history.GetCount());
    EXPECT_EQ(L"39", history.Undo());
    // Of the 41 states the undone "40" and the oldest, "0", go and "new" is added: 41 - 2 + 1 =
    // 40.
    history.Push(L"new");
    EXPECT_EQ(40u, history.GetCount()) << "the oldest went, the undone state too";
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(L"39", history.Undo()) << "not the discarded 40";
    EXPECT_EQ(L"38", history.Undo());

    // Without an undo, a push at full history keeps at most 41 states.
    CEditWidget::TextHistory full;
    // Of "0" to "44" the last 41 stay, "4" to "44". With nothing undone the position equals the
    // count, so it counts the states up to and including the current one.
    for (int i = 0; i < 45; ++i)
        full.Push(std::to_wstring(i));
    EXPECT_EQ(41u, full.GetCount());
    EXPECT_EQ(41u, full.GetPosition());
    EXPECT_EQ(L"43", full.Undo());
    // After the undo "43" is the current state, so pushing it again must neither add a state nor
    // drop "44", which can still be redone.
    full.Push(L"43");
    EXPECT_TRUE(full.CanRedo()) << "a text equal to the current state records nothing";
}

}  // namespace
}  // namespace oxel::gui
