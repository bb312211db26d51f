// The tree widget: its node operations and events on a bare widget, and its rows, selection,
// expanding and drag and drop on the application's window with injected input. The test font's
// rows are 20 pixels high; one level is 20 wide; icons are 16 by 16.
#include "framework/gui/TreeWidget.h"

#include "framework/gui/ScrollWidget.h"
#include "platform/win32/Automation.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::gui {
namespace {

using CNode = CTreeWidget::CNode;

// Checks a tree widget from two sides. The first tests change nodes directly on a widget without a
// window and read back the order of children and the events sent; the later ones show the tree in
// a window and click, drag and scroll by row position. Listen connects both to a shared
// HandlerLog, which records each event as text and can answer it through a function the test sets.
// That answer may veto a change or alter the tree while the widget is still at work.
constexpr int TreeX = 100;
constexpr int TreeY = 100;
constexpr int Row = 20;
// 100 + 20 + 16 + 4 = 140: past the sign column and the icon, then 4 pixels into the text. Each
// level deeper adds another 20.
constexpr int TextX = TreeX + 20 + 16 + 4;      // inside the text of a top-level row

std::string Narrow(const std::wstring& _text)
{
    // Cuts each wide character to a char, which is right for the plain ASCII texts used here.
    return std::string(_text.begin(), _text.end());
}

// What the handler heard, as "<event> <node> <other or ->", and what it answers.
struct HandlerLog
{
    std::vector<std::string> Events;
    // Left empty, every event is answered with true. A test may replace it at any time, since it
    // is looked up anew for each event.
    std::function<bool(CTreeWidget&, CTreeWidget::Events, CNode&, CNode*)> Answer;
};

// Holds the log by shared pointer, so a copy of the handler writes to the same log as the one the
// test reads.
class CRecordingHandler
{
public:
    explicit CRecordingHandler(std::shared_ptr<HandlerLog> _log) : m_Log(std::move(_log)) {}
    bool operator()(CTreeWidget& _tree, const CTreeWidget::Events _event, CNode& _node, CNode* _other) const
    {
        // Indexed by the event's value, so the order has to match the enumerators of
        // CTreeWidget::Events.
        static const char* const names[] = {"added", "moved", "removed", "check", "icon", "text", "select"};
        // Written down before Answer runs, because the answer may remove the node whose text is
        // read here.
        m_Log->Events.push_back(std::string(names[_event]) + " " + Narrow(_node.GetText()) + " " +
                                (_other != nullptr ? Narrow(_other->GetText()) : "-"));
        return m_Log->Answer ? m_Log->Answer(_tree, _event, _node, _other) : true;
    }

private:
    std::shared_ptr<HandlerLog> m_Log;
};

std::shared_ptr<HandlerLog> Listen(CTreeWidget& _tree)
{
    // Nodes added before this call leave no events in the log, so tests build their tree first and
    // then listen.
    auto log = std::make_shared<HandlerLog>();
    _tree.SetEventHandler(CTreeWidget::EventHandlerT(CRecordingHandler(log)));
    return log;
}

CNode* AddGroup(CTreeWidget& _tree, const std::wstring& _text, CNode* _parent = nullptr, int32_t _data = 0)
{
    CNode* node = _tree.AddNode(graphics::CImage(), _text, _parent, 0, _data);
    // Raised once the node is in the tree, so a handler that hears of the addition still sees a
    // leaf. The node is used unchecked: the parent has to be one that takes children, or AddNode
    // returns null.
    node->RaiseFlag(CNode::FlagGroup);
    return node;
}

CNode* AddLeaf(CTreeWidget& _tree, const std::wstring& _text, CNode* _parent = nullptr, int32_t _data = 0)
{
    return _tree.AddNode(graphics::CImage(), _text, _parent, 0, _data);
}

// The texts of the parent's children in order.
std::string Children(const CNode* _parent)
{
    std::string texts;
    // Direct children only; grandchildren are not listed.
    for (const CNode* child = _parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        texts += (texts.empty() ? "" : " ") + Narrow(child->GetText());
    return texts;
}

// ---- The node model, on a tree that was never loaded ----

TEST(TreeWidgetNodes, RefusesChildrenOfLeavesAndImpossibleMovesWithoutEvents)
{
    boost::intrusive_ptr<CTreeWidget> tree(new CTreeWidget());
    CNode* group = AddGroup(*tree, L"g");
    CNode* child = AddGroup(*tree, L"c", group);
    CNode* leaf = AddLeaf(*tree, L"l");
    const std::shared_ptr<HandlerLog> log = Listen(*tree);

    EXPECT_EQ(nullptr, AddLeaf(*tree, L"x", leaf)) << "a leaf takes no children";
    EXPECT_FALSE(tree->MoveNode(*group, child, nullptr)) << "under its own child";
    // The third argument is the sibling to come after, and null asks for the first place. The node
    // is there already, so there is nothing to move.
    EXPECT_FALSE(tree->MoveNode(*child, group, nullptr)) << "already the first child";
    EXPECT_FALSE(tree->MoveNode(*leaf, nullptr, group)) << "already after the group";
    EXPECT_FALSE(tree->MoveNode(*leaf, group, leaf)) << "after itself";
    // The top-level nodes hang under a root that is not shown, reached as the parent of the first
    // one.
    EXPECT_EQ("g l", Children(tree->GetFirstNode()->GetParent()));
    EXPECT_EQ("c", Children(group));
    // A refused move may still have asked the handler for its consent, but it must not report a
    // change.
    for (const std::string& event : log->Events)
        EXPECT_EQ(0u, event.rfind("check", 0)) << "only checks, no other event: " << event;

    CNode* added = AddLeaf(*tree, L"n");
    ASSERT_NE(nullptr, added);
    EXPECT_EQ("added n -", log->Events.back());
    EXPECT_EQ("g l n", Children(added->GetParent())) << "appended at the top level";
}

TEST(TreeWidgetNodes, AVetoKeepsTheTreeAndAMoveNamesTheOldParent)
{
    boost::intrusive_ptr<CTreeWidget> tree(new CTreeWidget());
    CNode* group = AddGroup(*tree, L"g");
    CNode* leaf = AddLeaf(*tree, L"l");
    const std::shared_ptr<HandlerLog> log = Listen(*tree);
    // Says no only when asked about a new parent; other events would pass.
    log->Answer = [](CTreeWidget&, CTreeWidget::Events _event, CNode&, CNode*) {
        return _event != CTreeWidget::EventCheckNodeParent;
    };
    EXPECT_FALSE(tree->MoveNode(*leaf, group, nullptr));
    EXPECT_EQ("", Children(group));
    // The refusal stops the move before a second event is sent.
    EXPECT_EQ((std::vector<std::string>{"check l g"}), log->Events);

    log->Answer = nullptr;
    log->Events.clear();
    EXPECT_TRUE(tree->MoveNode(*leaf, group, nullptr));
    EXPECT_EQ("l", Children(group));
    ASSERT_EQ(2u, log->Events.size());
    EXPECT_EQ("check l g", log->Events[0]);
    // The old parent is passed as a real node, the root, so its empty text follows the space. A
    // proposed top level is passed as null instead and is logged as a dash.
    EXPECT_EQ("moved l ", log->Events[1]) << "the root, whose text is empty, was the old parent";

    log->Events.clear();
    EXPECT_TRUE(tree->MoveNode(*leaf, nullptr, nullptr));
    EXPECT_EQ("check l -", log->Events[0]) << "the top level is proposed as no node";
    EXPECT_EQ("moved l g", log->Events[1]);
}

TEST(TreeWidgetNodes, FindsSelectsAndRemovesAcrossCollapsedGroups)
{
    boost::intrusive_ptr<CTreeWidget> tree(new CTreeWidget());
    CNode* a = AddGroup(*tree, L"a", nullptr, 1);
    CNode* a1 = AddLeaf(*tree, L"a1", a, 2);
    CNode* a2 = AddGroup(*tree, L"a2", a, 3);
    CNode* a21 = AddLeaf(*tree, L"a21", a2, 4);
    CNode* b = AddLeaf(*tree, L"b", nullptr, 5);
    EXPECT_EQ(a21, tree->FindNodeByUserData(4)) << "inside collapsed groups";
    EXPECT_EQ(nullptr, tree->FindNodeByUserData(9));

    // Selected in an order unlike that of the tree, so the order found below must come from
    // walking the tree.
    for (CNode* node : {b, a21, a2, a})
        node->RaiseFlag(CNode::FlagSelected);
    CTreeWidget::SelectedNodesT selected;
    tree->GetSelectedNodes(selected);
    EXPECT_EQ((CTreeWidget::SelectedNodesT{a, a2, a21, b}), selected) << "pre-order";

    a1->RaiseFlag(CNode::FlagSelected);
    // Raising does nothing when one of the bits is already set, so FlagExpanded is not added.
    // Raise such flags one by one, as is done below.
    a1->RaiseFlag(CNode::FlagSelected | CNode::FlagExpanded);
    EXPECT_EQ(static_cast<uint32_t>(CNode::FlagSelected), a1->GetFlags()) << "one of the bits was set already";
    // True although only one of the two bits is set: the test is for any of them, not for all.
    EXPECT_TRUE(a1->ReadFlag(CNode::FlagSelected | CNode::FlagExpanded));
    a1->RaiseFlag(CNode::FlagExpanded);
    // Clearing, unlike raising, takes off both bits at once.
    a1->ClearFlag(CNode::FlagSelected | CNode::FlagExpanded);
    EXPECT_EQ(0u, a1->GetFlags());

    // Opens the collapsed groups above a selected node, so a2 is expanded on behalf of a21.
    tree->UpdateNodes();
    EXPECT_TRUE(a2->ReadFlag(CNode::FlagExpanded)) << "the selected a21 is shown";
    tree->ClearSelection();
    selected.clear();
    tree->GetSelectedNodes(selected);
    EXPECT_TRUE(selected.empty());

    // Keeps a21 alive past the removal of its group, so that its parent link can be looked at
    // afterwards.
    const boost::intrusive_ptr<CNode> held(a21);
    const std::shared_ptr<HandlerLog> log = Listen(*tree);
    tree->RemoveNode(*a);
    EXPECT_EQ("b", Children(b->GetParent()));
    // One event for the node that was removed and none for the nodes below it.
    EXPECT_EQ((std::vector<std::string>{"removed a -"}), log->Events);
    EXPECT_EQ(nullptr, held->GetParent()) << "a node kept by others loses its link to the freed group";
    // The root cannot be removed; the call leaves the tree as it was.
    tree->RemoveNode(*tree->GetFirstNode()->GetParent());
    EXPECT_EQ(b, tree->GetFirstNode()) << "the root stays";
    tree->Clear();
    EXPECT_EQ(nullptr, tree->GetFirstNode());
}

TEST(TreeWidgetNodes, AddNodeReturnsNullWhenTheHandlerTookTheNewNodeOutOfTheTree)
{
    boost::intrusive_ptr<CTreeWidget> tree(new CTreeWidget());
    CNode* group = AddGroup(*tree, L"g");
    const std::shared_ptr<HandlerLog> log = Listen(*tree);

    // OnAdded is what the handler does to the new node while AddNode is still running; Kept says
    // whether the node is still in the tree afterwards.
    struct Case { const char* Name; std::function<void(CTreeWidget&, CNode&)> OnAdded; bool Kept; };
    // The first case captures the group, so the one that clears the tree has to come last.
    const Case cases[] = {
        {"moved into a group", [group](CTreeWidget& _tree, CNode& _node) { _tree.MoveNode(_node, group, nullptr); },
         true},
        {"removed", [](CTreeWidget& _tree, CNode& _node) { _tree.RemoveNode(_node); }, false},
        {"cleared", [](CTreeWidget& _tree, CNode&) { _tree.Clear(); }, false},   // last: frees the group
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        log->Answer = [&c](CTreeWidget& _tree, CTreeWidget::Events _event, CNode& _node, CNode*) {
            // The move made by OnAdded sends events of its own to this same handler; they skip
            // this branch and are answered with true, which also gives the consent the move needs.
            if (_event == CTreeWidget::EventNodeAdded)
                c.OnAdded(_tree, _node);
            return true;
        };
        CNode* added = AddLeaf(*tree, L"n");
        if (!c.Kept)
        {
            // The caller gets null instead of a pointer to a node that may be freed.
            EXPECT_EQ(nullptr, added);
            continue;
        }
        ASSERT_NE(nullptr, added);
        EXPECT_EQ(group, added->GetParent());
        EXPECT_EQ(L"n", added->GetText());
    }
}

// ---- Rows, mouse and drag and drop on the window ----

const char* const TreeTemplates = R"(
  <tree_template id="tree" font="test" offset="20" check_texture="signs" background="white" drag_line_length="40"
                 color_text_normal="#255 0 0 0" color_text_selected="#255 255 255 255"
                 color_selection="#255 0 0 128" color_drag_target="#255 200 0 0">
    <named_object name="vertical_scroll"><vertical_scroll scroll_template="test"/></named_object>
    <named_object name="horizontal_scroll"><horizontal_scroll scroll_template="test_h"/></named_object>
  </tree_template>
  <tree_template id="one_sign" font="test" offset="20" check_texture="white"/>)";

// Shows a tree at (100, 100) in a window and gives the tests row positions to click on. Nodes are
// added through Add, whose icon puts the text where TextX expects it.
class TreeWidget : public test::CGuiFixture
{
protected:
    CTreeWidget& ShowTree(const std::string& _template = "tree")
    {
        // Two frames of 16 by 16, so the tree has signs to draw. The template one_sign uses an
        // image with a single frame instead.
        AddImage("signs", 32, 16, 0xFF808080u, 2);
        ShowWindow(R"(<window width="1024" height="768">
  <tree_widget id="tree" tree_template=")" + _template + R"(" abs_pos="true" x="100" y="100"/>
</window>)",
                   TreeTemplates);
        CTreeWidget* tree = Find<CTreeWidget>(L"tree");
        EXPECT_NE(nullptr, tree);
        tree->SetSize(300.0f, 400.0f);
        return *tree;
    }

    CNode* Add(CTreeWidget& _tree, const std::wstring& _text, CNode* _parent = nullptr, bool _group = false)
    {
        CNode* node = _tree.AddNode(graphics::CImage(L"white"), _text, _parent, 0, 0);
        if (_group)
            node->RaiseFlag(CNode::FlagGroup);
        return node;
    }

    // Counts the rows now visible, not the nodes, and assumes an unscrolled tree. Row 3 gives 100
    // + 60 + 10 = 170, its middle, unless another offset is passed.
    static int RowY(int _row, int _offset = Row / 2) { return TreeY + _row * Row + _offset; }

    size_t SelectionReports() const { return m_Window->Find("selection_changed").size(); }
};

TEST_F(TreeWidget, ExpandingAGroupByItsSignMovesTheRowsBelow)
{
    CTreeWidget& tree = ShowTree();
    ASSERT_EQ(20.0f, tree.GetRowHeight());
    ASSERT_TRUE(tree.HasSigns());
    CNode* group = Add(tree, L"g", nullptr, true);
    for (const wchar_t* text : {L"x", L"y", L"z"})
        Add(tree, text, group);
    CNode* leaf = Add(tree, L"leaf");
    CNode* found = nullptr;
    misc::Rect<float> rect;
    // In the tree's own coordinates. The group is collapsed and takes one row, so y = 25 falls
    // into the second row, which is the leaf.
    tree.FindNodeByPos(misc::Vector<float>(30.0f, 25.0f), found, rect);
    EXPECT_EQ(leaf, found);
    EXPECT_EQ(misc::Rect<float>(0.0f, 20.0f, 20.0f + 16.0f + 40.0f, 21.0f), rect);
    // Two rows of 20 and one pixel more; with the group open it is five rows, 5 * 20 + 1 = 101.
    EXPECT_EQ(41.0f, tree.GetScrollBar(true)->GetMaxValue());

    Click(TreeX + 10, RowY(0));                 // the sign
    EXPECT_TRUE(group->ReadFlag(CNode::FlagExpanded));
    EXPECT_FALSE(group->ReadFlag(CNode::FlagSelected)) << "the sign does not select";
    // The three children now take rows 1 to 3, which pushes the leaf down to 4 * 20 = 80.
    tree.FindNodeByPos(misc::Vector<float>(30.0f, 85.0f), found, rect);
    EXPECT_EQ(leaf, found);
    EXPECT_EQ(80.0f, rect.Y);
    EXPECT_EQ(101.0f, tree.GetScrollBar(true)->GetMaxValue());
}

TEST_F(TreeWidget, ADragPicksItsModeByWhereInTheRowItIs)
{
    CTreeWidget& tree = ShowTree();
    CNode* group = Add(tree, L"g", nullptr, true);
    Add(tree, L"gc", group);
    CNode* leaf = Add(tree, L"l");
    Add(tree, L"x");
    CNode* dragged = Add(tree, L"b");
    // The group is collapsed, so the rows are g, l, x and b, and row 3 is b.
    Press(TextX, RowY(3));
    ASSERT_TRUE(tree.IsDragging());
    EXPECT_EQ(nullptr, tree.GetDropTarget()) << "over itself";

    struct Case { int Row; int Offset; CNode* Target; CTreeWidget::DropModes Mode; };
    // A group's row has three zones: near the top drops before it, the middle into it and near the
    // bottom after it. A leaf cannot take children, so its row has two halves, and 10 of 20 still
    // belongs to the upper one.
    const Case cases[] = {
        {0, 5, group, CTreeWidget::DropBefore},
        {0, 10, group, CTreeWidget::DropInto},
        {0, 15, group, CTreeWidget::DropAfter},
        {1, 10, leaf, CTreeWidget::DropBefore},
        {1, 11, leaf, CTreeWidget::DropAfter},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "row " << c.Row << ", " << c.Offset << " below its top");
        MoveTo(TextX, RowY(c.Row, c.Offset));
        EXPECT_EQ(c.Target, tree.GetDropTarget());
        EXPECT_EQ(c.Mode, tree.GetDropMode());
    }
    // The last case left the pointer over the leaf, so it goes back to the middle of the group
    // before the drop.
    MoveTo(TextX, RowY(0, 10));
    Release(TextX, RowY(0, 10));
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(group, dragged->GetParent()) << "dropped into the group";
    // A drop into a group appends the node behind the children it has.
    EXPECT_EQ("gc b", Children(group));
    EXPECT_FALSE(dragged->ReadFlag(CNode::FlagSelected));
    EXPECT_EQ(2u, SelectionReports()) << "the press and the drop";
}

TEST_F(TreeWidget, DropsNothingOntoItsOwnChildOrJustBeforeItsNextSibling)
{
    CTreeWidget& tree = ShowTree();
    CNode* group = Add(tree, L"g", nullptr, true);
    Add(tree, L"c", group);
    group->RaiseFlag(CNode::FlagExpanded);
    Add(tree, L"n");
    tree.UpdateNodes();
    const std::shared_ptr<HandlerLog> log = Listen(tree);

    Press(TextX, RowY(0));
    // The child's text starts one level, 20 pixels, further right.
    MoveTo(TextX + 20, RowY(1, 10));            // its child
    EXPECT_EQ(nullptr, tree.GetDropTarget());
    Release(TextX + 20, RowY(1, 10));
    MoveTo(TextX, RowY(2, 2));                  // just above its next sibling
    Press(TextX, RowY(0));
    // Two pixels into the row of n means before n, which is where g already is, so no target is
    // offered.
    MoveTo(TextX, RowY(2, 2));
    EXPECT_EQ(nullptr, tree.GetDropTarget());
    Release(TextX, RowY(2, 2));
    EXPECT_EQ("g n", Children(group->GetParent()));
    EXPECT_EQ("c", Children(group));
    // The handler may have been asked for consent on the way, but no move may be reported.
    for (const std::string& event : log->Events)
        EXPECT_NE(0u, event.rfind("moved", 0)) << event;
}

TEST_F(TreeWidget, SelectsRangesTogglesWithControlAndClearsBelowTheRows)
{
    CTreeWidget& tree = ShowTree();
    CNode* group = Add(tree, L"g", nullptr, true);
    CNode* child = Add(tree, L"c", group);
    group->RaiseFlag(CNode::FlagExpanded);
    CNode* a = Add(tree, L"a");
    CNode* b = Add(tree, L"b");
    CNode* d = Add(tree, L"d");
    tree.UpdateNodes();

    // The rows are g, c, a, b and d; row 1 is the child c.
    Click(TextX + 20, RowY(1));                 // the child: the anchor
    EXPECT_EQ(child, tree.GetAnchor());
    Click(TextX, RowY(3), 1, platform::InjectedShift);
    EXPECT_FALSE(child->ReadFlag(CNode::FlagSelected)) << "the anchor lies under another parent: a plain press";
    EXPECT_TRUE(b->ReadFlag(CNode::FlagSelected));
    EXPECT_EQ(b, tree.GetAnchor());

    // Shift selects from the anchor b to d, both included. They share a parent, unlike the pair
    // tried before.
    Click(TextX, RowY(4), 1, platform::InjectedShift);
    CTreeWidget::SelectedNodesT selected;
    tree.GetSelectedNodes(selected);
    EXPECT_EQ((CTreeWidget::SelectedNodesT{b, d}), selected);
    EXPECT_EQ(b, tree.GetAnchor()) << "a range keeps its anchor";

    // From here on each change adds one report: d taken off, a added, then all cleared, which
    // makes three.
    const size_t reports = SelectionReports();
    Click(TextX, RowY(4), 1, platform::InjectedControl);
    EXPECT_FALSE(d->ReadFlag(CNode::FlagSelected));
    EXPECT_EQ(reports + 1, SelectionReports());
    Click(TextX, RowY(2), 1, platform::InjectedControl);
    EXPECT_TRUE(a->ReadFlag(CNode::FlagSelected));

    // The tree has five rows, so row 12 is empty space but still inside the widget.
    Click(TextX, RowY(12));                     // below the rows
    selected.clear();
    tree.GetSelectedNodes(selected);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(reports + 3, SelectionReports());
    Click(TextX, RowY(12));
    EXPECT_EQ(reports + 3, SelectionReports()) << "nothing was selected";
}

TEST_F(TreeWidget, AHandledTextDoubleClickKeepsTheGroupAsItIs)
{
    CTreeWidget& tree = ShowTree();
    CNode* group = Add(tree, L"g", nullptr, true);
    Add(tree, L"c", group);
    DoubleClick(TextX, RowY(0));
    EXPECT_TRUE(group->ReadFlag(CNode::FlagExpanded)) << "without a handler the double click toggles";

    const std::shared_ptr<HandlerLog> log = Listen(tree);
    // Claims the double click on the text as handled and lets the selection through; every other
    // event is answered with false.
    log->Answer = [](CTreeWidget&, CTreeWidget::Events _event, CNode&, CNode*) {
        return _event == CTreeWidget::EventTextDoubleClick || _event == CTreeWidget::EventOnNodeSelection;
    };
    DoubleClick(TextX, RowY(0));
    // The group was left open by the first double click. An unhandled second one would have closed
    // it.
    EXPECT_TRUE(group->ReadFlag(CNode::FlagExpanded));
    EXPECT_EQ("text g -", log->Events.back());
}

TEST_F(TreeWidget, ScrollsANodeToThreeRowsBelowTheTop)
{
    CTreeWidget& tree = ShowTree();
    tree.SetSize(300.0f, 120.0f);
    std::vector<CNode*> nodes;
    // Twenty rows of 20 pixels in a tree 120 high, so there is enough to scroll.
    for (int i = 0; i < 20; ++i)
        nodes.push_back(Add(tree, L"n" + std::to_wstring(i)));
    tree.ScrollToNode(*nodes[9]);
    // Node 9 starts at 9 * 20 = 180, and three rows of 20 are left above it: 180 - 60 = 120.
    EXPECT_EQ(120.0f, tree.GetScrollValue(true));
    EXPECT_EQ(0.0f, tree.GetScrollValue(false));
    CNode* found = nullptr;
    misc::Rect<float> rect;
    // The position is within the visible part: 70 plus the scrolled 120 is 190, inside the row
    // that runs from 180 to 200.
    tree.FindNodeByPos(misc::Vector<float>(30.0f, 70.0f), found, rect);
    EXPECT_EQ(nodes[9], found);
}

TEST_F(TreeWidget, AOneFrameCheckTextureIsReportedAndDrawsNoSigns)
{
    // Created before the tree, because the message is written while the template is loaded.
    test::CLogRecorder log;
    CTreeWidget& tree = ShowTree("one_sign");
    ASSERT_TRUE(log.WaitFor(L"Check texture (\"white\") for \"\" tree widget is wrong!"));
    for (const test::CLogRecorder::Record& record : log.Records())
    {
        // Other messages may be recorded as well, so channel and level are checked only for this
        // one. WaitFor has made sure that there is at least one.
        if (record.Text.rfind(L"Check texture", 0) == 0)
        {
            EXPECT_EQ(L"gui", record.Channel);
            EXPECT_EQ(30u, record.Level);
        }
    }
    EXPECT_FALSE(tree.HasSigns());
    CNode* group = Add(tree, L"g", nullptr, true);
    Add(tree, L"c", group);
    // The place where a sign would be. Without signs it belongs to the row, so the click selects
    // the node.
    Click(TreeX + 10, RowY(0));
    EXPECT_FALSE(group->ReadFlag(CNode::FlagExpanded)) << "no sign to press";
    EXPECT_TRUE(group->ReadFlag(CNode::FlagSelected));
}

TEST_F(TreeWidget, AHandlerMayRemoveTheNodeItIsAskedAbout)
{
    CTreeWidget& tree = ShowTree();
    CNode* group = Add(tree, L"g", nullptr, true);
    Add(tree, L"a", group);
    group->RaiseFlag(CNode::FlagExpanded);
    Add(tree, L"b");
    tree.UpdateNodes();
    const std::shared_ptr<HandlerLog> log = Listen(tree);
    log->Answer = [](CTreeWidget& _tree, CTreeWidget::Events _event, CNode& _node, CNode*) {
        // Removes the node while the tree is asking whether it may be selected, so the press must
        // not go on using it.
        if (_event == CTreeWidget::EventOnNodeSelection || _event == CTreeWidget::EventNodeMoved)
            _tree.RemoveNode(_node);
        return true;
    };
    Click(TextX, RowY(0));                      // the group, with its child
    EXPECT_EQ("b", Children(tree.GetFirstNode()->GetParent()));
    // The press took its node out of the tree, so no drag may start with it.
    EXPECT_FALSE(tree.IsDragging());

    CNode* c = Add(tree, L"c", nullptr, true);
    // Now the node is left alone on selection, so the press can start a drag, and it is removed
    // once the drop has reported the move.
    log->Answer = [](CTreeWidget& _tree, CTreeWidget::Events _event, CNode& _node, CNode*) {
        if (_event == CTreeWidget::EventNodeMoved)
            _tree.RemoveNode(_node);
        return true;
    };
    Press(TextX, RowY(0));                      // b, dropped into c
    // The middle of the row of c, which is a group, so the drop goes into it.
    MoveTo(TextX, RowY(1, 10));
    Release(TextX, RowY(1, 10));
    // The move into c did take place, and then the handler removed b from there, so b is in
    // neither list.
    EXPECT_EQ("", Children(c));
    EXPECT_EQ("c", Children(c->GetParent()));
}

}  // namespace
}  // namespace oxel::gui
