// The one deadline of each test's waits.
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

namespace oxel::test {

namespace {

using Clock = std::chrono::steady_clock;

// Set at the test's start; a wait may come from any thread of the test.
std::atomic<Clock::rep> g_TestStart{Clock::now().time_since_epoch().count()};
// The test's own limit, read once by KeepTestDeadlines.
std::atomic<uint32_t> g_TestLimitMs{0};

class CTestStart : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override { g_TestStart = Clock::now().time_since_epoch().count(); }
};

uint32_t CutToTestDeadline(uint32_t _ms)
{
    // A fifth of the limit is left for what follows the last wait: stopping the programs still
    // running (seconds each) and the test's own checks.
    const Clock::time_point deadline = Clock::time_point(Clock::duration(g_TestStart.load())) +
                                       std::chrono::milliseconds(g_TestLimitMs.load() / 5 * 4);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0u : uint32_t(std::min<long long>(left, _ms));
}

}  // namespace

uint32_t ProcessTestLimitMs()
{
    return uint32_t(OXEL_PROCESS_TEST_LIMIT_S) * 1000u;
}

uint32_t TestLimitMs()
{
    const char* given = std::getenv("OXEL_TEST_LIMIT_S");
    if (given == nullptr || *given == '\0')
        return ProcessTestLimitMs();
    char* end = nullptr;
    const unsigned long seconds = std::strtoul(given, &end, 10);
    // A limit that is no number, or beyond what the milliseconds hold, counts as none given.
    if (*end != '\0' || seconds == 0 || seconds > std::numeric_limits<uint32_t>::max() / 1000u)
        return ProcessTestLimitMs();
    return uint32_t(seconds) * 1000u;
}

void KeepTestDeadlines()
{
    g_TestLimitMs = TestLimitMs();
    testing::UnitTest::GetInstance()->listeners().Append(new CTestStart);      // owned by gtest
    g_CutToTestDeadline = CutToTestDeadline;
}

}  // namespace oxel::test
