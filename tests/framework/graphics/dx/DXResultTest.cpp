// Names of device result codes and the failure reports built from them.
#include "framework/graphics/dx/DXResult.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>


namespace oxel::graphics {
namespace {

// Follows a device result code on its way to a log record: the lookup of its name, the split
// between success and failure, the text built from operation and name, and last the record itself.
// Codes are written as unsigned hexadecimal and cast to HRESULT, because a failure has the top bit
// set and is negative as a signed 32-bit value.
TEST(DXResult, NamesTheCodesOfDirectDrawAndDirect3DSeven)
{
    struct Case { uint32_t Code; const char* Name; };
    const Case cases[] = {
        {0x887601C2, "DDERR_SURFACELOST"},
        {0x8876024E, "DDERR_UNSUPPORTEDMODE"},
        {0x8876024B, "DDERR_WRONGMODE"},
        {0x80070057, "DDERR_INVALIDPARAMS"},        // generic codes keep DirectDraw's names
        {0x80004001, "DDERR_UNSUPPORTED"},
        {0x800401F0, "DDERR_NOTINITIALIZED"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x887602BC, "D3DERR_BADMAJORVERSION"},
        {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
    };
    for (const Case& c : cases)
    {
        // Puts the code in the message of a failed expectation, which would otherwise not tell
        // which row it came from.
        SCOPED_TRACE(testing::Message() << std::hex << c.Code);
        std::string name;
        EXPECT_TRUE(GetDXErrorName(static_cast<HRESULT>(c.Code), name));
        EXPECT_EQ(c.Name, name);
    }
}

TEST(DXResult, LeavesTheNameAloneForCodesOutsideTheTable)
{
    // Codes of Direct3D 9 alone: device lost, not reset, invalid call.
    for (uint32_t code : {0x88760868u, 0x88760869u, 0x8876086Cu, 0u})
    {
        // Preset so that an untouched string can be told from one that was cleared. Zero, the
        // success code, has no name either.
        std::string name = "before";
        EXPECT_FALSE(GetDXErrorName(static_cast<HRESULT>(code), name)) << std::hex << code;
        EXPECT_EQ("before", name);
    }
}

TEST(DXResult, ReportsOnlyFailures)
{
    EXPECT_FALSE(CheckDXResult(0, L"Create surface", 30));
    EXPECT_FALSE(CheckDXResult(1, L"Create surface", 30));
    // The largest positive HRESULT: the sign decides, so nonzero values such as 1 still count as
    // success.
    EXPECT_FALSE(CheckDXResult(0x7FFFFFFF, L"Create surface", 30));
    EXPECT_TRUE(CheckDXResult(static_cast<HRESULT>(0x8876024E), L"Create surface", 30));
}

TEST(DXResult, JoinsTheOperationAndTheName)
{
    EXPECT_EQ(L"Create surface failed, result: DDERR_UNSUPPORTEDMODE",
              DXFailureText(static_cast<HRESULT>(0x8876024E), L"Create surface"));
    EXPECT_EQ(L"Present failed, result: DDERR_SURFACELOST", DXFailureText(static_cast<HRESULT>(0x887601C2), L"Present"));
    // A code without a name is given in hexadecimal, never with another code's name.
    EXPECT_EQ(L"Present failed, result: 0x88760868", DXFailureText(static_cast<HRESULT>(0x88760868), L"Present"));
}

// The record as the logging service receives it: channel, level and text.
TEST(DXResult, LogsFailuresOnTheGraphicsChannelAtTheCallersLevel)
{
    test::CLogRecorder log;
    EXPECT_FALSE(CheckDXResult(0, L"Create surface", 30));
    EXPECT_TRUE(CheckDXResult(static_cast<HRESULT>(0x8876024E), L"Create surface", 30));
    // A nonzero success must leave no record, so four calls give two records.
    EXPECT_FALSE(CheckDXResult(5, L"Present", 30));
    EXPECT_TRUE(CheckDXResult(static_cast<HRESULT>(0x887601C2), L"Present", 10));
    ASSERT_TRUE(log.Sync());
    const std::vector<test::CLogRecorder::Record> records = log.Records();
    // Stops the test here on a wrong count, since records[0] and records[1] are indexed below.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(L"graphics", records[0].Channel);
    EXPECT_EQ(30u, records[0].Level);
    EXPECT_EQ(L"Create surface failed, result: DDERR_UNSUPPORTEDMODE", records[0].Text);
    EXPECT_EQ(L"graphics", records[1].Channel);
    // Differs from the first record's 30, so a fixed level would not pass.
    EXPECT_EQ(10u, records[1].Level);
    EXPECT_EQ(L"Present failed, result: DDERR_SURFACELOST", records[1].Text);
}

}  // namespace
}  // namespace oxel::graphics
