// The typed readers of settings values and the colour and vector text forms.
#include "framework/misc/SettingsValues.h"

#include "framework/core/Settings.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <thread>

namespace oxel::misc {
namespace {

using core::CSettingsGroup;

// A leading # selects separate channels in the order alpha, red, green, blue. Without it the text
// is one packed integer with alpha in the top byte.
TEST(SettingsValues, ParseColorReadsEveryTextForm)
{
    struct Case { const wchar_t* Text; int Alpha, Red, Green, Blue; };
    // The packed form is a signed 32-bit number, so 4294967295 becomes 2147483647, or 0x7FFFFFFF,
    // and its alpha is 127, not 255. At the other end the minimum is 0x80000000, hence alpha 128
    // with black. A small number such as 255 sets just blue and leaves alpha at 0.
    const Case cases[] = {
        {L"#128 255 0 0", 128, 255,   0,   0},
        {L"#128",         128, 255, 255, 255},   // missing channels stay 255
        {L"#255 010 0 0", 255,   8,   0,   0},   // a leading 0 reads as octal
        {L"#0x10 0 300 -1", 16,  0, 255,   0},   // hexadecimal; clamped to a channel's range
        {L"#2147483647 0 0 0", 255, 0,  0,   0},   // the int maximum, which a blend would overflow
        {L"#99999999999999999999 -99999999999999999999", 255, 0, 255, 255},   // past any integer
        {L"#1 2 x 4",       1,   2, 255, 255},   // reading stops at what is no number
        {L"-16777216",    255,   0,   0,   0},   // packed form, opaque black
        {L"4294967295",   127, 255, 255, 255},   // saturates to the int32 range
        {L"-99999999999", 128,   0,   0,   0},   // saturates at the bottom
        {L"  255xyz",       0,   0,   0, 255},   // blanks skipped, stops at the first non-digit
        {L"word",           0,   0,   0,   0},   // no digits
        {L"",               0,   0,   0,   0},   // missing is transparent black
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "text: \"" << c.Text << "\"");
        const graphics::Color color = ParseColor(c.Text);
        EXPECT_EQ(c.Alpha, color.Alpha);
        EXPECT_EQ(c.Red, color.Red);
        EXPECT_EQ(c.Green, color.Green);
        EXPECT_EQ(c.Blue, color.Blue);
    }
}

TEST(SettingsValues, GettersConvertTheWholeTextOrGiveZero)
{
    CSettingsGroup group;
    // The first element names std::pair so that the list has an element type; the plain braces
    // after it convert to that type.
    for (auto [name, text] : {std::pair{L"int", L"-42"}, {L"float", L"1e3"}, {L"half", L"0.5"}, {L"blank", L" 5"},
                              {L"fraction", L"1.5"}, {L"word", L"abc"}, {L"empty", L""}, {L"yes", L"true"},
                              {L"upper", L"TRUE"}, {L"one", L"1"}, {L"vector", L"1.5 -2"}, {L"single", L"7"},
                              {L"colour", L"#128 255 0 0"}, {L"text", L"caf\u00E9"}})
        group.AddValue(name, text);

    EXPECT_EQ(-42, group.GetIntValue(L"int"));
    EXPECT_EQ(1000.0f, group.GetFloatValue(L"float"));
    EXPECT_EQ(0.5f, group.GetFloatValue(L"half"));
    // An integer text is also a valid float, while "1.5" below is no valid integer.
    EXPECT_EQ(-42.0f, group.GetFloatValue(L"int"));
    // The whole text has to be a number: a leading blank or a trailing ".5" gives zero, not 5 or
    // 1. ParseColor is more lenient, as it skips blanks and stops at the first non-digit.
    for (const wchar_t* name : {L"blank", L"fraction", L"word", L"empty", L"missing"})
    {
        SCOPED_TRACE(testing::Message() << "value: " << name);
        EXPECT_EQ(0, group.GetIntValue(name));
    }
    EXPECT_EQ(0.0f, group.GetFloatValue(L"word"));
    EXPECT_EQ(0.0f, group.GetFloatValue(L"blank"));
    EXPECT_TRUE(group.GetBoolValue(L"yes"));
    // The comparison is by exact spelling, so neither "TRUE" nor "1" counts as true.
    EXPECT_FALSE(group.GetBoolValue(L"upper"));
    EXPECT_FALSE(group.GetBoolValue(L"one"));
    EXPECT_FALSE(group.GetBoolValue(L"missing"));
    EXPECT_EQ(Vector<float>(1.5f, -2.0f), group.GetVectorValue(L"vector"));
    // A missing second component reads as zero.
    EXPECT_EQ(Vector<float>(7.0f, 0.0f), group.GetVectorValue(L"single"));
    EXPECT_EQ(Vector<float>(0.0f, 0.0f), group.GetVectorValue(L"missing"));
    EXPECT_EQ(graphics::Color(128, 255, 0, 0), group.GetColorValue(L"colour"));
    EXPECT_EQ(graphics::Color(0, 0, 0, 0), group.GetColorValue(L"missing"));
    EXPECT_EQ(L"caf\u00E9", group.GetStringValue(L"text"));
    // A narrow name selects the narrow result, which is UTF-8: the single character U+00E9 becomes
    // the two bytes C3 A9.
    EXPECT_EQ("caf\xC3\xA9", group.GetStringValue(std::string("text")));
    EXPECT_EQ(L"", group.GetStringValue(L"missing"));
}

TEST(SettingsValues, ReadIfPresentFormsKeepTheDefault)
{
    CSettingsGroup group;
    group.AddValue(L"five", L"3");
    group.AddValue(L"n", L"12");
    group.AddValue(L"word", L"abc");
    group.AddValue(L"f", L"2.5");
    group.AddValue(L"b", L"false");
    group.AddValue(L"s", L"text");

    // Once the setting exists, its text decides the whole array: the one number given fills the
    // first place and the other four become 0 instead of keeping 2 to 5.
    float five[5] = {1, 2, 3, 4, 5};
    group.ReadValue(L"five", five);
    EXPECT_EQ((std::vector<float>{3, 0, 0, 0, 0}), std::vector<float>(five, five + 5));
    float untouched[5] = {1, 2, 3, 4, 5};
    group.ReadValue(L"missing", untouched);
    // The last element is the telling one, since a present but short text would have cleared it.
    EXPECT_EQ(5.0f, untouched[4]);

    // The same variable goes through all three reads, so their order matters: 7 must survive the
    // missing name and the bad text before 12 replaces it.
    int32_t number = 7;
    group.ReadValue(L"missing", number);
    EXPECT_EQ(7, number);
    group.ReadValue(L"word", number);           // not a number: the default stays
    EXPECT_EQ(7, number);
    group.ReadValue(L"n", number);
    EXPECT_EQ(12, number);

    float value = 9.0f;
    group.ReadOptionalFloat(L"missing", value);
    EXPECT_EQ(9.0f, value);
    // A text that is no number keeps the default here, where GetFloatValue would give 0.
    group.ReadOptionalFloat(L"word", value);
    EXPECT_EQ(9.0f, value);
    group.ReadOptionalFloat(L"f", value);
    EXPECT_EQ(2.5f, value);

    // Starts as true, so that reading "false" can be told from leaving the flag untouched.
    bool flag = true;
    group.ReadValue(L"missing", flag);
    EXPECT_TRUE(flag);
    group.ReadValue(L"b", flag);
    EXPECT_FALSE(flag);

    std::wstring wide = L"default";
    // The wide and the narrow overload are each checked for both a missing and a present name.
    std::string narrow = "default";
    group.ReadValue(L"missing", wide);
    group.ReadValue(L"missing", narrow);
    EXPECT_EQ(L"default", wide);
    EXPECT_EQ("default", narrow);
    group.ReadValue(L"s", wide);
    group.ReadValue(L"s", narrow);
    EXPECT_EQ(L"text", wide);
    EXPECT_EQ("text", narrow);

    Vector<float> vector(4.0f, 4.0f);
    group.ReadValue(L"missing", vector);
    // The default survives a missing name, while GetVectorValue gives (0, 0) for one.
    EXPECT_EQ(Vector<float>(4.0f, 4.0f), vector);
}

TEST(SettingsValues, WarnsAboutATextThatIsNotANumber)
{
    // The recorder has to exist before the getter runs, or the warning would go unrecorded.
    test::CLogRecorder log;
    CSettingsGroup group;
    group.AddValue(L"count", L"ten");
    EXPECT_EQ(0, group.GetIntValue(L"count"));
    // Sync comes before the records are read, and a failure ends the test here, as the checks
    // below would mean nothing.
    ASSERT_TRUE(log.Sync());
    const std::vector<test::CLogRecorder::Record> records = log.Records();
    // Fatal, because the checks below index the first record. It also shows that one bad read
    // warns once.
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"core", records[0].Channel);
    EXPECT_EQ(20u, records[0].Level);
    // The message names the setting and quotes its raw text, so the wrong entry can be found from
    // the log alone.
    EXPECT_EQ(L"The value of 'count' is not a number: 'ten'", records[0].Text);
}

TEST(SettingsValues, ReadsFromTheLoadingThreadToo)
{
    CSettingsGroup group;
    // The value is added before the second thread starts, so the threads overlap in reading only.
    group.AddValue(L"path", L"images\\bg.png");
    std::wstring other;
    // Each thread writes to a string of its own, which leaves the group as the one object both use
    // at the same time.
    std::thread reader([&] {
        for (int i = 0; i < 1000; ++i)
            other = group.GetStringValue(L"path");
    });
    std::wstring mine;
    for (int i = 0; i < 1000; ++i)
        mine = group.GetStringValue(L"path");
    // The join must come before the other thread's string is read, or the check would race with
    // its last write.
    reader.join();
    EXPECT_EQ(L"images\\bg.png", mine);
    EXPECT_EQ(L"images\\bg.png", other);
}

}  // namespace
}  // namespace oxel::misc
