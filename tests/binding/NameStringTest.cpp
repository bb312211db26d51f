/*
 * Checks that NameString picks inline or heap storage by length alone, through construction,
 * copying, assignment and joining, and that its ordering suits sorted containers.
 */
#include "binding/NameString.h"

#include <gtest/gtest.h>

#include <string>

namespace tether::impl {
namespace {

TEST(NameString, KeepsThirteenCharactersInlineAndFourteenOnTheHeap)
{
    struct Case { const char* Text; bool Inline; };
    const Case cases[] = {
        {"", true},
        {"abcdefghijklm", true},     // 13 characters and the zero fill the 14-byte area
        {"abcdefghijklmn", false},   // 14 characters need a heap copy
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Text);
        const NameString name(c.Text);
        EXPECT_EQ(c.Inline, name.IsInline());
        EXPECT_STREQ(c.Text, name.c_str());
        EXPECT_EQ(std::string(c.Text).size(), name.length());

        NameString copy(name);
        EXPECT_STREQ(c.Text, copy.c_str());
        // Longer than 13 characters, so assigning a short name also covers the move from heap
        // storage back to inline.
        NameString assigned("a name long enough for the heap");
        assigned = name;
        EXPECT_STREQ(c.Text, assigned.c_str());
        EXPECT_EQ(c.Inline, assigned.IsInline());
    }
}

TEST(NameString, ConcatenatesAcrossTheBoundary)
{
    const NameString inline_part("abcdefghijklm");
    const NameString joined = inline_part + "." + NameString("abcdefghijklmn");
    EXPECT_STREQ("abcdefghijklm.abcdefghijklmn", joined.c_str());
    // 13 + 1 + 14 characters.
    EXPECT_EQ(28, joined.length());
    EXPECT_FALSE(joined.IsInline());
    // One character takes a full inline name to 14, the first length that needs the heap.
    EXPECT_STREQ("abcdefghijklmn", (NameString("abcdefghijklm") + "n").c_str());
}

TEST(NameString, OrdersByLengthFirst)
{
    const NameLess less;
    // Length decides before the alphabet: 2 characters come before 3. Letters count only between
    // names of equal length.
    EXPECT_TRUE(less(NameString("zz"), NameString("aaa")));
    EXPECT_TRUE(less(NameString("ab"), NameString("ac")));
    // A strict ordering must not put a name before its equal, or sorted containers would
    // misbehave.
    EXPECT_FALSE(less(NameString("ab"), NameString("ab")));
    EXPECT_TRUE(NameString("ab") == NameString("ab"));
}

}  // namespace
}  // namespace tether::impl
