// Formatting in the Windows convention.
#include "framework/misc/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace oxel::misc;

// Checks printf-like formatting by the Windows rules, where %s and %c take text of the format's
// own width and %S and %C the other one. FormatWide and FormatNarrow read variadic arguments,
// CountFormatArguments tells how many a format would read, and FormatWideTyped takes an array of
// values marked by kind, with a limit on the length of the result. In each form a refused
// conversion ends the work.
TEST(Format, WideFormatsTakeWideTextForPlainConversions)
{
    EXPECT_EQ(L"file \"a.xml\" line 3", FormatWide(L"file \"%s\" line %i", L"a.xml", 3));
    // The two bytes are the UTF-8 form of the accented letter, so narrow text is converted as
    // UTF-8.
    EXPECT_EQ(L"n:\u00e9 w:x", FormatWide(L"n:%S w:%c", "\xc3\xa9", L'x'));
    EXPECT_EQ(L"n:ab w:cd", FormatWide(L"n:%hs w:%ls", "ab", L"cd"));
    EXPECT_EQ(L"c:Z", FormatWide(L"c:%C", 'Z'));
    EXPECT_EQ(L"(null)", FormatWide(L"%s", static_cast<const wchar_t*>(nullptr)));
}

TEST(Format, NarrowFormatsTakeNarrowTextForPlainConversions)
{
    EXPECT_EQ("x=ab y=\xc3\xa9", FormatNarrow("x=%s y=%S", "ab", L"\u00e9"));
    EXPECT_EQ("ab|cd", FormatNarrow("%ls|%hs", L"ab", "cd"));
}

TEST(Format, NumbersFollowTheCRuntime)
{
    struct Case { const char* Label; std::wstring Got; std::wstring Expected; };
    // 1.005f is stored slightly below 1.005 and gives 1.00, while 2.25 is an exact tie and goes to
    // the even digit, 2.2. A star width of -3 means width 3, aligned left. In %5.2s the text is
    // first cut to two characters and then padded to five.
    const Case cases[] = {
        {"unsigned", FormatWide(L"%u", 4294967295u), L"4294967295"},
        {"long is 32 bits", FormatWide(L"%ld %lu", int32_t(-5), uint32_t(7)), L"-5 7"},
        {"64 bits", FormatWide(L"%lld %I64d", -1234567890123ll, 9876543210ll), L"-1234567890123 9876543210"},
        {"hex and padding", FormatWide(L"%08X|%-4d|%+d", 0xBEEFu, 12, 3), L"0000BEEF|12  |+3"},
        {"float", FormatWide(L"%.2f %g", 1.005f, 0.5), L"1.00 0.5"},
        {"star width and precision", FormatWide(L"[%*.*f]", 7, 1, 2.25), L"[    2.2]"},
        {"negative star width", FormatWide(L"[%*d]", -3, 1), L"[1  ]"},
        {"string precision and width", FormatWide(L"[%5.2s]", L"abcdef"), L"[   ab]"},
        {"percent", FormatWide(L"100%%"), L"100%"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(c.Expected, c.Got);
    }
}

TEST(Format, RefusesDangerousOrMalformedConversions)
{
    int written = 0;
    // The refused conversion and everything after it stay as written; nothing is read for them.
    EXPECT_EQ(L"a 1 %n b %s", FormatWide(L"a %d %n b %s", 1, &written, L"x"));
    // Still 0, so %n has not written through the pointer.
    EXPECT_EQ(0, written);
    EXPECT_EQ(L"x %q", FormatWide(L"x %q", 1));
    EXPECT_EQ(L"x %", FormatWide(L"x %"));
    EXPECT_EQ(L"%99999d", FormatWide(L"%99999d", 1));
    EXPECT_EQ(L"%hhs", FormatWide(L"%hhs", "x"));
    EXPECT_EQ("%n", FormatNarrow("%n", &written));
    EXPECT_EQ(L"", FormatWide(nullptr));
}

TEST(Format, CountsTheArgumentsAFormatReads)
{
    EXPECT_EQ(0, CountFormatArguments(L"plain 100%%"));
    // A star reads an argument of its own: one for %s and two for %*d make 3.
    EXPECT_EQ(3, CountFormatArguments(L"%s %*d"));
    // One refused conversion makes the whole count -1, even after a good one.
    EXPECT_EQ(-1, CountFormatArguments(L"%d %n"));
    EXPECT_EQ(2, CountFormatArguments("%.*s"));
}

TEST(Format, GrowsForLongResults)
{
    const std::wstring long_text(5000, L'q');
    EXPECT_EQ(L"<" + long_text + L">", FormatWide(L"<%s>", long_text.c_str()));
    // 299 blanks and the digit.
    const std::wstring padded = FormatWide(L"%300d", 5);
    EXPECT_EQ(300u, padded.size());
    EXPECT_EQ(L'5', padded.back());
}

TEST(Format, TheTypedFormTakesOnlyValuesOfTheRightKindInOrder)
{
    const FormatArgument text{FormatArgument::Text, 0, L"ab"};
    const FormatArgument five{FormatArgument::Integer, 5, nullptr};
    const FormatArgument star{FormatArgument::Integer, -4, nullptr};
    const FormatArgument letter{FormatArgument::Integer, L'z', nullptr};
    struct Case
    {
        const wchar_t* Format;
        std::vector<FormatArgument> Values;
        const wchar_t* Expected;
    };
    // Values are used strictly in order, stars included: in the second row -4 sets a width of 4
    // aligned left, 5 prints as "5   ", and the text is cut to "a". The first conversion without a
    // value of its kind stops the formatting, and the rest is copied as written. A null text gives
    // nothing here, unlike the "(null)" of FormatWide.
    const Case cases[] = {
        {L"%s=%d", {text, five}, L"ab=5"},
        {L"[%*d|%.1s|%c]", {star, five, text, letter}, L"[5   |a|z]"},
        {L"%d %d rest", {five}, L"5 %d rest"},          // no value left
        {L"%d %s", {five, five}, L"5 %s"},              // a value of the other kind
        {L"%s", {{FormatArgument::Text, 0, nullptr}}, L""},
        {L"%f %d", {five}, L"%f %d"},                   // neither kind
        {L"%d %n", {five, five}, L"5 %n"},
        {L"100%% %x", {{FormatArgument::Integer, -1, nullptr}}, L"100% ffffffff"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Format)));
        EXPECT_EQ(c.Expected, FormatWideTyped(c.Format, c.Values.data(), c.Values.size(), 65535));
    }
    // A refused width would return the format's own seven characters. Ten shows that the width was
    // taken and the result cut at the limit.
    EXPECT_EQ(10u, FormatWideTyped(L"%65535d", &five, 1, 10).size());
    EXPECT_EQ(L"", FormatWideTyped(nullptr, nullptr, 0, 10));
}
