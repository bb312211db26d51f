// UUIDs.
#include "platform/win32/Uuid.h"

#include <gtest/gtest.h>

#include <regex>

// Formats a known UUID as narrow and wide text, then checks the form of freshly made ones.
TEST(Uuid, TextIsTheStandardFormInLowerCase)
{
    // The first three fields print as numbers and the last eight bytes in order, split after the
    // second.
    const UUID known = {0x6ba7b810, 0x9dad, 0x11d1, {0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
    unsigned char* text = nullptr;
    ASSERT_EQ(RPC_S_OK, UuidToStringA(&known, &text));
    EXPECT_STREQ("6ba7b810-9dad-11d1-80b4-00c04fd430c8", reinterpret_cast<const char*>(text));
    // Takes the pointer's address so that it can free the text and clear the pointer as well.
    RpcStringFreeA(&text);
    EXPECT_EQ(nullptr, text);
    wchar_t* wide = nullptr;
    ASSERT_EQ(RPC_S_OK, UuidToStringW(&known, &wide));
    EXPECT_STREQ(L"6ba7b810-9dad-11d1-80b4-00c04fd430c8", wide);
    RpcStringFreeW(&wide);
}

TEST(Uuid, NewUuidsAreRandomVersionFour)
{
    UUID a, b;
    ASSERT_EQ(RPC_S_OK, UuidCreate(&a));
    ASSERT_EQ(RPC_S_OK, UuidCreate(&b));
    const std::string text_a = platform::UuidText(a), text_b = platform::UuidText(b);
    EXPECT_NE(text_a, text_b);
    // The third group starts with the version, 4; the fourth starts with 8, 9, a or b, whose top
    // two bits are 10, the standard variant.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(text_a, form)) << text_a;
    EXPECT_TRUE(std::regex_match(text_b, form)) << text_b;
}
