// The one deadline of each test's waits.
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace oxel::test {

namespace {

using Clock = std::chrono::steady_clock;

// Set at the test's start; a wait may come from any thread of the test.
std::atomic<Clock::rep> g_TestStart{Clock::now().time_since_epoch().count()};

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
                                       std::chrono::milliseconds(ProcessTestLimitMs() / 5 * 4);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0u : uint32_t(std::min<long long>(left, _ms));
}

}  // namespace

uint32_t ProcessTestLimitMs()
{
    return uint32_t(OXEL_PROCESS_TEST_LIMIT_S) * 1000u;
}

void KeepTestDeadlines()
{
    testing::UnitTest::GetInstance()->listeners().Append(new CTestStart);      // owned by gtest
    g_CutToTestDeadline = CutToTestDeadline;
}

}  // namespace oxel::test
