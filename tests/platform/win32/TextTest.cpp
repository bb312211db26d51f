// Text encodings at the edges.
#include "platform/win32/Text.h"

#include <gtest/gtest.h>

// Converts wide strings to UTF-8 and UTF-16 and back, and checks what malformed UTF-8 turns into.
TEST(Text, Utf8RoundTripsEveryPlane)
{
    // One character for each UTF-8 length: one, two, three and four bytes.
    const std::wstring text = L"a\u00e9\u20ac\U0001F600";
    const std::string utf8 = platform::ToUtf8(text);
    EXPECT_EQ("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", utf8);
    EXPECT_EQ(text, platform::FromUtf8(utf8));
}

TEST(Text, BadUtf8BecomesReplacementCharacters)
{
    // Two bytes can share one replacement: both the cut e2 82 and the overlong c0 af give a single
    // U+FFFD.
    struct Case { const char* Label; std::string Bytes; std::wstring Expected; };
    const Case cases[] = {
        {"stray continuation", "a\x80" "b", L"a\uFFFDb"},
        {"cut sequence at the end", "a\xe2\x82", L"a\uFFFD"},
        {"overlong slash", "\xc0\xaf", L"\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", L"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(c.Expected, platform::FromUtf8(c.Bytes));
    }
}

TEST(Text, Utf16UsesSurrogatePairsBeyondTheBasicPlane)
{
    const std::u16string utf16 = platform::ToUtf16(L"x\U0001F600");
    ASSERT_EQ(3u, utf16.size());
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, giving
    // 0xD83D and 0xDE00.
    EXPECT_EQ(0xD83D, utf16[1]);
    EXPECT_EQ(0xDE00, utf16[2]);
    EXPECT_EQ(L"x\U0001F600", platform::FromUtf16(utf16));
}
