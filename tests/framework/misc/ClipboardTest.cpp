// Clipboard text and the colour chooser, through the application's main window.
#include "framework/misc/Clipboard.h"
#include "framework/misc/ColorDialog.h"

#include "framework/core/Application.h"
#include "framework/core/StandaloneApplication.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using oxel::core::CApplication;
using oxel::core::CStandaloneApplication;

// Checks clipboard text with and without an application, and the result of the colour chooser. The
// clipboard test first makes both calls while no application exists, where they return false, then
// sets up a settings file, the current folder, the shell and the application with a screen mode,
// and reads back what it wrote.
TEST(Clipboard, TextGoesThroughTheMainWindow)
{
    // Filled beforehand, so the check below shows that a failed read empties the text.
    std::wstring text = L"left over";
    EXPECT_FALSE(oxel::misc::SetClipboardText(L"no window"));   // no application yet
    EXPECT_FALSE(oxel::misc::GetClipboardText(text));
    EXPECT_TRUE(text.empty());

    oxel::test::CTempDir folder;
    folder.Write("game.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"Clip\"/>\n");
    oxel::test::CCurrentDir current(folder.Path());
    // Declared before the application, which is handed its address, so the shell is destroyed
    // after it.
    CStandaloneApplication shell(false, false);
    CApplication application;
    application.SetSystemIntegration(&shell);
    ASSERT_TRUE(application.Init());
    ASSERT_TRUE(application.ChangeScreenMode(false, true, 320, 240));

    // The last character lies beyond U+FFFF and takes two code units where wchar_t has 16 bits.
    ASSERT_TRUE(oxel::misc::SetClipboardText(L"Gr\u00FC\u00DFe \U0001F600"));
    ASSERT_TRUE(oxel::misc::GetClipboardText(text));
    EXPECT_EQ(L"Gr\u00FC\u00DFe \U0001F600", text);
    ASSERT_TRUE(oxel::misc::SetClipboardText(L"again"));         // closed after each call
    ASSERT_TRUE(oxel::misc::GetClipboardText(text));
    EXPECT_EQ(L"again", text);

    // An empty text on the clipboard is a text: empty, and found.
    ASSERT_TRUE(oxel::misc::SetClipboardText(L""));
    text = L"left over";
    EXPECT_TRUE(oxel::misc::GetClipboardText(text));
    EXPECT_EQ(L"", text);
    ASSERT_TRUE(oxel::misc::SetClipboardText(L"after"));
    ASSERT_TRUE(oxel::misc::GetClipboardText(text));
    EXPECT_EQ(L"after", text);
}

TEST(ColorDialog, EndsAsCancelledAndGivesTheColourBack)
{
    // Alpha comes first, and the four values differ, so swapped channels would show.
    const oxel::graphics::Color color(128, 10, 20, 30);
    const oxel::graphics::Color result = oxel::misc::ShowColorDialog(color);
    EXPECT_EQ(128, result.Alpha);
    EXPECT_EQ(10, result.Red);
    EXPECT_EQ(20, result.Green);
    EXPECT_EQ(30, result.Blue);
}

}  // namespace
