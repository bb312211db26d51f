// The sample game's editors panel drawn on the OpenGL device from the staged data, after
// clicks and typing injected into the application's window.
#include "framework/graphics/dx/DX.h"
#include "framework/gui/ComboBoxWidget.h"
#include "framework/gui/EditWidget.h"
#include "framework/gui/ListWidget.h"
#include "platform/win32/Automation.h"
#include "tests/support/GuiFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace oxel::gui {
namespace {

// The largest difference allowed in one channel: a pixel off by 24 still counts as the colour, one
// off by 25 does not.
constexpr int ChannelTolerance = 24;

bool Near(uint32_t _pixel, const graphics::Color& _color)
{
    // Red is read from bits 16 to 23, green from 8 to 15 and blue from the lowest byte. The top
    // byte is ignored, and so is the colour's alpha.
    const int channels[3] = {static_cast<int>((_pixel >> 16) & 0xFF), static_cast<int>((_pixel >> 8) & 0xFF),
                             static_cast<int>(_pixel & 0xFF)};
    return std::abs(channels[0] - _color.Red) <= ChannelTolerance &&
           std::abs(channels[1] - _color.Green) <= ChannelTolerance &&
           std::abs(channels[2] - _color.Blue) <= ChannelTolerance;
}

class EditorsPanelGL : public test::CGuiFixture
{
protected:
    void SetUp() override { ShowStagedWindowOnOpenGL(L"editors"); }

    // Pixels of the rectangle near the colour.
    int Count(const misc::Rect<int>& _rect, const graphics::Color& _color) const
    {
        return CountPixels(_rect, [&](uint32_t _pixel) { return Near(_pixel, _color); });
    }
};

TEST_F(EditorsPanelGL, DrawsTheSelectionAndTheTypedGlyphs)
{
    CEditWidget* name = Find<CEditWidget>(L"name_field");
    CEditWidget* notes = Find<CEditWidget>(L"notes");
    ASSERT_NE(nullptr, name);
    ASSERT_NE(nullptr, notes);
    ASSERT_NE(nullptr, name->GetFont()) << "the staged font";
    ASSERT_NE(nullptr, Find<CListWidget>(L"names"));
    ASSERT_NE(nullptr, Find<CComboBoxWidget>(L"colours"));
    const graphics::Color selection = name->GetEditColor(CEditWidget::EditColorSelection);
    const graphics::Color text = notes->GetEditColor(CEditWidget::EditColorText);

    const misc::Rect<int> name_rect = ClientRect(*name);
    DrawAndReadBack();
    // Some pixels may be near the selection colour already, so the checks below measure growth
    // over this count and not an absolute number.
    const int selection_before = Count(name_rect, selection);

    // The click gives the field the focus, so that Ctrl+A selects in this field.
    Click(name_rect.X + 10, name_rect.Y + name_rect.Height / 2);
    Key('A', platform::InjectedControl);
    ASSERT_EQ(static_cast<int32_t>(name->GetText().size()), name->GetSelectionEnd());
    DrawAndReadBack();
    const int selection_after = Count(name_rect, selection);
    EXPECT_GT(selection_after, selection_before + 100) << "the selected text lies on the selection colour";

    const misc::Rect<int> notes_rect = ClientRect(*notes);
    // Counted in the frame read back above, from before the notes are clicked or typed into.
    const int text_before = Count(notes_rect, text);
    Click(notes_rect.X + 20, notes_rect.Y + 10);
    // The click leaves the caret wherever it landed in the text. Without this key the letters
    // could go into the middle, and the exact text checked below would not match.
    Key(0x22);                                  // Page Down: to the end
    Type(L"caps");
    ASSERT_EQ(L"Notes go here.caps", notes->GetText());
    DrawAndReadBack();
    EXPECT_GT(Count(notes_rect, text), text_before + 40) << "four more glyphs in the text colour";
    // The click into the notes moved the focus, so the selection colour has to fall back to the
    // first count, give or take 10 pixels.
    EXPECT_LE(Count(name_rect, selection), selection_before + 10) << "the unfocused field drops its selection";
}

}  // namespace
}  // namespace oxel::gui
