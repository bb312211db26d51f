// Base64 text of bytes and back.
#include "framework/misc/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using oxel::misc::CBase64;

// Checks CBase64 both ways: Encode turns bytes into narrow text, and Decode reads wide text into a
// buffer of the caller's. Decode takes the room in that buffer through its last argument and
// leaves the number of bytes written there, so the tests set it anew before each call.
TEST(Base64, EncodesTheStandardVectorsWithTheirPadding)
{
    struct Case { const char* Bytes; const char* Text; };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},            // 1 byte: two "="
        {"fo", "Zm8="},           // 2 bytes: one "="
        {"foo", "Zm9v"},          // 3 bytes: none
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    CBase64 base64;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(c.Text, base64.Encode(c.Bytes, static_cast<unsigned int>(std::string(c.Bytes).size())));
    }
    // The 24 bits split into the six-bit groups 62, 63, 62, 63, which are the two characters
    // outside letters and digits.
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ("+/+/", base64.Encode(high, 3));
}

TEST(Base64, DecodesEveryByteBackAndSkipsBlanks)
{
    // 256 bytes are 85 triples and one byte over, so the text also ends in padding.
    std::vector<unsigned char> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<unsigned char>(255 - i);
    CBase64 base64;
    const std::string text = base64.Encode(bytes.data(), 256);
    EXPECT_EQ(std::string::npos, text.find('\n'));   // never folded
    std::wstring spaced;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A blank pair follows every seventh character, the first included, so blanks also fall
        // inside groups of four: space and tab after 0 and 14, a line break after 7 and 21.
        spaced += static_cast<wchar_t>(text[i]);
        if (i % 7 == 0)
            spaced += i % 2 ? L"\r\n" : L" \t";
    }
    std::vector<unsigned char> out(256);
    unsigned int capacity = 256;
    ASSERT_TRUE(base64.Decode(spaced.c_str(), static_cast<int>(spaced.size()), out.data(), &capacity));
    EXPECT_EQ(256u, capacity);
    EXPECT_EQ(bytes, out);

    // One byte less room than the text holds fails.
    capacity = 255;
    EXPECT_FALSE(base64.Decode(spaced.c_str(), static_cast<int>(spaced.size()), out.data(), &capacity));

    // A trailing pair gives one byte, a trailing triple two.
    unsigned char small[4] = {};
    capacity = 4;
    ASSERT_TRUE(base64.Decode(L"Zg==", 4, small, &capacity));
    EXPECT_EQ(1u, capacity);
    EXPECT_EQ('f', small[0]);
    capacity = 4;
    // Three characters without their "=" carry 18 bits, enough for two whole bytes.
    ASSERT_TRUE(base64.Decode(L"Zm8", 3, small, &capacity));
    EXPECT_EQ(2u, capacity);
}
