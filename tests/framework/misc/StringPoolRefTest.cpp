// The permanent pool of identifiers.
#include "framework/misc/StringPoolRef.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace oxel::misc;

TEST(StringPoolRef, EqualTextsShareOneCopy)
{
    const std::wstring text = L"images\\a.png";
    const CStringPoolRef a(text);
    const CStringPoolRef b(L"images\\a.png");
    // The addresses are compared, not the texts: GetString returns a reference to the pooled
    // string itself.
    EXPECT_EQ(&a.GetString(), &b.GetString());
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == text);
    EXPECT_EQ(&CStringPoolRef::Intern(text), &a.GetString());
    // A default reference and one made from a null pointer share the same empty string.
    EXPECT_EQ(&CStringPoolRef().GetString(), &CStringPoolRef(static_cast<const wchar_t*>(nullptr)).GetString());
    EXPECT_EQ(L"", CStringPoolRef().GetString());
}

TEST(StringPoolRef, OrdersByText)
{
    // The set sorts by the reference's own ordering, so "abc" comes out only if that compares
    // texts and not addresses.
    const std::set<CStringPoolRef> names = {CStringPoolRef(L"b"), CStringPoolRef(L"a"), CStringPoolRef(L"c")};
    std::wstring joined;
    for (const CStringPoolRef& name : names)
        joined += name.GetString();
    EXPECT_EQ(L"abc", joined);
}

TEST(StringPoolRef, ThreadsInterningTogetherGetOneCopy)
{
    // Each thread writes its own slot of a vector that never grows, so the slots need no lock.
    std::vector<const std::wstring*> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([t, &seen] {
            // The threads intern the same 2000 texts at once, so they compete to add the same
            // entries.
            for (int i = 0; i < 2000; ++i)
                CStringPoolRef(L"id" + std::to_wstring(i));
            // The reference dies at the end of this statement, but the pooled string stays, so the
            // address can still be compared later.
            seen[t] = &CStringPoolRef(L"id1999").GetString();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::wstring* copy : seen)
        EXPECT_EQ(seen[0], copy);
}
