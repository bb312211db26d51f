// The game's helpers: random numbers over the runtime's generator, ints brought into range,
// the "Constants" group and the GUID text.
#include "game/misc/Constants.h"
#include "game/misc/GUIDText.h"
#include "game/misc/GameMath.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/misc/RuntimeRandom.h"
#include "platform/win32/Types.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

using namespace brim;

namespace {

constexpr int Draws = 20000;

// The seed after which the runtime's generator draws its largest value, 32767: the state
// then has the bits 0x7fff in 16 to 30. Found by inverting state * 214013 + 2531011.
uint32_t SeedBeforeTheLargestDraw()
{
    constexpr uint32_t multiplier = 214013;
    uint32_t inverse = multiplier;              // Newton's steps for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - multiplier * inverse;
    const uint32_t wanted = 0x7fff0000u;
    return (wanted - 2531011u) * inverse;
}

TEST(GameMisc, RandomOfOneOrLessIsAlwaysZero)
{
    oxel::misc::RuntimeSrand(12345);
    for (int i = 0; i < Draws; ++i)
    {
        ASSERT_EQ(0, misc::Random(1)) << "draw " << i;
        ASSERT_EQ(0, misc::Random(0)) << "draw " << i;
        ASSERT_EQ(0, misc::Random(-3)) << "draw " << i;
    }
}

TEST(GameMisc, RandomNumbersStayInTheirRangesAndReachBothEnds)
{
    oxel::misc::RuntimeSrand(777);
    std::set<int> seen;
    for (int i = 0; i < Draws; ++i)
    {
        const int index = misc::Random(7);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 7);
        seen.insert(index);
        const int ranged = misc::RandomRange(-2, 2);
        ASSERT_GE(ranged, -2);
        ASSERT_LE(ranged, 2);
        const float unit = misc::Random();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
    }
    EXPECT_EQ(7u, seen.size());

    // The largest draw still maps below n, and to exactly 1 for the float.
    const uint32_t seed = SeedBeforeTheLargestDraw();
    oxel::misc::RuntimeSrand(seed);
    ASSERT_EQ(oxel::misc::RuntimeRandMax, oxel::misc::RuntimeRand());
    for (int n : {2, 7, 1000, 32768})
    {
        oxel::misc::RuntimeSrand(seed);
        EXPECT_EQ(n - 1, misc::Random(n)) << "n = " << n;
    }
    oxel::misc::RuntimeSrand(seed);
    EXPECT_EQ(1.0f, misc::Random());
}

TEST(GameMisc, ASeedRepeatsItsDraws)
{
    oxel::misc::RuntimeSrand(42);
    const int first = misc::Random(1000);
    const oxel::misc::Vector<float> vector = misc::RandomVector();
    oxel::misc::RuntimeSrand(42);
    EXPECT_EQ(first, misc::Random(1000));
    EXPECT_EQ(vector.X, misc::Random());
    EXPECT_EQ(vector.Y, misc::Random());
}

TEST(GameMisc, GuidTextKeepsEveryFieldAtItsFullWidth)
{
    struct Case
    {
        GUID Guid;
        const wchar_t* Text;
    };
    // Without the leading zeros these two would share one text, and so one profile's files.
    const Case cases[] = {
        {{0x00c0ffee, 0x0a1b, 0x0001, {0x00, 0x0f, 0x10, 0xff, 0x01, 0x20, 0x0a, 0xb0}},
         L"00c0ffee" L"0a1b" L"0001" L"00" L"0f" L"10" L"ff" L"01" L"20" L"0a" L"b0"},
        {{0x1, 0x1, 0x234, {0, 0, 0, 0, 0, 0, 0, 0}}, L"00000001" L"0001" L"0234" L"0000000000000000"},
        {{0x1, 0x12, 0x34, {0, 0, 0, 0, 0, 0, 0, 0}}, L"00000001" L"0012" L"0034" L"0000000000000000"},
        {{0xffffffff, 0xffff, 0xffff, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
         L"ffffffffffffffffffffffffffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Text, misc::GUIDToString(c.Guid));

    constexpr size_t Count = 100000;
    std::set<std::wstring> made;
    for (size_t i = 0; i < Count; ++i)
    {
        const std::wstring text = misc::CreateGUIDString();
        ASSERT_EQ(32u, text.size()) << text;
        ASSERT_EQ(std::wstring::npos, text.find_first_not_of(L"0123456789abcdef")) << text;
        made.insert(text);
    }
    EXPECT_EQ(Count, made.size()) << "every GUID text is new";
}

TEST(GameMisc, AngleDistanceTakesTheShorterWayRound)
{
    struct Case { float A, B, Distance; };
    const Case cases[] = {
        {0.1f, 6.2f, 0.1831853f},               // across 0: not 6.1
        {6.2f, 0.1f, 0.1831853f},
        {1.0f, 2.5f, 1.5f},
        {0.0f, 3.1415927f, 3.1415927f},         // half a turn either way
        {0.5f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.A << " and " << c.B);
        EXPECT_NEAR(c.Distance, misc::AngleDistance(c.A, c.B), 1e-5f);
    }
}

// Scores and counts are summed and multiplied wide; the result comes back saturated.
TEST(GameMisc, ClampToIntSaturatesAtTheEndsOfTheIntRange)
{
    struct Case { int64_t Value; int Expected; };
    const Case cases[] = {
        {0, 0},
        {-5, -5},
        {2147483647, 2147483647},
        {2147483648, 2147483647},               // one past the top
        {-2147483648LL, -2147483647 - 1},
        {-2147483649LL, -2147483647 - 1},       // one past the bottom
        {INT64_MAX, 2147483647},
        {INT64_MIN, -2147483647 - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "value " << c.Value);
        EXPECT_EQ(c.Expected, misc::ClampToInt(c.Value));
    }
}

TEST(GameMisc, ConstantsAreTheApplicationsDirectChildOrTheEmptyGroup)
{
    const oxel::core::CSettingsGroup& empty = oxel::core::CSettingsGroup::GetEmptyGroup();
    EXPECT_EQ(&empty, &misc::GetConstants());           // no application

    oxel::test::CTempDir folder;
    oxel::core::CApplication application;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Only a root "Constants" counts, not one nested in another file.
    ASSERT_TRUE(application.GetSettings().LoadXml(
        folder.Write("other.xml", declaration + "<Other><Constants nested=\"true\"/></Other>").wstring()));
    EXPECT_EQ(&empty, &misc::GetConstants());

    ASSERT_TRUE(application.GetSettings().LoadXml(
        folder.Write("constants.xml", declaration + "<Constants hint_on_field=\"5\"/>").wstring()));
    EXPECT_EQ(5, misc::GetConstants().GetIntValue(L"hint_on_field"));
}

}  // namespace
