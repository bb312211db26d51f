// Generic iterators over the framework's lists.
#include "framework/misc/GenericIterator.h"

#include <gtest/gtest.h>

#include <list>

using namespace oxel::misc;

TEST(GenericIterator, WalksAListToItsEnd)
{
    std::list<int> values = {1, 2, 3};
    int steps = 0;
    for (CGenericIterator<std::list<int>> it(values); !it.IsEnd(); it.Next())
    {
        it.Get() *= 10;
        ++steps;
    }
    EXPECT_EQ(3, steps);
    EXPECT_EQ((std::list<int>{10, 20, 30}), values);

    int sum = 0;
    for (CConstGenericIterator<std::list<int>> it(values); !it.IsEnd(); ++it)
        sum += *it;
    EXPECT_EQ(60, sum);
}

TEST(GenericIterator, NoListAndAnEmptyListAreAtTheirEnd)
{
    EXPECT_TRUE(CGenericIterator<std::list<int>>().IsEnd());
    EXPECT_TRUE(CConstGenericIterator<std::list<int>>().IsEnd());
    std::list<int> empty;
    EXPECT_TRUE(CGenericIterator<std::list<int>>(empty).IsEnd());

    const uint32_t reports = GetAssertReportCount();
    CGenericIterator<std::list<int>> it(empty);
    it.Next();                                  // reported, stays at the end
    EXPECT_TRUE(it.IsEnd());
    EXPECT_EQ(reports + 1, GetAssertReportCount());
}
