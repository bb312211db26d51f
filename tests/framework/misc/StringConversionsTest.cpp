// String conversions and XML escaping.
#include "framework/misc/StringConversions.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace oxel::misc;

TEST(StringConversions, EscapeXmlWritesNamedAndNumericReferences)
{
    struct Case { const char* Label; std::string Text; std::string Expected; };
    // Control characters become two-digit upper-case hexadecimal references, so a line feed is
    // written as x0A. Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
    const Case cases[] = {
        {"markup characters", "a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"apostrophe and greater", "it's > 1", "it&apos;s &gt; 1"},
        {"tab and line feed", "a\tb\nc", "a&#x09;b&#x0A;c"},
        {"carriage return and unit separator", "\r\x1f", "&#x0D;&#x1F;"},
        {"UTF-8 bytes pass", "\xd0\x96", "\xd0\x96"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(c.Expected, EscapeXml(c.Text));
    }
}

TEST(StringConversions, ToXmlTextGivesEscapedUtf8)
{
    // The wide text is converted to UTF-8 and escaped; the narrow text below is UTF-8 already, and
    // only its markup changes.
    EXPECT_EQ("\xd0\x96 &amp; x", ToXmlText(std::wstring(L"\u0416 & x")));
    EXPECT_EQ("\xd0\x96&lt;", ToXmlText(std::string("\xd0\x96<")));
}

// Every conversion takes the text up to its first zero character, and no further.
TEST(StringConversions, ConvertUpToTheFirstZero)
{
    // The explicit length of 5 puts the zero inside the string. Without it the constructor would
    // stop at the zero and the test would prove nothing.
    const std::wstring wide(L"ab\0cd", 5);
    const std::string narrow("ab\0cd", 5);
    EXPECT_EQ("ab", ToUtf8(wide));
    EXPECT_EQ("ab", ToNarrow(wide));
    EXPECT_EQ("ab", ToNarrow(wide, CodePageUtf8));
    EXPECT_EQ(L"ab", ToWide(narrow, CodePageSystem));
    EXPECT_EQ(L"ab", Utf8ToWide(narrow));
    EXPECT_EQ("ab", ToUtf8(narrow, CodePageSystem));
    EXPECT_EQ("ab", ToXmlText(wide));
    EXPECT_EQ("ab", ToXmlText(narrow));
    // The old content shows that the assignment replaces the string and does not append to it.
    std::string assigned = "old";
    AssignNarrowString(assigned, wide);
    EXPECT_EQ("ab", assigned);
}

TEST(StringConversions, ConvertsBetweenWideSystemAndUtf8)
{
    // The accented letter takes two bytes in UTF-8 and the euro sign three, so a conversion that
    // sized its result by characters would cut the text. The system code page gives the same bytes
    // as UTF-8 here.
    const std::wstring wide = L"caf\u00e9 \u20ac";
    const std::string utf8 = "caf\xc3\xa9 \xe2\x82\xac";
    EXPECT_EQ(utf8, ToUtf8(wide));
    EXPECT_EQ(utf8, ToNarrow(wide));
    EXPECT_EQ(utf8, ToNarrow(wide, CodePageUtf8));
    EXPECT_EQ(wide, Utf8ToWide(utf8));
    EXPECT_EQ(wide, ToWide(utf8, CodePageSystem));
    EXPECT_EQ(utf8, ToUtf8(utf8, CodePageSystem));
    std::string assigned = "old";
    AssignNarrowString(assigned, wide);
    EXPECT_EQ(utf8, assigned);
    // Bytes that are not UTF-8 become the replacement character rather than vanish.
    EXPECT_EQ(L"a\uFFFD", ToWide("a\xff", CodePageSystem));
}

TEST(StringConversions, TemporaryBuffersRotateThroughEight)
{
    const char* first = WideToNarrowTemp(L"text0");
    const char* results[8] = {first};
    for (int i = 1; i < 8; ++i)
        results[i] = WideToNarrowTemp((L"text" + std::to_wstring(i)).c_str());
    // All eight results are checked only after the last call, so each must still hold its own
    // text.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ("text" + std::to_string(i), results[i]);
    // The ninth call comes round to the first buffer and overwrites "text0", while the second
    // buffer keeps its text. A result therefore lasts for seven further calls on the same thread.
    const char* ninth = WideToNarrowTemp(L"text8");
    EXPECT_EQ(first, ninth);
    EXPECT_STREQ("text1", results[1]);

    const wchar_t* wide_first = NarrowToWideTemp("\xc3\xa9");
    EXPECT_STREQ(L"\u00e9", wide_first);
    // Seven more calls finish the round, so the next one returns the first buffer again.
    for (int i = 1; i < 8; ++i)
        NarrowToWideTemp("x");
    EXPECT_EQ(wide_first, NarrowToWideTemp("y"));
    // A null pointer gives an empty string, not a null result.
    EXPECT_STREQ(L"", NarrowToWideTemp(nullptr));
}

TEST(StringConversions, TemporaryBuffersBelongToTheirThread)
{
    const char* mine = WideToNarrowTemp(L"main thread");
    std::thread other([] {
        // Twenty calls go more than twice round eight buffers, so a set shared between threads
        // would have lost "main thread" by the time of the check.
        for (int i = 0; i < 20; ++i)
            WideToNarrowTemp(L"other thread");
    });
    other.join();
    EXPECT_STREQ("main thread", mine);
}
