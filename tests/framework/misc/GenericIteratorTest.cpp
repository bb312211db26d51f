// Generic iterators over the framework's lists: the walk, reads at the end, and how long a
// position lasts.
#include "framework/misc/GenericIterator.h"
#include "tests/support/AssertReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

using namespace oxel::misc;

// Checks CGenericIterator and CConstGenericIterator, which walk a list together with a
// CListVersion that belongs to it. Inserting and sorting touch the list alone, but removals go
// through the version's Erase or RemoveIf, and replacing all elements is followed by Change, so
// that iterators on lost elements turn stale. A stale iterator counts as being at its end, and a
// read at the end reports an assertion and gives an empty value.
TEST(GenericIterator, WalksAListToItsEnd)
{
    std::list<int> values = {1, 2, 3};
    const CListVersion version;
    int steps = 0;
    for (CGenericIterator<std::list<int>> it(values, version); !it.IsEnd(); it.Next())
    {
        // Get gives a reference, so this changes the list itself, as the comparison after the loop
        // shows.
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
    // An iterator made without arguments has no list at all and must answer without one.
    EXPECT_TRUE(CGenericIterator<std::list<int>>().IsEnd());
    EXPECT_TRUE(CConstGenericIterator<std::list<int>>().IsEnd());
    std::list<int> empty;
    const CListVersion version;
    EXPECT_TRUE(CGenericIterator<std::list<int>>(empty, version).IsEnd());

    oxel::test::CExpectAssertReports reports{"!IsEnd()", 1};
    CGenericIterator<std::list<int>> it(empty, version);
    it.Next();                                  // reported, stays at the end
    EXPECT_TRUE(it.IsEnd());
    EXPECT_EQ(1u, reports.Count());
}

TEST(GenericIterator, ReadingAtTheEndReportsAndGivesTheEmptyValue)
{
    // Scripts reach iterators, so a read at the end must never touch the list's end node.
    std::list<std::string> names = {"first"};
    const CListVersion version;
    CGenericIterator<std::list<std::string>> it(names, version);
    // Steps off the only element onto the end. This is a valid step and makes no report; only a
    // further one would.
    it.Next();
    CConstGenericIterator<std::list<std::string>> read(names, version);
    ++read;
    // Seven reports: one for each of the five cases, one for the write through Get and one for the
    // read after it.
    oxel::test::CExpectAssertReports reports{"!IsEnd()", 7};
    // Read returns the string by value, so the result outlives the temporary iterators of the last
    // two cases.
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
    EXPECT_EQ(5u, reports.Count());
    it.Get() = "written at the end";            // goes nowhere the next read sees
    EXPECT_EQ("", it.Get());
    EXPECT_EQ((std::list<std::string>{"first"}), names);
}

// A position stays on its element whatever else comes or goes, and is stale only once its own
// element leaves the list, every element is replaced, or the list goes.
TEST(GenericIterator, APositionLastsAsLongAsItsElement)
{
    using List = std::list<int>;
    // One change made to the list 1, 2, 3, 4 while two iterators stand on the 2, which Change gets
    // as _at.
    struct Case
    {
        const char* Label;
        std::function<void(List&, CListVersion&, List::iterator _at)> Change;
        bool Stale;
        int Next;               // the value one step on, when not stale
    };
    // Inserting and sorting a std::list leave its elements where they are in memory and only
    // relink them, so the position stays on the 2. Sorted backwards the list is 4, 3, 2, 1, and
    // the next value is 1.
    const Case cases[] = {
        {"an element inserted before it", [](List& _l, CListVersion&, List::iterator _at) { _l.insert(_at, 7); },
         false, 3},
        {"an element inserted after it",
         [](List& _l, CListVersion&, List::iterator _at) { _l.insert(std::next(_at), 7); }, false, 7},
        {"the next element removed",
         [](List& _l, CListVersion& _v, List::iterator _at) { _v.Erase(_l, std::next(_at)); }, false, 4},
        {"the elements before it removed",
         [](List& _l, CListVersion& _v, List::iterator) { _v.RemoveIf(_l, [](int _e) { return _e < 2; }); }, false,
         3},
        {"the list sorted backwards",
         [](List& _l, CListVersion&, List::iterator) { _l.sort(std::greater<int>()); }, false, 1},
        {"its own element removed", [](List& _l, CListVersion& _v, List::iterator _at) { _v.Erase(_l, _at); }, true,
         0},
        {"every element replaced",
         [](List& _l, CListVersion& _v, List::iterator) {
             _l.assign({1, 2, 3, 4});
             // The version cannot see what assign did to the list, so it must be told. Without
             // this call the iterators would still count as valid.
             _v.Change();
         },
         true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Label);
        List values = {1, 2, 3, 4};
        CListVersion version;
        CGenericIterator<List> it(values, version);
        it.Next();
        CConstGenericIterator<List> read(values, version);
        ++read;
        // The second element, the same one on which both iterators stand.
        c.Change(values, version, std::next(values.begin()));
        EXPECT_EQ(c.Stale, it.IsStale());
        EXPECT_EQ(c.Stale, it.IsEnd());
        EXPECT_EQ(c.Stale, read.IsEnd());
        // True on the first call for a stale iterator and false from then on, so a caller can
        // report a stale position once. For a position that still holds, both calls give false.
        EXPECT_EQ(c.Stale, it.FirstStaleUse());
        EXPECT_FALSE(it.FirstStaleUse()) << "reported once";
        // The element is gone, so there is nothing to read or step from.
        if (c.Stale)
            continue;
        EXPECT_EQ(2, it.Get());
        EXPECT_EQ(2, *read);
        it.Next();
        ASSERT_FALSE(it.IsEnd());
        EXPECT_EQ(c.Next, it.Get());
    }
}

TEST(GenericIterator, EveryPositionIsStaleOnceTheListWent)
{
    // Held by pointers so that the test can end the list and its version while the iterators live
    // on.
    auto values = std::make_unique<std::list<int>>(std::list<int>{1, 2});
    auto version = std::make_unique<CListVersion>();
    CGenericIterator<std::list<int>> it(*values, *version);
    CConstGenericIterator<std::list<int>> at_end(*values, *version);
    // Two steps over two elements bring this one to the end, where it stands on no element that
    // could be removed.
    ++at_end;
    ++at_end;
    // From here on the iterators must answer without the list or the version, as both are
    // destroyed.
    version.reset();
    values.reset();
    EXPECT_TRUE(it.IsStale());
    EXPECT_TRUE(it.IsEnd());
    // Staleness here comes from the version's end and not from a lost element, so it also holds
    // for an iterator past the last one.
    EXPECT_TRUE(at_end.IsStale());
    EXPECT_TRUE(at_end.IsEnd());
    // What WatchElement returns must also show that the element is gone.
    EXPECT_TRUE(it.WatchElement().expired());
}
