// Generic iterators over the framework's lists.
#include "framework/misc/GenericIterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>

using namespace oxel::misc;

TEST(GenericIterator, WalksAListToItsEnd)
{
    std::list<int> values = {1, 2, 3};
    const CListVersion version;
    int steps = 0;
    for (CGenericIterator<std::list<int>> it(values, version); !it.IsEnd(); it.Next())
    {
        it.Get() *= 10;
        ++steps;
    }
    EXPECT_EQ(3, steps);
    EXPECT_EQ((std::list<int>{10, 20, 30}), values);

    int sum = 0;
    for (CConstGenericIterator<std::list<int>> it(values, version); !it.IsEnd(); ++it)
        sum += *it;
    EXPECT_EQ(60, sum);
}

TEST(GenericIterator, NoListAndAnEmptyListAreAtTheirEnd)
{
    EXPECT_TRUE(CGenericIterator<std::list<int>>().IsEnd());
    EXPECT_TRUE(CConstGenericIterator<std::list<int>>().IsEnd());
    std::list<int> empty;
    const CListVersion version;
    EXPECT_TRUE(CGenericIterator<std::list<int>>(empty, version).IsEnd());

    const uint32_t reports = GetAssertReportCount();
    CGenericIterator<std::list<int>> it(empty, version);
    it.Next();                                  // reported, stays at the end
    EXPECT_TRUE(it.IsEnd());
    EXPECT_EQ(reports + 1, GetAssertReportCount());
}

TEST(GenericIterator, ReadingAtTheEndReportsAndGivesTheEmptyValue)
{
    // Scripts reach iterators, so a read at the end must never touch the list's end node.
    std::list<std::string> names = {"first"};
    const CListVersion version;
    CGenericIterator<std::list<std::string>> it(names, version);
    it.Next();
    CConstGenericIterator<std::list<std::string>> read(names, version);
    ++read;
    const uint32_t reports = GetAssertReportCount();
    struct Case { const char* Label; std::function<std::string()> Read; };
    const Case cases[] = {
        {"Get", [&] { return it.Get(); }},
        {"const Get", [&] { return read.Get(); }},
        {"operator*", [&] { return *read; }},
        {"no list", [] { return CGenericIterator<std::list<std::string>>().Get(); }},
        {"no list, const", [] { return *CConstGenericIterator<std::list<std::string>>(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ("", c.Read());
    }
    EXPECT_EQ(reports + 5, GetAssertReportCount());
    it.Get() = "written at the end";            // goes nowhere the next read sees
    EXPECT_EQ("", it.Get());
    EXPECT_EQ((std::list<std::string>{"first"}), names);
}
