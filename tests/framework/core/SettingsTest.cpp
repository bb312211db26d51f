// The settings tree: loading files into it, named objects, the lookup pairs and the changes.
#include "framework/core/Settings.h"

#include "tests/support/AssertReports.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace oxel::core {
namespace {

const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Loads XML texts, each from a file of its own, into a fresh tree.
class SettingsTest : public testing::Test
{
protected:
    test::CTempDir m_Folder;
    CSettings m_Settings;
    int m_Files = 0;

    bool Load(const std::string& _body)
    {
        const auto path = m_Folder.Write("file" + std::to_string(m_Files++) + ".xml", Declaration + _body);
        return m_Settings.LoadXml(path.wstring());
    }
};

// A tree whose group r holds a, b, c and d, and a group outside it that holds x.
struct TwoParents
{
    TwoParents()
    {
        const std::string file = Declaration + "<r><a/><b/><c/><d/></r>";
        EXPECT_TRUE(Settings.LoadXmlBytes(file.data(), static_cast<uint32_t>(file.size())));
        Parent = Settings.GetChildRef(L"r");
        Other.AddChild(boost::shared_ptr<CSettingsGroup>(new CSettingsGroup(L"x")));
    }

    CSettings Settings;
    CSettingsGroup* Parent = nullptr;           // r, null when the tree did not load
    CSettingsGroup Other{L"other"};
};

TEST_F(SettingsTest, AppendsEachFilesRootAsOneMoreChild)
{
    ASSERT_TRUE(Load("<Settings from=\"first\"><a/></Settings>"));
    ASSERT_TRUE(Load("<Settings from=\"second\"><a/></Settings>"));
    EXPECT_EQ(2u, m_Settings.EnumChildren(L"Settings"));
    EXPECT_EQ(2u, m_Settings.EnumChildren());
    EXPECT_EQ(L"first", m_Settings.GetChild(L"Settings").GetValue(L"from"));
    EXPECT_EQ(L"second", m_Settings.GetChild(L"Settings").GetNextSibling().GetValue(L"from"));
    EXPECT_EQ(1u, m_Settings.GetChild(L"Settings").EnumChildren());
    EXPECT_EQ(&m_Settings, m_Settings.GetChild(L"Settings").GetParent());
}

TEST_F(SettingsTest, RegistersTheChildrenOfANamedObjectUnderItsName)
{
    ASSERT_TRUE(Load("<units><NAMED_OBJECT Name=\"hero\" extra=\"ignored\"><ship speed=\"2\"/><boat/></NAMED_OBJECT>"
                     "<named_object name=\"villain\"><raft/></named_object></units>"));
    const CSettingsGroup& units = m_Settings.GetChild(L"units");
    EXPECT_EQ(3u, units.EnumChildren());
    EXPECT_EQ(nullptr, units.GetChildRef(L"named_object"));
    EXPECT_EQ(nullptr, units.GetChildRef(L"NAMED_OBJECT"));
    ASSERT_EQ(3u, units.GetNamedChildren().size());
    EXPECT_EQ(L"hero", units.GetNamedChildren()[0].Name.GetString());
    EXPECT_EQ(L"hero", units.GetNamedChildren()[1].Name.GetString());
    EXPECT_EQ(L"ship", units.GetNamedChild(L"hero").GetName());
    EXPECT_EQ(L"2", units.GetNamedChild(L"hero").GetValue(L"speed"));
    EXPECT_EQ(L"raft", units.GetNamedChild(L"villain").GetName());
    EXPECT_EQ(L"villain", m_Settings.GetChild(L"units").GetNamedChildren()[2].Name.GetString());
    EXPECT_EQ(nullptr, m_Settings.GetNamedChildRef(L"hero"));
}

TEST_F(SettingsTest, KeepsUnusualNamedObjectsWithoutFailing)
{
    EXPECT_TRUE(Load("<named_object name=\"top\"><a/></named_object>"));
    EXPECT_TRUE(Load("<r><named_object><b/></named_object><named_object name=\"o\"><named_object name=\"i\"><c/>"
                     "</named_object></named_object></r>"));
    EXPECT_NE(nullptr, m_Settings.GetChildRef(L"a"));
    const CSettingsGroup& r = m_Settings.GetChild(L"r");
    EXPECT_EQ(2u, r.EnumChildren());
    EXPECT_EQ(L"c", r.GetNamedChild(L"i").GetName());
}

TEST_F(SettingsTest, GivesNullOrTheSharedEmptyGroupForMissingGroups)
{
    ASSERT_TRUE(Load("<root><a/><b/></root>"));
    const CSettingsGroup& root = m_Settings.GetChild(L"root");
    EXPECT_EQ(nullptr, root.GetChildRef(L"missing"));
    const CSettingsGroup& missing = root.GetChild(L"missing");
    EXPECT_EQ(&CSettingsGroup::GetEmptyGroup(), &missing);
    EXPECT_EQ(L"", missing.GetValue(L"anything"));
    EXPECT_EQ(nullptr, missing.GetFirstChildRef());
    EXPECT_EQ(&CSettingsGroup::GetEmptyGroup(), &missing.GetChild(L"a").GetFirstChild());
    EXPECT_EQ(&CSettingsGroup::GetEmptyGroup(), &root.GetNamedChild(L"a"));

    EXPECT_EQ(L"a", root.GetFirstChild().GetName());
    EXPECT_EQ(L"b", root.GetFirstChild().GetNextSibling().GetName());
    EXPECT_EQ(nullptr, root.GetChild(L"b").GetNextSiblingRef());       // the last child
    EXPECT_EQ(nullptr, m_Settings.GetNextSiblingRef());                // a root

    boost::shared_ptr<CSettingsGroup> unnamed(new CSettingsGroup());
    boost::shared_ptr<CSettingsGroup> after(new CSettingsGroup(L"after"));
    m_Settings.AddChild(unnamed);
    m_Settings.AddChild(after);
    EXPECT_EQ(nullptr, unnamed->GetNextSiblingRef());                  // an empty name has no siblings
}

// A walk over siblings (GetFirstChildRef, then GetNextSiblingRef) while groups are added and
// removed: each step goes on from where the group stands now, and the remaining groups keep
// their order.
TEST_F(SettingsTest, WalksSiblingsThroughChangesMadeOnTheWay)
{
    using Change = void (*)(CSettingsGroup& _parent, CSettingsGroup& _other, CSettingsGroup& _at);
    const struct
    {
        const char* What;
        const wchar_t* At;                      // the group at which the change is made
        Change Make;
        const wchar_t* Walked;                  // the names walked, in order
        const wchar_t* Left;                    // the parent's children after the walk
    } cases[] = {
        {"no change", L"b", [](CSettingsGroup&, CSettingsGroup&, CSettingsGroup&) {}, L"abcd", L"abcd"},
        {"an earlier sibling removed", L"c",
         [](CSettingsGroup& _parent, CSettingsGroup&, CSettingsGroup&) {
             _parent.RemoveChild(_parent.GetChildRef(L"a"));
         },
         L"abcd", L"bcd"},
        {"the next sibling removed", L"b",
         [](CSettingsGroup& _parent, CSettingsGroup&, CSettingsGroup&) {
             _parent.RemoveChild(_parent.GetChildRef(L"c"));
         },
         L"abd", L"abd"},
        {"the group itself removed", L"b",
         [](CSettingsGroup& _parent, CSettingsGroup&, CSettingsGroup& _at) { _parent.RemoveChild(&_at); }, L"ab",
         L"acd"},
        {"all before it removed", L"d",
         [](CSettingsGroup& _parent, CSettingsGroup&, CSettingsGroup&) {
             for (const wchar_t* name : {L"b", L"a", L"c"})
                 _parent.RemoveChild(_parent.GetChildRef(name));
         },
         L"abcd", L"d"},
        {"a sibling added at the end", L"b",
         [](CSettingsGroup& _parent, CSettingsGroup&, CSettingsGroup&) {
             _parent.AddChild(boost::shared_ptr<CSettingsGroup>(new CSettingsGroup(L"e")));
         },
         L"abcde", L"abcde"},
        // Its previous parent is not told: the walk goes on in the new one, where it is last.
        {"the group taken into another", L"b",
         [](CSettingsGroup&, CSettingsGroup& _other, CSettingsGroup& _at) {
             _other.AddChild(_at.shared_from_this());
         },
         L"ab", L"abcd"},
        // Added again: it counts from its new place, so the walk ends instead of going round.
        {"the group added again", L"b",
         [](CSettingsGroup& _parent, CSettingsGroup&, CSettingsGroup& _at) {
             _parent.AddChild(_at.shared_from_this());
         },
         L"ab", L"abcdb"},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        TwoParents tree;
        ASSERT_NE(nullptr, tree.Parent);
        CSettingsGroup& parent = *tree.Parent;
        std::wstring walked;
        // Held until the next step is taken: a group removed from the tree still takes it.
        boost::shared_ptr<CSettingsGroup> held;
        for (CSettingsGroup* group = parent.GetFirstChildRef(); group; group = group->GetNextSiblingRef())
        {
            held = group->shared_from_this();
            walked += group->GetName();
            if (group->GetName() == one.At)
                one.Make(parent, tree.Other, *group);
        }
        EXPECT_EQ(one.Walked, walked);
        std::wstring left;
        for (const auto& kept : parent.GetChildren())
            left += kept->GetName();
        EXPECT_EQ(one.Left, left);
        // Every group of the parent still steps to the one behind it (a group held twice steps
        // from its last place).
        const auto& children = parent.GetChildren();
        for (size_t i = 0; i < children.size(); ++i)
        {
            if (children[i]->GetParent() != &parent || std::find(children.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                                 children.end(), children[i]) != children.end())
                continue;
            EXPECT_EQ(i + 1 < children.size() ? children[i + 1].get() : nullptr, children[i]->GetNextSiblingRef())
                << i;
        }
    }
}

// A child whose subtree holds the group it is added to would make a tree without a bottom, which
// every deep lookup walks forever: it is refused with one report and nothing changes. The walk
// searches the child's subtree, so a cycle through a parent the group no longer names is seen.
TEST_F(SettingsTest, RefusesAChildWhoseSubtreeHoldsTheGroup)
{
    using Group = boost::shared_ptr<CSettingsGroup>;
    struct Tree
    {
        Group Top{new CSettingsGroup(L"top")};
        Group Middle{new CSettingsGroup(L"middle")};
        Group Bottom{new CSettingsGroup(L"bottom")};
        Group Leaf{new CSettingsGroup(L"leaf")};
        Group Other{new CSettingsGroup(L"other")};
        CSettingsGroup* Deepest = nullptr;      // the end of a chain below leaf, when one is built
        Tree()
        {
            Top->AddChild(Middle, L"middle");
            Middle->AddChild(Bottom, L"bottom");
            Bottom->AddChild(Leaf);
        }
    };
    struct Case
    {
        const char* Name;
        CSettingsGroup* (*Parent)(Tree& _tree);
        Group (*Child)(Tree& _tree);
        void (*Before)(Tree& _tree);            // what is done first, or null
    };
    const Case cases[] = {
        {"a group under itself", [](Tree& _t) { return _t.Top.get(); }, [](Tree& _t) { return _t.Top; }, nullptr},
        {"a group under its child", [](Tree& _t) { return _t.Middle.get(); }, [](Tree& _t) { return _t.Top; },
         nullptr},
        {"a group under its grandchild", [](Tree& _t) { return _t.Bottom.get(); }, [](Tree& _t) { return _t.Top; },
         nullptr},
        {"a group under its great-grandchild", [](Tree& _t) { return _t.Leaf.get(); },
         [](Tree& _t) { return _t.Top; }, nullptr},
        {"a group under a group 2,000 levels below its great-grandchild", [](Tree& _t) { return _t.Deepest; },
         [](Tree& _t) { return _t.Top; },
         [](Tree& _t) {
             _t.Deepest = _t.Leaf.get();
             for (int i = 0; i < 2000; ++i)
             {
                 boost::shared_ptr<CSettingsGroup> link(new CSettingsGroup(L"link"));
                 _t.Deepest->AddChild(link);
                 _t.Deepest = link.get();
             }
         }},
        {"a leaf under itself", [](Tree& _t) { return _t.Leaf.get(); }, [](Tree& _t) { return _t.Leaf; },
         nullptr},
        // Middle names only its last parent, other: a walk up from bottom never meets top.
        {"the first of two parents under the shared child's child", [](Tree& _t) { return _t.Bottom.get(); },
         [](Tree& _t) { return _t.Top; }, [](Tree& _t) { _t.Other->AddChild(_t.Middle); }},
        {"the first of two parents under the shared child", [](Tree& _t) { return _t.Middle.get(); },
         [](Tree& _t) { return _t.Top; }, [](Tree& _t) { _t.Other->AddChild(_t.Middle); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Tree tree;
        if (c.Before)
            c.Before(tree);
        CSettingsGroup* parent = c.Parent(tree);
        const size_t children = parent->GetChildren().size();
        CSettingsGroup* const old_parent = c.Child(tree)->GetParent();
        {
            test::CExpectAssertReports refused("!_child->HoldsInSubtree(this)", 1);
            parent->AddChild(c.Child(tree), L"again");
        }
        // A cycle taken would leave the lookups below without an end.
        ASSERT_EQ(children, parent->GetChildren().size());
        EXPECT_EQ(nullptr, parent->GetNamedChildRef(L"again"));
        EXPECT_EQ(old_parent, c.Child(tree)->GetParent());
        // The deep lookups end.
        EXPECT_EQ(nullptr, tree.Top->GetChildRef(L"missing", true));
        EXPECT_EQ(nullptr, tree.Other->GetChildRef(L"missing", true));
        CSettingsGroup copy;
        tree.Top->CopyTo(copy);
        EXPECT_EQ(1u, copy.EnumChildren());
    }

    // Not a cycle: a group added beside itself, twice to one parent, or to its sibling is taken.
    Tree tree;
    tree.Top->AddChild(tree.Middle);
    tree.Middle->AddChild(tree.Other);
    tree.Bottom->AddChild(tree.Other);
    EXPECT_EQ(2u, tree.Top->EnumChildren());
    EXPECT_EQ(tree.Bottom.get(), tree.Other->GetParent());
}

TEST_F(SettingsTest, KeepsRepeatedValuesAndReadsTheFirst)
{
    ASSERT_TRUE(Load("<e x=\"1\" y=\"a&amp;b\" x=\"2\" u=\"\xD0\x96\"/>"));
    const CSettingsGroup& e = m_Settings.GetChild(L"e");
    EXPECT_EQ(4u, e.EnumAttributes());
    EXPECT_EQ(L"1", e.GetValue(L"x"));
    EXPECT_EQ(L"a&b", e.GetValue(L"y"));
    EXPECT_EQ(L"\u0416", e.GetValue(L"u"));
    EXPECT_EQ(L"x", e.GetAttribute(2));
    EXPECT_EQ(L"", e.GetAttribute(4));
    EXPECT_TRUE(e.IsValue(L"u"));
    EXPECT_FALSE(e.IsValue(L"X"));
}

// A value is text in the encoding its file declares: UTF-8, or a code page the declaration names
// (the one the file was written with); any other declaration means this system's code page,
// UTF-8. Names and references read alike in all of them.
TEST_F(SettingsTest, DecodesValuesAsTheDeclarationSays)
{
    const struct
    {
        const char* Declaration;
        const char* Value;                      // the attribute's bytes
        const wchar_t* Text;
    } cases[] = {
        {"encoding=\"UTF-8\"", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", L"\u0418\u0432\u0430\u043D"},
        {"encoding=\"windows-1251\"", "\xC8\xE2\xE0\xED", L"\u0418\u0432\u0430\u043D"},
        {"encoding='Windows-1251'", "\xA8\xB8\xB9\x88\x98", L"\u0401\u0451\u2116\u20AC\u0098"},
        {"encoding=\"cp1251\"", "\xDF", L"\u042F"},
        {"encoding=\"ISO-8859-1\"", "Jos\xE9", L"Jos\u00E9"},
        {"encoding = 'iso-8859-1'", "\xC0&amp;&#xE9;\xFF", L"\u00C0&\u00E9\u00FF"},
        {"encoding=\"latin1\"", "\xA0", L"\u00A0"},
        {"", "Jos\xC3\xA9", L"Jos\u00E9"},
        {"encoding=\"Utf-8\"", "Jos\xC3\xA9", L"Jos\u00E9"},
        {"encoding=\"koi8-r\"", "\xE9", L"\uFFFD"},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.Declaration);
        const std::string file =
            std::string("<?xml version=\"1.0\" ") + one.Declaration + "?>\n<r><named_object name=\"" + one.Value +
            "\"><e v=\"" + one.Value + "\"/></named_object></r>";
        CSettings settings;
        ASSERT_TRUE(settings.LoadXmlBytes(file.data(), static_cast<uint32_t>(file.size())));
        const CSettingsGroup& r = settings.GetChild(L"r");
        EXPECT_EQ(one.Text, r.GetChild(L"e").GetValue(L"v"));
        EXPECT_EQ(L"v", r.GetChild(L"e").GetAttribute(0));
        EXPECT_EQ(L"e", r.GetNamedChild(one.Text).GetName());
    }
}

TEST_F(SettingsTest, ReadsEveryValueOfAFileWithManyRepeats)
{
    std::string body = "<r>";
    for (int i = 0; i < 3000; ++i)
        body += "<e i=\"" + std::to_string(i) + "\" m=\"" + std::to_string(i % 7) + "\" same=\"x\" again=\"x\" "
                "ref=\"a&amp;" + std::to_string(i % 3) + "\"/>";
    ASSERT_TRUE(Load(body + "</r>"));
    const CSettingsGroup& r = m_Settings.GetChild(L"r");
    ASSERT_EQ(3000u, r.EnumChildren(L"e"));
    int i = 0;
    for (const auto& e : r.GetChildren())
    {
        SCOPED_TRACE(testing::Message() << "element " << i);
        ASSERT_EQ(std::to_wstring(i), e->GetValue(L"i"));
        ASSERT_EQ(std::to_wstring(i % 7), e->GetValue(L"m"));
        ASSERT_EQ(L"x", e->GetValue(L"same"));
        ASSERT_EQ(L"x", e->GetValue(L"again"));
        ASSERT_EQ(L"a&" + std::to_wstring(i % 3), e->GetValue(L"ref"));
        ++i;
    }
}

TEST_F(SettingsTest, SearchesRecursivelyDepthFirstInPreOrder)
{
    ASSERT_TRUE(Load("<r><a><x id=\"deep\"/></a><x id=\"direct\"/><w id=\"1\"/><g><w id=\"2\"/></g></r>"));
    const CSettingsGroup& r = m_Settings.GetChild(L"r");
    EXPECT_EQ(L"direct", r.GetChild(L"x").GetValue(L"id"));
    EXPECT_EQ(L"deep", r.GetChild(L"x", true).GetValue(L"id"));
    EXPECT_EQ(L"deep", m_Settings.GetChild(L"x", true).GetValue(L"id"));
    EXPECT_EQ(nullptr, r.GetChildByAttributeRef(L"w", L"id", L"2"));
    EXPECT_EQ(L"g", r.GetChildByAttribute(L"w", L"id", L"2", true).GetParent()->GetName());
    EXPECT_EQ(nullptr, r.GetChildByAttributeRef(L"w", L"id", L"3", true));
}

TEST_F(SettingsTest, CopiesDeeplyBehindTheTargetsOwnChildren)
{
    ASSERT_TRUE(Load("<src v=\"1\"><a/><named_object name=\"n\"><b w=\"2\"><c/></b></named_object></src>"));
    CSettingsGroup target(L"target");
    target.AddChild(boost::shared_ptr<CSettingsGroup>(new CSettingsGroup(L"old1")));
    target.AddChild(boost::shared_ptr<CSettingsGroup>(new CSettingsGroup(L"old2")));
    target.AddValue(L"gone", L"x");

    m_Settings.GetChild(L"src").CopyTo(target);
    EXPECT_EQ(L"src", target.GetName());
    ASSERT_EQ(4u, target.EnumChildren());
    EXPECT_EQ(L"old1", target.GetChildren()[0]->GetName());
    EXPECT_EQ(L"old2", target.GetChildren()[1]->GetName());
    EXPECT_EQ(L"a", target.GetChildren()[2]->GetName());
    EXPECT_EQ(L"2", target.GetNamedChild(L"n").GetValue(L"w"));
    EXPECT_NE(nullptr, target.GetNamedChild(L"n").GetChildRef(L"c"));
    EXPECT_NE(m_Settings.GetChildRef(L"src")->GetChildRef(L"b"), target.GetChildRef(L"b"));
    EXPECT_EQ(1u, target.EnumAttributes());
    EXPECT_EQ(L"1", target.GetValue(L"v"));

    // Into itself: the copies follow the originals.
    CSettingsGroup& source = *m_Settings.GetChildRef(L"src");
    source.CopyTo(source);
    EXPECT_EQ(4u, source.EnumChildren());
    EXPECT_EQ(2u, source.GetNamedChildren().size());
}

using GroupPtr = boost::shared_ptr<CSettingsGroup>;

GroupPtr NewGroup(const std::wstring& _name, const std::wstring& _id = std::wstring())
{
    GroupPtr group(new CSettingsGroup(_name));
    if (!_id.empty())
        group->AddValue(L"id", _id);
    return group;
}

// The registrations of a group's children as "name=child" in their order.
std::vector<std::wstring> Registrations(const CSettingsGroup& _group)
{
    std::vector<std::wstring> names;
    for (const CSettingsGroup::NamedChild& entry : _group.GetNamedChildren())
        names.push_back(entry.Name.GetString() + L"=" + entry.Group->GetName());
    return names;
}

// A child added at several places keeps each place's own registration in the copy, named or
// not, and a lookup by each name finds in the copy the copy of what it finds in the source.
TEST(SettingsCopy, EachPlaceOfAChildAddedTwiceKeepsItsOwnName)
{
    struct Add { const wchar_t* Child; const wchar_t* Name; };
    struct Case
    {
        const char* What;
        std::vector<Add> Adds;
        std::vector<std::wstring> Copied;
    };
    const Case cases[] = {
        {"named twice", {{L"x", L"a"}, {L"x", L"b"}}, {L"a=x", L"b=x"}},
        {"named, then unnamed", {{L"x", L"a"}, {L"x", L""}}, {L"a=x"}},
        {"unnamed, then named", {{L"x", L""}, {L"x", L"b"}}, {L"b=x"}},
        {"three places", {{L"x", L"a"}, {L"x", L""}, {L"x", L"c"}}, {L"a=x", L"c=x"}},
        // Another child registered between the places under the same name: each lookup still
        // finds the copy of the group it finds in the source.
        {"unnamed, another, named", {{L"x", L""}, {L"y", L"n"}, {L"x", L"n"}}, {L"n=y", L"n=x"}},
        {"named, another, unnamed", {{L"x", L"n"}, {L"y", L"n"}, {L"x", L""}}, {L"n=x", L"n=y"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.What);
        const GroupPtr source = NewGroup(L"source");
        std::map<std::wstring, GroupPtr> children;
        for (const Add& add : c.Adds)
        {
            GroupPtr& child = children[add.Child];
            if (!child)
                child = NewGroup(add.Child);
            source->AddChild(child, add.Name);
        }
        CSettingsGroup copy;
        source->CopyTo(copy);
        EXPECT_EQ(c.Copied, Registrations(copy));
        ASSERT_EQ(c.Adds.size(), copy.GetChildren().size());
        for (const Add& add : c.Adds)
        {
            if (*add.Name == L'\0')
                continue;
            SCOPED_TRACE(testing::Message() << "name " << std::string(add.Name, add.Name + wcslen(add.Name)));
            const CSettingsGroup* found = copy.GetNamedChildRef(add.Name);
            ASSERT_NE(nullptr, found);
            EXPECT_EQ(source->GetNamedChild(add.Name).GetName(), found->GetName());
            EXPECT_EQ(found, copy.GetChildRef(found->GetName()));
        }
    }
}

// The groups reachable from a group, itself included, each counted once.
size_t DistinctGroups(const CSettingsGroup& _top)
{
    std::unordered_set<const CSettingsGroup*> seen{&_top};
    std::vector<const CSettingsGroup*> pending{&_top};
    while (!pending.empty())
    {
        const CSettingsGroup* group = pending.back();
        pending.pop_back();
        for (const GroupPtr& child : group->GetChildren())
            if (seen.insert(child.get()).second)
                pending.push_back(child.get());
    }
    return seen.size();
}

// A chain whose every link is also a child of one shallow group: each link stands two levels
// below that group, and the chain is 200,000 levels deep all the same. It is taken, and the
// lookups, a copy and the release of the chain and of its copy walk it without recursion.
TEST(SettingsShapes, WalksAChainOfAnyDepthMadeThroughASecondParent)
{
    constexpr int Links = 200000;
    GroupPtr top = NewGroup(L"top");
    CSettingsGroup copy;
    CSettingsGroup* bottom = top.get();
    {
        CSettingsGroup shallow(L"shallow");
        for (int i = 1; i <= Links; ++i)
        {
            const bool last = i == Links;
            GroupPtr link = NewGroup(last ? L"bottom" : L"link", last ? L"deep" : L"");
            bottom->AddChild(link, last ? L"end" : L"next");
            shallow.AddChild(link);
            bottom = link.get();
        }
        ASSERT_EQ(&shallow, bottom->GetParent());
        EXPECT_EQ(bottom, top->GetChildRef(L"bottom", true));
        EXPECT_EQ(bottom, top->GetNamedChildRef(L"end", true));
        EXPECT_EQ(bottom, top->GetChildByAttributeRef(L"bottom", L"id", L"deep", true));
        EXPECT_EQ(nullptr, top->GetChildRef(L"missing", true));
        EXPECT_EQ(nullptr, top->GetNamedChildRef(L"missing", true));
        top->CopyTo(copy);
    }                                           // the links are held by the chain alone from here

    int levels = 0;
    const CSettingsGroup* copied = &copy;
    for (; copied->GetFirstChildRef(); copied = copied->GetFirstChildRef())
        ++levels;
    EXPECT_EQ(Links, levels);
    EXPECT_EQ(L"deep", copied->GetValue(L"id"));
    EXPECT_EQ(copied, copy.GetNamedChildRef(L"end", true));
    top.reset();
}

// A tree going frees its value texts in one burst: the pool is collected once at its end, not
// each time another tenth of it has become garbage.
TEST(SettingsShapes, ATreeGoingCollectsTheValuePoolOnceAtMost)
{
    constexpr int Links = 20000;
    GroupPtr top = NewGroup(L"top");
    CSettingsGroup* bottom = top.get();
    for (int i = 0; i < Links; ++i)
    {
        GroupPtr link = NewGroup(L"link", L"tree going " + std::to_wstring(i));
        bottom->AddChild(link);
        bottom = link.get();
    }
    const uint32_t held = CSettingsRefCountedConstString::GetLiveSize();
    ASSERT_GT(held, 16u * Links);               // the tree is most of the pool

    const std::wstring start = L"CSettingsRefCountedConstString strings gc start.";
    const auto collections = [&start](const test::CLogRecorder& _log) {
        const std::vector<test::CLogRecorder::Record> records = _log.Records();
        return std::count_if(records.begin(), records.end(), [&start](const test::CLogRecorder::Record& _record) {
            return _record.Text.compare(0, start.size(), start) == 0;
        });
    };
    test::CLogRecorder log;
    top.reset();
    ASSERT_TRUE(log.Sync());
    EXPECT_EQ(1, collections(log));
    EXPECT_EQ(CSettingsRefCountedConstString::GetPoolSize(), CSettingsRefCountedConstString::GetLiveSize());
    EXPECT_LE(CSettingsRefCountedConstString::GetLiveSize(), held - 16u * Links);
}

// Each group of a web stands twice in its parent: 40 levels hold 2^40 paths from the top but 41
// groups. Lookups that miss and a copy take each group once (a walk of every path never ends),
// and the copy shares its groups as the source does, so that a change made through one place
// shows in the other.
TEST(SettingsShapes, WalksAWebOfGroupsAddedTwiceOnceEach)
{
    constexpr int Levels = 40;
    const GroupPtr top = NewGroup(L"level");
    std::vector<CSettingsGroup*> levels{top.get()};
    for (int i = 0; i < Levels; ++i)
    {
        const GroupPtr next = NewGroup(L"level");
        levels.back()->AddChild(next);
        levels.back()->AddChild(next, L"again");
        levels.push_back(next.get());
    }
    levels.back()->AddValue(L"id", L"bottom");
    EXPECT_EQ(nullptr, top->GetChildRef(L"missing", true));
    EXPECT_EQ(nullptr, top->GetNamedChildRef(L"missing", true));
    EXPECT_EQ(nullptr, top->GetChildByAttributeRef(L"level", L"id", L"missing", true));
    EXPECT_EQ(levels.back(), top->GetChildByAttributeRef(L"level", L"id", L"bottom", true));

    CSettingsGroup copy;
    top->CopyTo(copy);
    EXPECT_EQ(DistinctGroups(*top), DistinctGroups(copy));
    const CSettingsGroup* level = &copy;
    for (int i = 1; i <= Levels; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(2u, level->GetChildren().size());
        EXPECT_EQ(level->GetChildren()[0], level->GetChildren()[1]);
        EXPECT_EQ(level->GetChildren()[0].get(), level->GetNamedChildRef(L"again"));
        EXPECT_NE(levels[static_cast<size_t>(i)], level->GetChildren()[0].get());
        level = level->GetChildren()[0].get();
    }
    EXPECT_EQ(L"bottom", level->GetValue(L"id"));
}

// A visit of everything below a group hands each group once, after the groups below it, along
// each group's own children: in a web each level once, in a tree the order a depth-first walk
// leaves its groups in; and it ends at the first refusal.
TEST(SettingsShapes, VisitsEachGroupBelowOnceAfterItsOwnChildren)
{
    const GroupPtr top = NewGroup(L"top");
    CSettingsGroup* level = top.get();
    std::vector<const CSettingsGroup*> web;
    for (int i = 0; i < 40; ++i)
    {
        const GroupPtr next = NewGroup(L"level");
        level->AddChild(next);
        level->AddChild(next, L"again");
        web.insert(web.begin(), next.get());
        level = next.get();
    }
    std::vector<const CSettingsGroup*> visited;
    EXPECT_TRUE(top->VisitBelow([&](const CSettingsGroup& _group) {
        visited.push_back(&_group);
        return true;
    }));
    EXPECT_EQ(web, visited);

    CSettingsGroup tree(L"tree");
    const GroupPtr a = NewGroup(L"a");
    const GroupPtr b = NewGroup(L"b");
    const GroupPtr c = NewGroup(L"c");
    tree.AddChild(a);
    a->AddChild(b);
    tree.AddChild(c);
    visited.clear();
    EXPECT_TRUE(tree.VisitBelow([&](const CSettingsGroup& _group) {
        visited.push_back(&_group);
        return true;
    }));
    EXPECT_EQ((std::vector<const CSettingsGroup*>{b.get(), a.get(), c.get()}), visited);
    visited.clear();
    EXPECT_FALSE(tree.VisitBelow([&](const CSettingsGroup& _group) {
        visited.push_back(&_group);
        return &_group != a.get();
    }));
    EXPECT_EQ((std::vector<const CSettingsGroup*>{b.get(), a.get()}), visited);
}

// A tall tree that holds one wide group at each of its levels, met deeper at every level: each
// addition of the tree walks it for a cycle taking each group once, not once per level it is met
// at, and so do a lookup that misses and a copy.
TEST(SettingsShapes, AddsATallTreeHoldingAWideGroupAtEveryLevel)
{
    constexpr int Levels = 1900;
    constexpr int Wide = 80000;
    const GroupPtr wide = NewGroup(L"wide");
    const GroupPtr top = NewGroup(L"level");
    CSettingsGroup* last = top.get();
    for (int i = 0; i < Levels; ++i)
    {
        const GroupPtr next = NewGroup(L"level");
        last->AddChild(next);
        last->AddChild(wide);
        last = next.get();
    }
    // Filled once it stands at every level: each addition of it walks it for a cycle.
    for (int i = 0; i < Wide; ++i)
        wide->AddChild(NewGroup(L"leaf"));

    CSettingsGroup root(L"root");
    for (int i = 0; i < 20; ++i)
    {
        const GroupPtr parent = NewGroup(L"parent");
        root.AddChild(parent);
        parent->AddChild(top);
        ASSERT_EQ(1u, parent->EnumChildren());
    }
    EXPECT_EQ(nullptr, root.GetChildRef(L"missing", true));
    CSettingsGroup copy;
    top->CopyTo(copy);
    EXPECT_EQ(DistinctGroups(*top), DistinctGroups(copy));
}

// Where groups are shared, a lookup still gives the group that a walk of every path (a child,
// then its subtree, then its next sibling) meets first: a shared group searched once is passed
// over after, and the search goes on behind it.
TEST(SettingsShapes, FindsTheFirstMatchOfTheWholePreOrderWalkWhereGroupsAreShared)
{
    // top: a (s "s", x), b (s "s2", z "nz", x), s; s: x, y "ny"; a and b registered as "na", "nb".
    const GroupPtr top = NewGroup(L"top");
    const GroupPtr a = NewGroup(L"a");
    const GroupPtr b = NewGroup(L"b");
    const GroupPtr s = NewGroup(L"s", L"s");
    top->AddChild(a, L"na");
    top->AddChild(b, L"nb");
    top->AddChild(s);
    s->AddChild(NewGroup(L"x", L"s.x"));
    s->AddChild(NewGroup(L"y", L"s.y"), L"ny");
    a->AddChild(s, L"s");
    a->AddChild(NewGroup(L"x", L"a.x"));
    b->AddChild(s, L"s2");
    b->AddChild(NewGroup(L"z", L"b.z"), L"nz");
    b->AddChild(NewGroup(L"x", L"b.x"));

    using Lookup = const CSettingsGroup* (*)(const CSettingsGroup& _from);
    const struct
    {
        const char* What;
        const CSettingsGroup* From;
        Lookup Find;
        const wchar_t* Expected;                // the found group's id, null for none
    } cases[] = {
        {"a name in the shared group and behind it", top.get(),
         [](const CSettingsGroup& _f) { return _f.GetChildRef(L"x", true); }, L"s.x"},
        {"a name behind the shared group met again", top.get(),
         [](const CSettingsGroup& _f) { return _f.GetChildRef(L"z", true); }, L"b.z"},
        {"the shared group itself", top.get(), [](const CSettingsGroup& _f) { return _f.GetChildRef(L"s", true); },
         L"s"},
        {"a name from the second parent", b.get(),
         [](const CSettingsGroup& _f) { return _f.GetChildRef(L"x", true); }, L"s.x"},
        {"a missing name", top.get(), [](const CSettingsGroup& _f) { return _f.GetChildRef(L"w", true); },
         nullptr},
        {"a registration inside the shared group", top.get(),
         [](const CSettingsGroup& _f) { return _f.GetNamedChildRef(L"ny", true); }, L"s.y"},
        {"a registration behind the shared group met again", top.get(),
         [](const CSettingsGroup& _f) { return _f.GetNamedChildRef(L"nz", true); }, L"b.z"},
        {"an attribute behind the shared group met again", top.get(),
         [](const CSettingsGroup& _f) { return _f.GetChildByAttributeRef(L"x", L"id", L"b.x", true); }, L"b.x"},
        {"an attribute inside the shared group", top.get(),
         [](const CSettingsGroup& _f) { return _f.GetChildByAttributeRef(L"y", L"id", L"s.y", true); }, L"s.y"},
        {"a missing attribute", top.get(),
         [](const CSettingsGroup& _f) { return _f.GetChildByAttributeRef(L"x", L"id", L"none", true); }, nullptr},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        const CSettingsGroup* found = one.Find(*one.From);
        EXPECT_EQ(one.Expected ? one.Expected : L"(none)", found ? found->GetValue(L"id") : L"(none)");
    }
}

TEST_F(SettingsTest, RemovesAChildAndItsRegistration)
{
    ASSERT_TRUE(Load("<r><named_object name=\"n\"><a/></named_object><b/></r>"));
    CSettingsGroup* r = m_Settings.GetChildRef(L"r");
    boost::shared_ptr<CSettingsGroup> kept = r->GetChildren()[0];
    r->RemoveChild(kept.get());
    EXPECT_EQ(nullptr, kept->GetParent());
    EXPECT_EQ(nullptr, r->GetNamedChildRef(L"n"));
    EXPECT_EQ(1u, r->EnumChildren());
    CSettingsGroup stranger;
    r->RemoveChild(&stranger);
    r->RemoveChild(nullptr);
    EXPECT_EQ(1u, r->EnumChildren());
}

// A group that stands in two lists keeps its parent when one list lets it go, so that a walk
// over the other list's children still reaches all of them.
TEST_F(SettingsTest, RemovingAGroupFromOneListKeepsTheWalkOfTheOther)
{
    using Change = void (*)(CSettingsGroup& _old, CSettingsGroup& _new, const boost::shared_ptr<CSettingsGroup>& _b);
    const struct
    {
        const char* What;
        Change Make;
        CSettingsGroup* (*Walked)(CSettingsGroup& _old, CSettingsGroup& _new);   // whose children are walked
        const wchar_t* Expected;
    } cases[] = {
        {"taken over, then removed from its old parent",
         [](CSettingsGroup& _old, CSettingsGroup& _new, const boost::shared_ptr<CSettingsGroup>& _b) {
             _new.AddChild(_b, L"taken");
             _new.AddChild(boost::shared_ptr<CSettingsGroup>(new CSettingsGroup(L"y")));
             _old.RemoveChild(_b.get());
         },
         [](CSettingsGroup&, CSettingsGroup& _new) { return &_new; }, L"xby"},
        {"taken over, then a sibling before it removed from its old parent",
         [](CSettingsGroup& _old, CSettingsGroup& _new, const boost::shared_ptr<CSettingsGroup>& _b) {
             _new.AddChild(_b);
             _new.AddChild(boost::shared_ptr<CSettingsGroup>(new CSettingsGroup(L"y")));
             _old.RemoveChild(_old.GetChildRef(L"a"));
         },
         [](CSettingsGroup&, CSettingsGroup& _new) { return &_new; }, L"xby"},
        {"added twice, then removed once",
         [](CSettingsGroup& _old, CSettingsGroup&, const boost::shared_ptr<CSettingsGroup>& _b) {
             _old.AddChild(_b);
             _old.RemoveChild(_b.get());
         },
         [](CSettingsGroup& _old, CSettingsGroup&) { return &_old; }, L"abcd"},
    };
    for (const auto& one : cases)
    {
        SCOPED_TRACE(one.What);
        TwoParents tree;
        ASSERT_NE(nullptr, tree.Parent);
        const boost::shared_ptr<CSettingsGroup> b = tree.Parent->GetChildRef(L"b")->shared_from_this();
        one.Make(*tree.Parent, tree.Other, b);
        std::wstring walked;
        CSettingsGroup* walked_parent = one.Walked(*tree.Parent, tree.Other);
        for (const CSettingsGroup* group = walked_parent->GetFirstChildRef(); group && walked.size() < 10;
             group = group->GetNextSiblingRef())
            walked += group->GetName();
        EXPECT_EQ(one.Expected, walked);
        EXPECT_EQ(walked_parent, b->GetParent());
    }
}

TEST_F(SettingsTest, RefusesFilesItCannotReadAndLogsThem)
{
    test::CLogRecorder log;
    const auto empty = m_Folder.Write("empty.xml", "");
    const auto plain = m_Folder.Write("plain.xml", "<a x=\"1\"/>");
    const std::wstring missing = (m_Folder.Path() / "missing.xml").wstring();
    EXPECT_FALSE(m_Settings.LoadXml(missing));
    EXPECT_FALSE(m_Settings.LoadXml(empty.wstring()));
    EXPECT_FALSE(m_Settings.LoadXml(plain.wstring()));
    EXPECT_FALSE(m_Settings.LoadXml(m_Folder.Path().wstring()));       // a folder
    EXPECT_EQ(0u, m_Settings.EnumChildren());

    ASSERT_TRUE(log.Sync());
    const std::vector<test::CLogRecorder::Record> records = log.Records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(L"core", records[0].Channel);
    EXPECT_EQ(0u, records[0].Level);
    EXPECT_EQ(L"CSettings::LoadXml loading " + missing, records[0].Text);
    EXPECT_EQ(30u, records[1].Level);
    EXPECT_EQ(L"CSettings::LoadXml failed on file " + missing, records[1].Text);
}

TEST_F(SettingsTest, LoadsRelativePathsFromTheCurrentFolder)
{
    m_Folder.Write("properties/strings.xml", Declaration + "<strings/>");
    test::CCurrentDir current(m_Folder.Path());
    EXPECT_TRUE(m_Settings.LoadXml(L"properties\\strings.xml"));
    EXPECT_NE(nullptr, m_Settings.GetChildRef(L"strings"));
}

TEST_F(SettingsTest, LoadsTheFilesOfAMaskInNameOrderOrElseOfTheFallback)
{
    m_Folder.Write("p/particles/b.xml", Declaration + "<Particles><particle id=\"b1\"/><particle id=\"b2\"/></Particles>");
    m_Folder.Write("p/particles/a.xml", Declaration + "<Particles><particle id=\"a1\"/></Particles>");
    m_Folder.Write("p/particles/c.xml", Declaration + "<Other><particle id=\"c1\"/></Other>");
    m_Folder.Write("p/particle.xml", Declaration + "<Particles><particle id=\"single\"/></Particles>");
    test::CCurrentDir current(m_Folder.Path());

    CSettings settings;
    EXPECT_EQ(3u, settings.LoadXmlMask(L"p/particles/*.xml", L"p\\particle.xml"));
    ASSERT_EQ(3u, settings.EnumChildren());
    EXPECT_EQ(L"a1", settings.GetFirstChild().GetFirstChild().GetValue(L"id"));
    EXPECT_EQ(L"Other", settings.GetChildren()[2]->GetName());

    CSettings fallback;
    EXPECT_EQ(1u, fallback.LoadXmlMask(L"p\\none\\*.xml", L"p\\particle.xml"));
    EXPECT_EQ(L"single", fallback.GetChild(L"particle", true).GetValue(L"id"));

    CSettingsGroup target(L"target");
    EXPECT_TRUE(CSettings::LoadXmlFolder(target, L"p\\particle.xml", L"p\\particles\\*.xml", L"Particles",
                                         L"Particles", false));
    const CSettingsGroup& collected = target.GetChild(L"Particles");
    ASSERT_EQ(3u, collected.EnumChildren());
    EXPECT_EQ(L"a1", collected.GetChildren()[0]->GetValue(L"id"));
    EXPECT_EQ(L"b2", collected.GetChildren()[2]->GetValue(L"id"));

    CSettingsGroup nothing;
    EXPECT_TRUE(CSettings::LoadXmlFolder(nothing, L"q\\*.xml", L"r\\*.xml", L"Particles", L"Particles", true));
    EXPECT_EQ(0u, nothing.GetChild(L"Particles").EnumChildren());
}

// The sample game's files, staged beside the tests, load as the program reads them.
TEST(SettingsSamples, TheSampleFilesLoadAndTheDumpPrintsThem)
{
    CSettings settings;
    ASSERT_TRUE(settings.LoadXml(L"game.xml"));
    ASSERT_TRUE(settings.LoadXml(L"properties\\strings.xml"));
    const CSettingsGroup& game = settings.GetChild(L"settings");
    EXPECT_FALSE(game.GetValue(L"product").empty());
    EXPECT_EQ(L"$1", game.GetValue(L"window_title"));
    EXPECT_EQ(1, game.GetIntValue(L"version"));
    // Every string of the file loads, however many the sample holds.
    std::ifstream strings("properties/strings.xml");
    const std::string text((std::istreambuf_iterator<char>(strings)), std::istreambuf_iterator<char>());
    size_t written = 0;
    for (size_t at = text.find("<string "); at != std::string::npos; at = text.find("<string ", at + 1))
        ++written;
    EXPECT_LT(40u, written);
    EXPECT_EQ(written, settings.GetChild(L"strings").EnumChildren(L"string"));

    const std::filesystem::path program = std::filesystem::current_path() / "oxel_settings_dump";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    test::CTempDir folder;
    const std::filesystem::path output = folder.Path() / "dump.txt";
    {
        test::CChildProcess dump(program, {"game.xml", "properties\\strings.xml"}, output);
        EXPECT_EQ(0, dump.WaitForExit("the settings dump")) << dump.Output();
    }
    const std::string printed = test::WaitForText(output, "string id=\"5\"", 0);
    EXPECT_EQ(0u, printed.find("(root)\n  settings debug=\"0\" company=")) << printed;
    EXPECT_NE(std::string::npos, printed.find("\n  strings\n    string id=\"1\"\n")) << printed;
}

}  // namespace
}  // namespace oxel::core
