/*
 * Checks the parser that turns one line of an input script into an InputStep, and the mapping from
 * script points to client pixels. Good lines go through Parse, which expects a step and hands it
 * back for its fields to be compared. Blank and faulty lines call ParseInputLine directly, because
 * there the returned kind and the error text are the result under test. The mapping test depends
 * on a screen size held in the platform code, so it sets that size before each mapping and clears
 * it at the end.
 */
#include "platform/win32/InputScript.h"

#include "platform/win32/Automation.h"
#include "platform/win32/Input.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using platform::InputLineKind;
using platform::InputStep;

// Failure is reported with EXPECT, since gtest's ASSERT macros need a function returning void. A
// rejected line therefore still returns a step, and the caller's own checks go on to run against
// it.
InputStep Parse(const std::string& _line)
{
    InputStep step;
    std::string error;
    EXPECT_EQ(InputLineKind::Step, platform::ParseInputLine(_line, step, error)) << _line << ": " << error;
    return step;
}

TEST(InputScript, TimesAreFrameCountsFramesAfterTheStepBeforeOrMilliseconds)
{
    const InputStep frames = Parse("120 quit");
    EXPECT_FALSE(frames.InMilliseconds);
    EXPECT_FALSE(frames.AfterPrevious);
    EXPECT_EQ(120u, frames.When);
    EXPECT_EQ(InputStep::Quit, frames.What);
    // Leading blanks, a tab between time and action, and a trailing comment must all be skipped
    // without changing the time.
    const InputStep ms = Parse("  2500ms\tquit  # the end");
    EXPECT_TRUE(ms.InMilliseconds);
    EXPECT_EQ(2500u, ms.When);
    EXPECT_EQ(0u, Parse("0 quit").When);
    // The plus sign sets AfterPrevious and leaves the unit as frames, so When holds the bare
    // distance 30.
    const InputStep after = Parse("+30 click 5 6");
    EXPECT_TRUE(after.AfterPrevious);
    EXPECT_FALSE(after.InMilliseconds);
    EXPECT_EQ(30u, after.When);
}

TEST(InputScript, PointerActionsTakeAButtonAndAPoint)
{
    const InputStep move = Parse("1 move 10 20");
    EXPECT_EQ(InputStep::Move, move.What);
    EXPECT_EQ(10, move.X);
    EXPECT_EQ(20, move.Y);
    // Buttons are numbered 1 left, 2 middle, 3 right. The "Right" row shows that button names
    // ignore case, and the click row that leaving the button out means the left one.
    const struct
    {
        const char* Line;
        InputStep::Action What;
        int Button;
    } cases[] = {
        {"1 press left 5 6", InputStep::Press, 1},    {"1 press middle 5 6", InputStep::Press, 2},
        {"1 release Right 5 6", InputStep::Release, 3}, {"1 click 5 6", InputStep::Click, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Line);
        const InputStep step = Parse(c.Line);
        EXPECT_EQ(c.What, step.What);
        EXPECT_EQ(c.Button, step.Button);
        EXPECT_EQ(5, step.X);
        EXPECT_EQ(6, step.Y);
    }
    // A wheel step keeps its sign, so scrolling the other way needs no action of its own.
    EXPECT_EQ(-3, Parse("4 wheel -3").Steps);
    EXPECT_EQ(InputStep::Wheel, Parse("4 wheel 2").What);
}

TEST(InputScript, KeysAreSdlNamesWithModifierPrefixes)
{
    // Modifiers are collected into a bit mask apart from the key, in whatever case they are
    // written. A lower-case letter yields the upper-case virtual key: "ctrl+z" gives 'Z' with
    // InjectedControl.
    const struct
    {
        const char* Line;
        int VirtualKey;
        uint32_t Modifiers;
    } cases[] = {
        {"1 key F2", VK_F1 + 1, 0},
        {"1 key End", VK_END, 0},
        {"1 key Return", VK_RETURN, 0},
        {"1 key shift+Left", VK_LEFT, platform::InjectedShift},
        {"1 key ctrl+z", 'Z', platform::InjectedControl},
        {"1 key Ctrl+Alt+Shift+a", 'A', platform::InjectedControl | platform::InjectedAlt | platform::InjectedShift},
        {"1 key Backspace", VK_BACK, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Line);
        const InputStep step = Parse(c.Line);
        EXPECT_EQ(InputStep::Key, step.What);
        EXPECT_EQ(c.VirtualKey, step.VirtualKey);
        EXPECT_EQ(c.Modifiers, step.Modifiers);
    }
}

TEST(InputScript, TextKeepsItsInnerSpacesAndShotsNameAFile)
{
    // The blanks before the text and those ahead of the comment are dropped, but the double space
    // between y and z stays.
    const InputStep text = Parse("30  text   x y  z  # typed");
    EXPECT_EQ(InputStep::Text, text.What);
    EXPECT_EQ("x y  z", text.Chars);
    // The two UTF-8 bytes of one character come through unchanged.
    EXPECT_EQ("\xc3\xa4", Parse("3 text \xc3\xa4").Chars);
    const InputStep shot = Parse("40 shot out/panel.png");
    EXPECT_EQ(InputStep::Shot, shot.What);
    EXPECT_EQ("out/panel.png", shot.File);
}

TEST(InputScript, SizeGivesTheClientAreaInPixels)
{
    const InputStep size = Parse("+2 size 3000 200");
    EXPECT_EQ(InputStep::Size, size.What);
    EXPECT_EQ(3000, size.Width);
    EXPECT_EQ(200, size.Height);
    // One pixel each way is the smallest size accepted; the table of bad lines has zero and minus
    // one refused.
    EXPECT_EQ(1, Parse("0 size 1 1").Width);
}

TEST(InputScript, BlankLinesAndCommentsAreNoSteps)
{
    // These give Blank rather than Bad, so a reader of the script can tell an empty line from a
    // mistake.
    for (const char* line : {"", "   ", "# a comment", "  \t# indented comment"})
    {
        InputStep step;
        std::string error;
        EXPECT_EQ(InputLineKind::Blank, platform::ParseInputLine(line, step, error)) << '"' << line << '"';
    }
}

TEST(InputScript, BadLinesSayWhatIsWrong)
{
    // Says is only a fragment of the expected message, so the wording around it may change freely.
    // The time rows fix its limits: digits are required, a plus sign cannot be combined with ms,
    // and a number too large to hold is an error instead of wrapping round.
    const struct
    {
        const char* Line;
        const char* Says;
    } cases[] = {
        {"soon quit", "bad time"},
        {"ms quit", "bad time"},
        {"-5 quit", "bad time"},
        {"+ quit", "bad time"},
        {"+5ms quit", "bad time"},
        {"12", "no action"},
        {"12 jump", "unknown action"},
        {"12 move 10", "takes x y"},
        {"12 move 10 x", "bad coordinates"},
        {"12 press both 1 2", "unknown button"},
        {"12 press left 1", "takes"},
        {"12 key NoSuchKey", "unknown key"},
        {"12 key meta+a", "unknown modifier"},
        {"12 key", "takes a key name"},
        {"12 text", "takes the characters"},
        {"12 text   # only a comment", "takes the characters"},
        {"12 wheel up", "bad step count"},
        {"12 shot", "takes a file name"},
        {"12 quit now", "takes nothing"},
        {"12 size 640", "takes width height"},
        {"12 size 0 480", "bad size"},
        {"12 size 640 -1", "bad size"},
        {"12 size wide 480", "bad size"},
        {"99999999999999999999999 quit", "bad time"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Line);
        InputStep step;
        std::string error;
        EXPECT_EQ(InputLineKind::Bad, platform::ParseInputLine(c.Line, step, error));
        EXPECT_NE(std::string::npos, error.find(c.Says)) << error;
    }
}

// The game's virtual screen is fitted into the client area with bars on the longer side; a point
// lands in a client pixel the GUI maps back to it, near where the renderer draws it.
TEST(InputScript, SourcePointsMapAsTheRendererFitsThePicture)
{
    // The scale is the smaller of Width / SourceWidth and Height / SourceHeight, and half the
    // space left over goes before the picture. For 1024 x 768 in 1600 x 768 the scale is 1 and
    // each bar is (1600 - 1024) / 2 = 288 wide, so x 0 lands on 288 and x 1024 on 1312.
    const struct
    {
        int SourceWidth, SourceHeight, Width, Height, X, Y, ClientX, ClientY;
    } cases[] = {
        {1024, 768, 1024, 768, 100, 200, 100, 200},
        {1024, 768, 2048, 1536, 100, 200, 200, 400},
        {1024, 768, 1600, 768, 0, 0, 288, 0},               // bars left and right
        {1024, 768, 1600, 768, 1024, 768, 1312, 768},
        {1024, 768, 1024, 1000, 512, 0, 512, 116},          // bars above and below
        {1024, 768, 512, 384, 1023, 767, 511, 383},
        {1024, 768, 3000, 200, 512, 350, 1500, 91},         // the picture 266 wide in the middle
        // Another virtual screen: 800 x 600 is 749 high in a square, 125.5 below the top.
        {800, 600, 1000, 1000, 400, 0, 500, 125},
        {800, 600, 1000, 1000, 799, 599, 999, 873},     // drawn from 998.75: 998 maps back to 798
        {800, 600, 800, 600, 799, 599, 799, 599},
        // Taller than wide: 460 of the 1024 wide, from 282.
        {600, 1000, 1024, 768, 0, 0, 282, 0},
        {600, 1000, 1024, 768, 599, 999, 741, 767},
        // One row too short for a column of the picture: it keeps one, in the middle.
        {600, 1000, 1000, 1, 0, 0, 499, 0},
        {600, 1000, 1000, 1, 599, 999, 500, 0},
        // Far off the window: the ends of the int range, not an overflowing cast.
        {1024, 768, 2048, 1536, 2000000000, -2000000000, INT_MAX, INT_MIN},
        // No virtual screen set: the points are the client's.
        {0, 0, 1600, 768, 100, 200, 100, 200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.SourceWidth) + "x" + std::to_string(c.SourceHeight) + " in " +
                     std::to_string(c.Width) + "x" + std::to_string(c.Height));
        // No row expects -1, so an output that MapSourcePoint left unwritten would show up as a
        // failure.
        int x = -1, y = -1;
        // MapSourcePoint takes only the client size as arguments; the source size comes from this
        // call, which therefore has to come first.
        platform::SetInputScriptScreen(c.SourceWidth, c.SourceHeight);
        platform::MapSourcePoint(c.X, c.Y, c.Width, c.Height, x, y);
        EXPECT_EQ(c.ClientX, x);
        EXPECT_EQ(c.ClientY, y);
    }
    // The screen size outlives the test, so it goes back to unset for whatever runs next in this
    // process.
    platform::SetInputScriptScreen(0, 0);
}

}  // namespace
