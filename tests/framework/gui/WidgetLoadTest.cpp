// Loading widgets from settings trees a script may build: what a load hook drops, trees past
// the depth limit, shared groups and templates that load themselves.
#include "framework/gui/WidgetLoad.h"

#include "framework/core/Settings.h"
#include "framework/gui/BaseWidget.h"
#include "framework/gui/LayoutBox.h"
#include "framework/gui/Widget.h"
#include "framework/gui/WidgetFactory.h"
#include "tests/support/AssertReports.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace oxel::gui {
namespace {

using GroupPtr = boost::shared_ptr<core::CSettingsGroup>;
using WidgetPtr = boost::intrusive_ptr<CWidget>;

// Run by the next "dropping_widget" that loads, as a script's Load hook would.
std::function<void(CWidget& _loading)> g_OnLoad;

class CDroppingWidget : public CWidget
{
public:
    CDroppingWidget() : CWidget(std::wstring(), 0, 0) {}
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override
    {
        if (g_OnLoad)
            std::exchange(g_OnLoad, nullptr)(*this);
        CWidget::Load(_element, _templates);
    }
};

// A widget made with a child of its own: it stands two levels tall before it loads anything.
class CNestedWidget : public CWidget
{
public:
    CNestedWidget() : CWidget(std::wstring(), 0, 0) { AddWidget(WidgetPtr(new CWidget(L"inner", 0, 0))); }
};

// A widget that reads only the keys every widget has: no type's own work adds to a deep load.
class CPlainLoadWidget : public CWidget
{
public:
    CPlainLoadWidget() : CWidget(std::wstring(), 0, 0) {}
};

const WidgetRegistrar<CDroppingWidget> DroppingRegistrar(L"dropping_widget");
const WidgetRegistrar<CPlainLoadWidget> PlainRegistrar(L"plain_load_widget");
const WidgetRegistrar<CNestedWidget> NestedRegistrar(L"nested_widget");

GroupPtr Group(const std::wstring& _name, const std::vector<std::pair<std::wstring, std::wstring>>& _values = {})
{
    GroupPtr group(new core::CSettingsGroup(_name));
    for (const auto& [name, text] : _values)
        group->AddValue(name, text);
    return group;
}

// _levels elements of that name, each the child of the one before; the first is returned.
GroupPtr Chain(int _levels, const std::wstring& _name, GroupPtr _bottom = nullptr)
{
    GroupPtr top = std::move(_bottom);
    for (int i = 0; i < _levels; ++i)
    {
        GroupPtr element = Group(_name, {{L"id", L"c"}});
        if (top)
            element->AddChild(top);
        top = element;
    }
    return top;
}

// The bottom of a chain of widgets built one by one, at _level; _top holds the chain.
CWidget* Below(WidgetPtr& _top, int _level)
{
    _top = WidgetPtr(new CWidget(L"top", 0, 0));
    CWidget* bottom = _top.get();
    for (int level = 1; level < _level; ++level)
    {
        const WidgetPtr child(new CWidget(L"r", 0, 0));
        bottom->AddWidget(child);
        bottom = child.get();
    }
    return bottom;
}

// Widget levels below _widget along its children named "c".
int LevelsBelow(const CBaseWidget& _widget)
{
    int levels = 0;
    for (WidgetPtr child = _widget.GetWidget(L"c", false); child; child = child->GetWidget(L"c", false))
        ++levels;
    return levels;
}

class WidgetLoad : public test::CWidgetFixture
{
protected:
    void TearDown() override
    {
        g_OnLoad = nullptr;
        CWidgetFixture::TearDown();
    }

    WidgetPtr Root = WidgetPtr(new CWidget(L"root", 0, 0));
    GroupPtr Templates = Group(L"GUITemplates");
};

// Each row drops, from a load hook, one group the loader still reads: the test's pointers are
// its only owners. The load goes on with what it read, in every build.
struct DropRow
{
    const char* Name;
    // Builds the element and the templates, and sets the hook that drops one of them.
    std::function<void(GroupPtr& _element, GroupPtr& _templates)> Build;
};

const DropRow DropRows[] = {
    {"the element of the widget being loaded",
     [](GroupPtr& _element, GroupPtr&) {
         _element = Group(L"window", {{L"layer", L"7"}});
         _element->AddChild(Group(L"dropping_widget"));
         _element->AddChild(Group(L"image_widget", {{L"id", L"after"}}));
         g_OnLoad = [&_element](CWidget&) { _element.reset(); };
     }},
    {"the button's template, which its label loads",
     [](GroupPtr& _element, GroupPtr& _templates) {
         GroupPtr button_template = Group(L"button_template", {{L"id", L"b"}, {L"label_template", L"t"},
                                                               {L"color_over", L"ff00ff00"}});
         button_template->AddChild(Group(L"dropping_widget"));
         _templates->AddChild(button_template);
         g_OnLoad = [&_templates, dropped = button_template.get()](CWidget&) { _templates->RemoveChild(dropped); };
         _element = Group(L"window");
         _element->AddChild(Group(L"button_widget", {{L"id", L"after"}, {L"button_template", L"b"}}));
     }},
    {"the templates group",
     [](GroupPtr& _element, GroupPtr& _templates) {
         _templates->AddChild(Group(L"button_template", {{L"id", L"b"}, {L"label_template", L"t"}}));
         g_OnLoad = [&_templates](CWidget&) { _templates.reset(); };
         _element = Group(L"window");
         _element->AddChild(Group(L"dropping_widget"));
         _element->AddChild(Group(L"button_widget", {{L"id", L"after"}, {L"button_template", L"b"}}));
     }},
    {"the combo box's template, which its button, label and list load",
     [](GroupPtr& _element, GroupPtr& _templates) {
         GroupPtr combo_template = Group(L"combobox_template", {{L"id", L"c"}, {L"sound_on_open", L"click"}});
         combo_template->AddChild(Group(L"dropping_widget"));
         _templates->AddChild(combo_template);
         g_OnLoad = [&_templates, dropped = combo_template.get()](CWidget&) { _templates->RemoveChild(dropped); };
         _element = Group(L"window");
         _element->AddChild(Group(L"combobox_widget", {{L"id", L"after"}, {L"combobox_template", L"c"}}));
     }},
};

TEST_F(WidgetLoad, AGroupALoadHookDropsIsHeldUntilTheLoadEnds)
{
    for (const DropRow& row : DropRows)
    {
        SCOPED_TRACE(row.Name);
        WidgetPtr root(new CWidget(L"root", 0, 0));
        GroupPtr element;
        GroupPtr templates = Group(L"GUITemplates");
        row.Build(element, templates);
        const core::CSettingsGroup& element_ref = *element;
        root->Load(element_ref, *templates);
        EXPECT_FALSE(g_OnLoad) << "the hook did not run";
        EXPECT_TRUE(root->GetWidget(L"after", true));
        root->UpdateLayout();
    }
}

TEST_F(WidgetLoad, TheElementsOwnKeysAreReadAfterAHookDroppedIt)
{
    GroupPtr element;
    DropRows[0].Build(element, Templates);
    const core::CSettingsGroup& element_ref = *element;
    Root->Load(element_ref, *Templates);
    EXPECT_EQ(7u, Root->GetLayer());
}

TEST_F(WidgetLoad, ATreeDeeperThanTheLimitLoadsEveryLevelAboveItWithOneReport)
{
    const test::CExpectAssertReports refused{"within_depth_limit", 1};
    GroupPtr window = Group(L"window");
    window->AddChild(Chain(2500, L"plain_load_widget"));
    Root->Load(*window, *Templates);
    // The root stands at level 1.
    EXPECT_EQ(CBaseWidget::MaxDepth - 1, LevelsBelow(*Root));
}

// Boxes count as levels as widgets do, and so do a table's cells, which stand a level below
// the table: a tree of any of them stops at the same limit.
TEST_F(WidgetLoad, BoxesAndTableCellsCountAsLevels)
{
    struct Row
    {
        const char* Name;
        std::function<GroupPtr(int)> Build;     // nested this many times
        int LevelsEach;
        // The level of the widget loaded into: a table lays its cells out as it loads, which
        // costs more the deeper the tree; loaded from near the limit, the same rule shows.
        int RootLevel;
    };
    const Row rows[] = {
        {"vbox", [](int _n) {
             GroupPtr top = Group(L"plain_load_widget", {{L"id", L"c"}});
             for (int i = 0; i < _n; ++i)
             {
                 GroupPtr box = Group(L"vbox");
                 box->AddChild(top);
                 top = box;
             }
             return top;
         }, 1, 1},
        {"table", [](int _n) {
             GroupPtr top = Group(L"plain_load_widget", {{L"id", L"c"}});
             for (int i = 0; i < _n; ++i)
             {
                 GroupPtr table = Group(L"table_widget");
                 GroupPtr rows_group = Group(L"named_object");
                 GroupPtr row = Group(L"row");
                 GroupPtr cell = Group(L"cell");
                 cell->AddChild(top);
                 row->AddChild(cell);
                 rows_group->AddChild(row);
                 table->AddChild(rows_group, L"rows");
                 top = table;
             }
             return top;
         }, 2, CBaseWidget::MaxDepth - 41},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // Just fits: the root, the nesting, and the plain widget at the limit.
        const int fits = (CBaseWidget::MaxDepth - row.RootLevel - 1) / row.LevelsEach;
        {
            WidgetPtr top;
            CWidget* root = Below(top, row.RootLevel);
            GroupPtr window = Group(L"window");
            window->AddChild(row.Build(fits));
            root->Load(*window, *Templates);
            EXPECT_TRUE(root->GetWidget(L"c", true));
        }
        {
            const test::CExpectAssertReports refused{"within_depth_limit", 1};
            WidgetPtr top;
            CWidget* root = Below(top, row.RootLevel);
            GroupPtr window = Group(L"window");
            window->AddChild(row.Build(fits + 1));
            root->Load(*window, *Templates);
            EXPECT_FALSE(root->GetWidget(L"c", true));
        }
    }
}

TEST_F(WidgetLoad, AWidgetRefusedAtTheLimitLeavesNoBoxBehind)
{
    const test::CExpectAssertReports refused{"within_depth_limit", 1};
    // The root stands 10 levels above the limit, in a tree a script built.
    WidgetPtr top;
    CWidget* root = Below(top, CBaseWidget::MaxDepth - 10);
    GroupPtr window = Group(L"window");
    // The nested widget stands at the limit, and its own child one below.
    window->AddChild(Chain(9, L"plain_load_widget", Group(L"nested_widget", {{L"id", L"n"}})));
    root->Load(*window, *Templates);
    EXPECT_EQ(9, LevelsBelow(*root));
    EXPECT_FALSE(root->GetWidget(L"n", true));
    root->UpdateLayout();
    root->SetSize(300, 200);
}

TEST_F(WidgetLoad, AWidgetRefusedForHoldingItsOwnerLeavesNoBoxBehind)
{
    const test::CExpectAssertReports refused{"!_child->HoldsWidget(*this)", 1};
    // While it loads, the widget takes the widget it is loaded into as its own child: the
    // owner must refuse it, and it goes when the load lets it go.
    g_OnLoad = [owner = Root](CWidget& _loading) { _loading.AddWidget(owner); };
    GroupPtr window = Group(L"window");
    window->AddChild(Group(L"dropping_widget", {{L"id", L"d"}}));
    Root->Load(*window, *Templates);
    EXPECT_FALSE(Root->GetWidget(L"d", false));
    Root->UpdateLayout();
    Root->SetSize(300, 200);
}

TEST_F(WidgetLoad, AButtonTemplateThatLoadsItselfStopsAtTheLimit)
{
    const test::CExpectAssertReports refused{"within_depth_limit", 1};
    GroupPtr button_template = Group(L"button_template", {{L"id", L"self"}, {L"label_template", L"t"}});
    button_template->AddChild(Group(L"button_widget", {{L"id", L"c"}, {L"button_template", L"self"}}));
    Templates->AddChild(button_template);
    GroupPtr window = Group(L"window");
    window->AddChild(Group(L"button_widget", {{L"id", L"c"}, {L"button_template", L"self"}}));
    Root->Load(*window, *Templates);
    // Each button holds its label, which holds the next button.
    int levels = 0;
    for (const CBaseWidget* widget = Root.get(); widget;)
    {
        const CBaseWidget* next = nullptr;
        for (auto it = widget->GetWidgets(); !it.IsEnd(); it.Next())
            next = it.Get().get();
        widget = next;
        levels += next ? 1 : 0;
    }
    EXPECT_EQ(CBaseWidget::MaxDepth - 1, levels);
}

// Shared groups unfold: each place is a widget, up to the load's bound.
TEST_F(WidgetLoad, ALoadThatUnfoldsPastItsBoundStopsThereWithOneReport)
{
    struct Row
    {
        const char* Name;
        std::function<GroupPtr(GroupPtr&)> Build;
        uint32_t DepthReports;                  // a tree without a bottom also meets the depth limit
    };
    const Row rows[] = {
        {"a web of 40 levels, each group twice in the one above",
         [](GroupPtr&) {
             GroupPtr top = Group(L"plain_load_widget");
             for (int i = 0; i < 40; ++i)
             {
                 GroupPtr level = Group(L"plain_load_widget");
                 level->AddChild(top);
                 level->AddChild(top);
                 top = level;
             }
             return top;
         }, 0},
        {"a button template holding two buttons of itself",
         [](GroupPtr& _templates) {
             GroupPtr button_template = Group(L"button_template", {{L"id", L"self"}, {L"label_template", L"t"}});
             button_template->AddChild(Group(L"button_widget", {{L"button_template", L"self"}}));
             button_template->AddChild(Group(L"button_widget", {{L"button_template", L"self"}}));
             _templates->AddChild(button_template);
             return Group(L"button_widget", {{L"button_template", L"self"}});
         }, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        const test::CExpectAssertReports bound{"within_load_bound", 1};
        const test::CExpectAssertReports deep{"within_depth_limit", row.DepthReports};
        WidgetPtr root(new CWidget(L"root", 0, 0));
        GroupPtr templates = Group(L"GUITemplates");
        GroupPtr window = Group(L"window");
        window->AddChild(row.Build(templates));
        root->Load(*window, *templates);
        root->UpdateLayout();
    }
}

}  // namespace
}  // namespace oxel::gui
