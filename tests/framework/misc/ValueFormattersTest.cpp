// The text forms of values in saved XML files.
#include "framework/misc/ValueFormatters.h"

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

namespace oxel::misc {
namespace {

// Every text reads back (as the settings read it) to a value written as the same text.
TEST(ValueFormatters, WritesDecimalsOnlyForFractions)
{
    struct Case { float Value; const char* Text; };
    // 10.0625 is held exactly and lies halfway between two texts, and the even last digit wins:
    // 10.062. 8388607.5 is the largest float that still has a fraction, since from 2 to the 23rd
    // upward neighbouring floats are at least 1 apart.
    const Case cases[] = {
        {2.0f, "2"}, {0.5f, "0.500"}, {-1.25f, "-1.250"}, {0.0f, "0"}, {-3.0f, "-3"},
        {1234567.0f, "1234567"}, {10.0625f, "10.062"}, {0.001f, "0.001"}, {8388607.5f, "8388607.500"},
        // A fraction that rounds away is written as the whole number it rounds to.
        {0.0001f, "0"}, {79.9996f, "80"}, {80.0004f, "80"}, {-2.9999f, "-3"}, {-0.0004f, "-0"},
        {79.9994f, "79.999"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.Text, FormatFloat(c.Value)) << c.Value;
        // Reading the text back and writing it again must not change it, so repeated saves are
        // stable. 79.9996 is written as "80", and 80 is written as "80" again.
        EXPECT_STREQ(c.Text, FormatFloat(boost::lexical_cast<float>(std::string(c.Text)))) << c.Value;
    }
    EXPECT_STREQ("1 0.250", FormatFloatPair(Vector<float>(1.0f, 0.25f)));
    EXPECT_STREQ("-0.500 7", FormatFloatPair(Vector<float>(-0.5f, 7.0f)));
}

TEST(ValueFormatters, WritesIntsBooleansAndPackedColours)
{
    EXPECT_STREQ("true", FormatBool(true));
    EXPECT_STREQ("false", FormatBool(false));
    EXPECT_STREQ("-5", anim::IntToText(-5));
    // The smallest int has no positive counterpart, so a formatter that negated it first would
    // overflow.
    EXPECT_STREQ("-2147483648", anim::IntToText(INT_MIN));
    EXPECT_STREQ("2147483647", anim::IntToText(INT_MAX));
    // Alpha comes first and fills the top byte, so this colour is 0xFF000000, which is -16777216
    // as a signed int. An alpha of 127 leaves the sign bit clear, and the next value is positive.
    EXPECT_STREQ("-16777216", FormatColor(graphics::Color(255, 0, 0, 0)));     // opaque black
    EXPECT_STREQ("2147483647", FormatColor(graphics::Color(127, 255, 255, 255)));
    EXPECT_STREQ("0", FormatColor(graphics::Color(0, 0, 0, 0)));
    EXPECT_STREQ("-1", FormatColor(graphics::Color()));                         // opaque white
}

TEST(ValueFormatters, WritesRectanglesInsetsAndContoursFloatByFloat)
{
    EXPECT_STREQ("1 -2.500 30 0.250", FormatRect(Rect<float>(1.0f, -2.5f, 30.0f, 0.25f)));
    // Insets are stored left, right, top, bottom but written left, top, right, bottom.
    EXPECT_STREQ("1 2 3 4", FormatInsets(gui::Insets<float>(1.0f, 2.0f, 3.0f, 4.0f)));
    // The corners are written in order, x before y. Each number chooses its own form, so "-30" and
    // "-30.500" can stand in one text.
    EXPECT_STREQ("-100 -30 100 -30.500 100 30 -100 30",
                 FormatPoly(Poly4FromPoints(Vector<float>(-100, -30), Vector<float>(100, -30.5f), Vector<float>(100, 30),
                                            Vector<float>(-100, 30))));
    // The answer is either no decimals or three; there is nothing between.
    EXPECT_EQ(0, GetFloatDecimals(-7.0f));
    EXPECT_EQ(3, GetFloatDecimals(0.5f));
}

TEST(ValueFormatters, WritesTheLongestValuesWhole)
{
    // The value has 39 digits before the point and a sign, which makes it one of the longest texts
    // a float can give.
    const float big = -3.4e38f;                 // 40 characters with its sign
    const std::string one = FormatFloat(big);
    EXPECT_EQ(40u, one.size()) << one;
    std::string expected_poly = one;
    for (int i = 1; i < 8; ++i)
        expected_poly += " " + one;
    const Vector<float> corner(big, big);
    const std::string text = FormatPoly(Poly4FromPoints(corner, corner, corner, corner));
    // Eight numbers of 40 characters and seven blanks make 327, so the buffer needs at least 328
    // with the closing zero.
    EXPECT_EQ(327u, text.size()) << text;
    EXPECT_EQ(expected_poly, text);
    // Four numbers and three blanks make 163 characters, and the insets below need the same room.
    EXPECT_EQ(4 * 40u + 3, std::string(FormatRect(Rect<float>(big, big, big, big))).size());
    EXPECT_EQ(4 * 40u + 3, std::string(FormatInsets(gui::Insets<float>(big, big, big, big))).size());
}

TEST(ValueFormatters, WritesUnsignedIntsAsTheIntOfTheSameBits)
{
    // The bits are kept and not the value, so a reader that expects a signed int gets the same 32
    // bits back. 2147483648 has only the top bit set and is written as the smallest int.
    EXPECT_STREQ("-1", anim::UIntToText(4294967295u));
    EXPECT_STREQ("-2147483648", anim::UIntToText(2147483648u));
    EXPECT_STREQ("12", anim::UIntToText(12u));
    // Each function has its own buffer.
    const char* unsigned_text = anim::UIntToText(7u);
    anim::IntToText(9);
    EXPECT_STREQ("7", unsigned_text);
}

TEST(ValueFormatters, KeepOneBufferPerThread)
{
    const char* main_text = FormatFloat(1.5f);
    std::string other_text;
    // The result is copied into a string inside the thread, because the thread's buffer does not
    // outlive it. With one buffer for all threads, the main thread's text would now read "2".
    std::thread([&other_text] { other_text = FormatFloat(2.0f); }).join();
    EXPECT_STREQ("1.500", main_text);
    EXPECT_EQ("2", other_text);
}

}  // namespace
}  // namespace oxel::misc
