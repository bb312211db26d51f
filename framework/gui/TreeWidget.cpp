// The tree widget: the node model, its operations and events, layout, drawing and the mouse.
#include "framework/gui/TreeWidget.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/FontLookup.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/ScrollWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"

#include <algorithm>
#include <utility>

namespace oxel::gui {

namespace {

// Holds reference-counted nodes under a hidden root and shows them as rows of equal height with a
// sign, an icon and text. No row positions are stored: layout, hit testing and drawing each walk
// the expanded nodes in the same order and derive a row's place from that walk. Structural changes
// go through Detach and LinkAfter, after which the row count and widest row are refreshed, and
// these set the scroll bars and the drop target. A plain press selects a node and starts a drag,
// moves refresh the drop target, and the release relinks the node. The event handler may change
// the tree during a call, so nodes are held across it and tree state is checked again afterwards.
constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr int VerticalBarAnchors = CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr int HorizontalBarAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorBottom;
// Frame 0 is drawn for an open or childless group and frame 1 for a closed one. Load turns the
// signs off when the texture has another number of frames.
constexpr size_t SignFrames = 2;
constexpr float ScrollToRowsAbove = 3.0f;       // rows left above a node scrolled to

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not. With X 10 and Width 5 it accepts 10 up to just under 15, and a rectangle of zero width or
// height contains no point.
bool Contains(const misc::Rect<float>& _rect, const misc::Vector<float>& _point)
{
    return _rect.X <= _point.X && _point.X < _rect.X + _rect.Width && _rect.Y <= _point.Y &&
           _point.Y < _rect.Y + _rect.Height;
}

}  // namespace

// ---- Nodes ----

CTreeWidget::CNode::CNode(const graphics::CImage& _icon, const std::wstring& _text, int32_t _user_type,
                          int32_t _user_data)
    : m_Icon(_icon), m_Text(_text), m_UserData(_user_data), m_UserType(_user_type)
{
}

// Children can outlive their parent when someone else holds them, and their parent link is a plain
// pointer, so it is cleared here. The first child itself is released after this body, and its own
// destructor then unwinds the rest of that list.
CTreeWidget::CNode::~CNode()
{
    for (CNode* child = m_FirstChild.get(); child != nullptr; child = child->m_NextSibling.get())
        child->m_Parent = nullptr;
    // The following siblings go one after another here rather than nested in each other's end,
    // so a long list of children cannot exhaust the stack.
    NodePtr next = std::move(m_NextSibling);
    while (next)
    {
        // The back link does not own its target and would otherwise point at a destroyed node.
        next->m_PrevSibling = nullptr;
        if (next->GetRefCount() != 1)
            break;                              // held elsewhere: it keeps the rest of the list
        // The link is taken out before the node is released, so the node dies without a next
        // sibling and its destructor does not recurse along the list.
        NodePtr after = std::move(next->m_NextSibling);
        next = std::move(after);
    }
}

void CTreeWidget::CNode::RaiseFlag(int32_t _bits)
{
    if (!ReadFlag(_bits))
        m_Flags |= static_cast<uint32_t>(_bits);
}

void CTreeWidget::CNode::ClearFlag(int32_t _bits)
{
    if (ReadFlag(_bits))
        m_Flags &= ~static_cast<uint32_t>(_bits);
}

// ---- The widget ----

CTreeWidget::CTreeWidget()
    : CWidget(std::wstring(), 0, BroadcastOnMouseUp),
      m_Root(new CNode(graphics::CImage(), std::wstring(), 0, 0))
{
    // AddNode and MoveNodeTo refuse a parent without the group flag, so without it no top-level
    // node could be added.
    m_Root->m_Flags = CNode::FlagGroup;
}

CTreeWidget::~CTreeWidget() = default;

// Pre-order walk without recursion over _first, its following siblings and all that lies below
// them; _first counts as depth 0. With _visible_only the children of collapsed nodes are skipped.
// The visitor returns true to stop. It must not unlink the node it is given, because the walk
// reads that node's links afterwards.
void CTreeWidget::ForEachNode(CNode* _first, bool _visible_only, const std::function<bool(CNode&, int)>& _visitor)
{
    int depth = 0;
    CNode* node = _first;
    while (node != nullptr)
    {
        if (_visitor(*node, depth))
            return;
        if (node->m_FirstChild && (!_visible_only || (node->m_Flags & CNode::FlagExpanded)))
        {
            node = node->m_FirstChild.get();
            ++depth;
            continue;
        }
        // No way down or sideways: climb until some ancestor has a next sibling.
        while (node != nullptr && !node->m_NextSibling)
        {
            node = node->m_Parent;
            // Going above the starting level ends the walk, so a walk over one node's children
            // does not run on into that node's siblings. From depth 2 with no sibling left, one
            // climb gives depth 1 and the walk resumes at the parent's next sibling; from depth 0
            // a climb gives -1 and stops.
            if (--depth < 0)
                return;
        }
        if (node == nullptr)
            return;
        node = node->m_NextSibling.get();
    }
}

// Strict test: a node is not below itself. A null node or a null ancestor gives false, which lets
// callers pass optional links unchecked.
bool CTreeWidget::IsBelow(const CNode* _node, const CNode* _ancestor)
{
    for (const CNode* parent = _node != nullptr ? _node->m_Parent : nullptr; parent != nullptr;
         parent = parent->m_Parent)
    {
        if (parent == _ancestor)
            return true;
    }
    return false;
}

CTreeWidget::CNode* CTreeWidget::LastChild(const CNode& _parent)
{
    return _parent.m_LastChild;
}

// Unlinks the node together with its subtree, which stays attached to it. A caller that uses the
// node afterwards must hold its own reference, since the one taken here ends with the call.
void CTreeWidget::Detach(CNode& _node)
{
    // The link rewritten below may be the node's last owner, so without this reference the node
    // could be destroyed halfway through.
    const NodePtr held(&_node);
    const NodePtr next = _node.m_NextSibling;
    // The owner of a node is its previous sibling or, for a first child, the parent. Comparing
    // with m_FirstChild leaves the parent alone if the node is not really its first child.
    if (_node.m_PrevSibling != nullptr)
        _node.m_PrevSibling->m_NextSibling = next;
    else if (_node.m_Parent != nullptr && _node.m_Parent->m_FirstChild.get() == &_node)
        _node.m_Parent->m_FirstChild = next;
    if (next)
        next->m_PrevSibling = _node.m_PrevSibling;
    else if (_node.m_Parent != nullptr && _node.m_Parent->m_LastChild == &_node)
        _node.m_Parent->m_LastChild = _node.m_PrevSibling;
    // A detached node that kept this link would go on owning its former siblings.
    _node.m_NextSibling.reset();
    _node.m_PrevSibling = nullptr;
    _node.m_Parent = nullptr;
}

// Expects a detached node, and _after must be a child of _parent or null for the first place.
// Inserting N between A and B sets N's links to both, then A's next and B's previous link;
// m_LastChild stays B.
void CTreeWidget::LinkAfter(CNode& _node, CNode& _parent, CNode* _after)
{
    if (_after != nullptr)
    {
        // The rest of the list is taken over before the link that owns it is overwritten; in the
        // other order those siblings could be released.
        _node.m_NextSibling = _after->m_NextSibling;
        _node.m_PrevSibling = _after;
        _after->m_NextSibling = &_node;
    }
    else
    {
        _node.m_NextSibling = _parent.m_FirstChild;
        _node.m_PrevSibling = nullptr;
        _parent.m_FirstChild = &_node;
    }
    // With nothing following, the node is the new last child, which keeps m_LastChild right for
    // appending without a walk.
    if (_node.m_NextSibling)
        _node.m_NextSibling->m_PrevSibling = &_node;
    else
        _parent.m_LastChild = &_node;
    _node.m_Parent = &_parent;
}

// Covers collapsed levels too, but leaves _node itself as it is. The result tells whether any flag
// changed, so callers can avoid a needless notification.
bool CTreeWidget::DeselectDescendants(CNode& _node)
{
    bool any = false;
    ForEachNode(_node.m_FirstChild.get(), false, [&any](CNode& _each, int) {
        if (_each.m_Flags & CNode::FlagSelected)
        {
            _each.m_Flags &= ~static_cast<uint32_t>(CNode::FlagSelected);
            any = true;
        }
        return false;
    });
    return any;
}

// Without a handler the result is _answer: questions pass true, so they are allowed by default,
// and plain notices pass false. After the call a caller must assume that the tree may have
// changed.
bool CTreeWidget::RaiseEvent(Events _event, CNode& _node, CNode* _other, bool _answer)
{
    if (!m_HasHandler)
        return _answer;
    // Held across the call: the handler may remove the nodes, drop this widget or replace itself.
    const boost::intrusive_ptr<CTreeWidget> self(this);
    const NodePtr node(&_node);
    const NodePtr other(_other);
    EventHandlerT handler = m_Handler;
    return handler(*this, _event, _node, _other);
}

void CTreeWidget::SetEventHandler(const EventHandlerT& _handler)
{
    m_Handler = _handler;
    m_HasHandler = static_cast<bool>(_handler);
}

// ---- Operations ----

CTreeWidget::CNode* CTreeWidget::AddNode(const graphics::CImage& _icon, const std::wstring& _text, CNode* _parent,
                                         int32_t _user_type, int32_t _user_data)
{
    // A null parent means the top level. The reference keeps the parent alive while the handler
    // runs.
    const NodePtr parent(_parent != nullptr ? _parent : m_Root.get());
    // Another tree's node would gain a child that tree never hears of.
    if (!OXEL_ASSERT(OwnsParent(*parent)))
        return nullptr;
    if (!(parent->m_Flags & CNode::FlagGroup))
        return nullptr;
    const NodePtr node(new CNode(_icon, _text, _user_type, _user_data));
    LinkAfter(*node, *parent, LastChild(*parent));
    // Counts just the new row instead of walking the whole tree, so filling a large tree stays
    // cheap. The node must be linked first, because its parents are climbed to see whether it
    // shows.
    AddToScrollRanges(*node);
    RaiseEvent(EventNodeAdded, *node, nullptr, false);
    // The handler may have removed the node, or cleared the tree: then only this holder is left.
    if (!IsBelow(node.get(), m_Root.get()))
        return nullptr;
    // The local reference ends here and the tree remains the owner; a caller keeping the node past
    // its removal must hold it.
    return node.get();
}

// Does only the checks and the relinking. It asks no handler, raises no event and leaves the
// scroll ranges stale, so the callers do that. False means that the tree is unchanged.
bool CTreeWidget::MoveNodeTo(CNode& _node, CNode* _new_parent, CNode* _after)
{
    CNode* parent = _new_parent != nullptr ? _new_parent : m_Root.get();
    if (&_node == m_Root.get() || &_node == _after)
        return false;
    // Only within this tree: a node of another tree (or of none) would leave that tree's state
    // pointing at it, and a parent out of the tree would take the node out with it.
    if (!HoldsNode(_node) || !OwnsParent(*parent))
        return false;
    // The new place is given by a sibling, which must already be a child of the new parent.
    if (_after != nullptr && _after->m_Parent != parent)
        return false;
    if (!(parent->m_Flags & CNode::FlagGroup))
        return false;
    // Putting a node into itself or its own subtree would form a loop cut off from the root.
    if (parent == &_node || IsBelow(parent, &_node))
        return false;
    // Already in place: with children A and B, moving B after A ends here, as does moving A to the
    // first place.
    if (_node.m_Parent == parent && _node.m_PrevSibling == _after)
        return false;
    // Between Detach and LinkAfter the tree holds no reference to the node.
    const NodePtr held(&_node);
    Detach(_node);
    LinkAfter(_node, *parent, _after);
    return true;
}

// Asks the handler for permission, relinks through MoveNodeTo, then refreshes the ranges and
// reports the move with the former parent.
bool CTreeWidget::MoveNode(CNode& _node, CNode* _new_parent, CNode* _after)
{
    const NodePtr node(&_node);
    const NodePtr parent(_new_parent);
    const NodePtr after(_after);
    // Run once on the arguments and once more after the handler, which can change the answer.
    const auto ours = [this, &_node, _new_parent, _after] {
        return HoldsNode(_node) && (_new_parent == nullptr || OwnsParent(*_new_parent)) &&
               (_after == nullptr || HoldsNode(*_after));
    };
    if (!OXEL_ASSERT(ours()))
        return false;
    // In this question the top level is shown to the handler as null, not as the hidden root.
    CNode* proposed = _new_parent == m_Root.get() ? nullptr : _new_parent;
    if (!RaiseEvent(EventCheckNodeParent, _node, proposed, true))
        return false;
    // The handler may have taken the node, the parent or the sibling out of the tree.
    if (!ours())
        return false;
    // Read after the question, since the handler may itself have moved the node. For a node from
    // the top level this is the root, and EventNodeMoved passes it on as such.
    const NodePtr old_parent(_node.m_Parent);
    if (!MoveNodeTo(_node, _new_parent, _after))
        return false;
    // A full recount is needed: the whole subtree may have become visible, hidden or differently
    // indented.
    UpdateScrollRanges();
    RaiseEvent(EventNodeMoved, _node, old_parent.get(), false);
    return true;
}

bool CTreeWidget::HoldsNode(const CNode& _node) const
{
    return IsBelow(&_node, m_Root.get());
}

// The root counts as a parent here, although HoldsNode does not count it as a node of the tree.
bool CTreeWidget::OwnsParent(const CNode& _node) const
{
    return &_node == m_Root.get() || HoldsNode(_node);
}

// The drag state and the anchor are plain pointers, so they are dropped before a subtree leaves.
// Losing either the dragged node or the drop target ends the whole drag; the anchor is judged on
// its own. Null links match nothing.
void CTreeWidget::ForgetLinksInto(const CNode& _node)
{
    const auto gone = [&](const CNode* _link) { return _link == &_node || IsBelow(_link, &_node); };
    if (gone(m_DraggedNode) || gone(m_DropTarget))
    {
        m_Dragging = false;
        m_DraggedNode = nullptr;
        m_DropTarget = nullptr;
    }
    if (gone(m_Anchor))
        m_Anchor = nullptr;
}

void CTreeWidget::RemoveNode(CNode& _node)
{
    // The root stays, and a node already detached has nothing to leave.
    if (&_node == m_Root.get() || _node.m_Parent == nullptr)
        return;
    // Another tree's node: detaching it here would leave that tree's state pointing at it.
    if (!OXEL_ASSERT(HoldsNode(_node)))
        return;
    // Keeps the node alive for the event, after the tree has let go of it.
    const NodePtr node(&_node);
    // Asked before the node leaves: below it, the links are found through its parents.
    ForgetLinksInto(_node);
    Detach(_node);
    UpdateScrollRanges();
    // Raised last, when links and ranges already agree; by then the node has no parent but still
    // has its children.
    RaiseEvent(EventNodeRemoved, _node, nullptr, false);
}

// Swaps in a fresh root instead of removing nodes one by one, and raises no removal events. Nodes
// held elsewhere stop being below m_Root, so HoldsNode rejects them from then on.
void CTreeWidget::Clear()
{
    // Delays the release of the old nodes to the end of the call, when the fields below no longer
    // point at them.
    const NodePtr old_root = m_Root;
    m_Root.reset(new CNode(graphics::CImage(), std::wstring(), 0, 0));
    m_Root->m_Flags = CNode::FlagGroup;
    m_Anchor = nullptr;
    m_Dragging = false;
    m_DraggedNode = nullptr;
    m_DropTarget = nullptr;
    // The bars keep their ranges until the next relayout; the next node counts from none.
    m_VisibleRows = 0;
    m_WidestRow = 0.0f;
}

// Searches collapsed groups too. With duplicate values the first in tree order wins, and null
// means no match.
CTreeWidget::CNode* CTreeWidget::FindNodeByUserData(int32_t _data)
{
    CNode* found = nullptr;
    ForEachNode(GetFirstNode(), false, [&](CNode& _node, int) {
        if (_node.m_UserData != _data)
            return false;
        found = &_node;
        return true;
    });
    return found;
}

// Appends in tree order, collapsed levels included, and does not empty _nodes first.
void CTreeWidget::GetSelectedNodes(SelectedNodesT& _nodes) const
{
    ForEachNode(m_Root->m_FirstChild.get(), false, [&](CNode& _node, int) {
        if (_node.m_Flags & CNode::FlagSelected)
            _nodes.push_back(&_node);
        return false;
    });
}

// Sends no notification, unlike deselecting with the mouse.
void CTreeWidget::ClearSelection()
{
    DeselectDescendants(*m_Root);
}

// Expands every group above a selected node so that the node gets a visible row, then recounts.
// The selected node's own expansion is left alone.
void CTreeWidget::UpdateNodes()
{
    ForEachNode(GetFirstNode(), false, [](CNode& _node, int) {
        if (_node.m_Flags & CNode::FlagSelected)
        {
            for (CNode* parent = _node.m_Parent; parent != nullptr; parent = parent->m_Parent)
                parent->m_Flags |= CNode::FlagExpanded;
        }
        return false;
    });
    UpdateScrollRanges();
}

void CTreeWidget::NotifySelectionChanged()
{
    // Selection changes go to the parent widget as a child action, not through the tree's event
    // handler.
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"selection_changed", this);
}

// ---- Layout ----

float CTreeWidget::GetRowHeight() const
{
    return m_Font != nullptr ? static_cast<float>(m_Font->PixHeight) : 0.0f;
}

float CTreeWidget::TextWidth(const CNode& _node) const
{
    return m_Font != nullptr ? static_cast<float>(m_Font->GetStringWidth(_node.m_Text)) : 0.0f;
}

CScrollWidget* CTreeWidget::GetScrollBar(bool _vertical) const
{
    return _vertical ? m_VerticalBar.get() : m_HorizontalBar.get();
}

graphics::Color CTreeWidget::GetTreeColor(ColorSlots _slot) const
{
    // Looked up with find because this method is const; a slot without an entry gives the zero
    // colour.
    const auto found = m_Colors.find(_slot);
    return found != m_Colors.end() ? found->second : graphics::Color(0u);
}

// Space the bars take from the widget: the vertical one's width in X and the horizontal one's
// height in Y. A bar that does not exist yet takes nothing.
misc::Vector<float> CTreeWidget::BarsSize() const
{
    return misc::Vector<float>(m_VerticalBar ? m_VerticalBar->GetSize().X : 0.0f,
                               m_HorizontalBar ? m_HorizontalBar->GetSize().Y : 0.0f);
}

// Centres the sign in a cell one indent wide and one row high. With indent 20, rows of 18 and a 12
// by 12 sign the offset is 4 and 3. Both signs are placed by the size of the first.
misc::Vector<float> CTreeWidget::SignOffset() const
{
    if (!m_HasSigns)
        return misc::Vector<float>();
    const misc::Rect<int>& sign = m_Signs[0].GetRect();
    return misc::Vector<float>((m_Indent - static_cast<float>(sign.Width)) / 2.0f,
                               (GetRowHeight() - static_cast<float>(sign.Height)) / 2.0f);
}

void CTreeWidget::SetSize(float _width, float _height)
{
    // The base class goes first, because the page sizes are worked out from m_Size.
    CWidget::SetSize(_width, _height);
    UpdateScrollRanges();
}

misc::Vector<float> CTreeWidget::GetPreferredSize() const
{
    const misc::Vector<float> vertical = m_VerticalBar ? m_VerticalBar->GetPreferredSize() : misc::Vector<float>();
    const misc::Vector<float> horizontal =
        m_HorizontalBar ? m_HorizontalBar->GetPreferredSize() : misc::Vector<float>();
    // With indent 16, a vertical bar 14 wide and a horizontal bar preferring 40, the width is 32 +
    // 14 + 40 = 86. The height is at least one row.
    return misc::Vector<float>(2.0f * m_Indent + vertical.X + horizontal.X,
                               std::max(vertical.Y + horizontal.Y, GetRowHeight()));
}

// Recounts from scratch; needed after anything that can hide, show or indent more than one row.
void CTreeWidget::UpdateScrollRanges()
{
    float widest = 0.0f;
    int32_t rows = 0;
    ForEachNode(GetFirstNode(), true, [&](CNode& _node, int _depth) {
        // One indent per level plus one for the sign cell, then icon and text. Depth 2 with indent
        // 16, icon 16 and text 50 ends at 32 + 16 + 16 + 50 = 114.
        const float right = static_cast<float>(_depth) * m_Indent + m_Indent + _node.m_Icon.GetRect().Width +
                            TextWidth(_node);
        widest = std::max(widest, right);
        ++rows;
        return false;
    });
    m_VisibleRows = rows;
    m_WidestRow = widest;
    ApplyScrollRanges();
}

// Updates the stored totals for one newly linked node. Its width formula must match the one in
// UpdateScrollRanges, or the horizontal range would depend on how the node came in.
void CTreeWidget::AddToScrollRanges(const CNode& _node)
{
    // A row only when every group above it is expanded.
    int depth = 0;
    for (const CNode* parent = _node.m_Parent; parent != m_Root.get(); parent = parent->m_Parent)
    {
        // A null parent means the climb left the tree without meeting the root. The root's own
        // expanded flag is not consulted, as its children always have rows.
        if (parent == nullptr || !(parent->m_Flags & CNode::FlagExpanded))
            return;
        ++depth;
    }
    ++m_VisibleRows;
    m_WidestRow = std::max(m_WidestRow, static_cast<float>(depth) * m_Indent + m_Indent +
                                            _node.m_Icon.GetRect().Width + TextWidth(_node));
    ApplyScrollRanges();
}

void CTreeWidget::ApplyScrollRanges()
{
    const float row_height = GetRowHeight();
    const float rows = static_cast<float>(m_VisibleRows);
    const float widest = m_WidestRow;
    const misc::Vector<float> bars = BarsSize();
    if (m_VerticalBar)
    {
        // Ten rows of 18 give a maximum of 181.
        m_VerticalBar->SetMaxValue(rows * row_height + 1.0f);
        // The page is the height left for rows: 200 high with a bar of 14 and insets of 3 above
        // and below gives 180.
        m_VerticalBar->SetPageSize(m_Size.Y - bars.Y - m_Insets.Top - m_Insets.Bottom);
    }
    if (m_HorizontalBar)
    {
        const float page = m_Size.X - bars.X - m_Insets.Left - m_Insets.Right;
        m_HorizontalBar->SetMaxValue(widest + m_Indent);
        m_HorizontalBar->SetPageSize(page);
        m_HorizontalBar->SetButtonValue(page / 2.0f);
    }
    // The rows may have shifted under a resting pointer. During a drag this can call the event
    // handler, so even a plain range update may run foreign code.
    UpdateDropTarget();
}

void CTreeWidget::SetScrollValue(bool _vertical, float _value)
{
    if (CScrollWidget* bar = GetScrollBar(_vertical))
        bar->SetValue(_value);
}

float CTreeWidget::GetScrollValue(bool _vertical) const
{
    const CScrollWidget* bar = GetScrollBar(_vertical);
    return bar != nullptr ? bar->GetValue() : 0.0f;
}

// Takes a point in widget coordinates and returns the node with its row rectangle, or null and an
// empty rectangle. The rectangle starts at the sign cell of the node's level, and callers derive
// the sign, icon and text areas from it.
void CTreeWidget::FindNodeByPos(const misc::Vector<float>& _position, CNode*& _node, misc::Rect<float>& _rect) const
{
    _node = nullptr;
    _rect = misc::Rect<float>();
    const float row_height = GetRowHeight();
    const float left = m_Insets.Left - GetScrollValue(false);
    float y = m_Insets.Top - GetScrollValue(true);
    ForEachNode(m_Root->m_FirstChild.get(), true, [&](CNode& _each, int _depth) {
        // Rows only go down from here, so the search can stop. Together with the extra unit of row
        // height below, a point on the border of two rows goes to the upper one: with rows of 18
        // starting at 0, Y 18 hits the first row.
        if (_position.Y <= y)
            return true;
        // Ends with the text, so a point in the indentation or to the right of the text misses the
        // row.
        const misc::Rect<float> rect(left + static_cast<float>(_depth) * m_Indent, y,
                                     m_Indent + _each.m_Icon.GetRect().Width + TextWidth(_each), row_height + 1.0f);
        if (Contains(rect, _position))
        {
            _node = &_each;
            _rect = rect;
            return true;
        }
        y += row_height;
        return false;
    });
}

// Counts the rows above the node to get its position. Only visible rows are counted, so the groups
// above the node must be expanded beforehand.
void CTreeWidget::ScrollToNode(const CNode& _node)
{
    const float row_height = GetRowHeight();
    int rows = 0;
    float level = 0.0f;
    bool found = false;
    ForEachNode(m_Root->m_FirstChild.get(), true, [&](CNode& _each, int _depth) {
        if (&_each == &_node)
        {
            level = static_cast<float>(_depth) * m_Indent;
            found = true;
            return true;
        }
        ++rows;
        return false;
    });
    SetScrollValue(false, found ? level : 0.0f);
    // Row 10 with a height of 18 scrolls to 180 - 54 = 126; rows 0 to 3 scroll to 0.
    SetScrollValue(true, std::max(0.0f, static_cast<float>(rows) * row_height - ScrollToRowsAbove * row_height));
}

// ---- Drag and drop ----

bool CTreeWidget::DropsInto(const CNode& _target, DropModes _mode) const
{
    if (!(_target.m_Flags & CNode::FlagGroup))
        return false;
    // The lower edge of an open group with children lies directly above its first child, so a drop
    // there counts as a drop into the group.
    return _mode == DropInto ||
           (_mode == DropAfter && (_target.m_Flags & CNode::FlagExpanded) && _target.m_FirstChild);
}

CTreeWidget::CNode* CTreeWidget::WouldBeParent(CNode& _target, DropModes _mode) const
{
    // A drop beside the target makes the node its sibling, so the target's parent is the one to
    // ask about.
    return DropsInto(_target, _mode) ? &_target : _target.m_Parent;
}

// Works out target and mode anew from the last pointer position. It runs on moves, on scrolling
// and on each layout change, and does nothing outside a drag.
void CTreeWidget::UpdateDropTarget()
{
    if (!m_Dragging)
        return;
    // Taken before the target changes, so that the handler is asked only when the would-be parent
    // differs. A refusal leaves no target, so the next update asks again.
    CNode* previous_parent = m_DropTarget != nullptr ? WouldBeParent(*m_DropTarget, m_DropMode) : nullptr;
    CNode* target = nullptr;
    misc::Rect<float> rect;
    FindNodeByPos(m_LastDragPos, target, rect);
    m_DropTarget = target;
    if (target == nullptr)
        return;
    const float offset = m_LastDragPos.Y - rect.Y;
    const float height = rect.Height;
    // A group has three zones, other nodes two halves. For a rectangle 19 high, offset 5 is
    // before, 8 is into and 15 is after; without the group flag the border is at 9.5.
    if (target->m_Flags & CNode::FlagGroup)
        m_DropMode = offset < height / 3.0f ? DropBefore : offset < 2.0f * height / 3.0f ? DropInto : DropAfter;
    else
        m_DropMode = offset >= height / 2.0f ? DropAfter : DropBefore;
    CNode* parent = WouldBeParent(*target, m_DropMode);
    CNode* dragged = m_DraggedNode;
    // Refuses the dragged node itself, anything that would put it inside its own subtree, and the
    // edges it already touches: dragging B among A, B and C, the lower edge of A and the upper
    // edge of C are no targets.
    if (dragged == nullptr || parent == dragged || IsBelow(parent, dragged) || target == dragged ||
        (m_DropMode == DropBefore && target == dragged->m_NextSibling.get()) ||
        (m_DropMode == DropAfter && target == dragged->m_PrevSibling))
    {
        m_DropTarget = nullptr;
        return;
    }
    if (parent == previous_parent || !m_HasHandler)
        return;
    // While this is held its address cannot be reused, so comparing it with m_DropTarget after the
    // call is meaningful.
    const NodePtr held_target(target);
    const bool allowed = RaiseEvent(EventCheckNodeParent, *dragged, parent == m_Root.get() ? nullptr : parent, true);
    // The handler may have ended the drag or chosen another target by a nested relayout.
    if (!allowed || !m_Dragging || m_DropTarget != target)
        m_DropTarget = nullptr;
}

// ---- Mouse ----

bool CTreeWidget::SelectByClick(CNode& _node)
{
    // An already selected node is not put to the handler again. The result tells whether the node
    // may count as selected, which decides whether a drag starts.
    if (_node.m_Flags & CNode::FlagSelected)
        return true;
    if (!RaiseEvent(EventOnNodeSelection, _node, nullptr, true))
        return false;
    _node.m_Flags |= CNode::FlagSelected;
    return true;
}

void CTreeWidget::ToggleExpansion(CNode& _node)
{
    _node.m_Flags ^= CNode::FlagExpanded;
    // Collapsing deselects what it hides, so no selected node is left without a row. Expanded
    // flags further down are kept, and reopening shows the inner groups as they were.
    if (!(_node.m_Flags & CNode::FlagExpanded) && DeselectDescendants(_node))
        NotifySelectionChanged();
    UpdateScrollRanges();
}

bool CTreeWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    // The base class, the handler or the parent may drop the last outside reference to the widget
    // during this call.
    const boost::intrusive_ptr<CTreeWidget> self(this);
    if (CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast))
        return true;
    if (_broadcast)
        return false;
    const misc::Vector<float> point(static_cast<float>(_point.X), static_cast<float>(_point.Y));
    CNode* hit = nullptr;
    misc::Rect<float> rect;
    FindNodeByPos(point, hit, rect);
    // A press on empty space clears the selection but is not reported as handled.
    if (hit == nullptr)
    {
        if (DeselectDescendants(*m_Root))
            NotifySelectionChanged();
        return false;
    }
    // The events below may remove the node from the tree while it is still needed here.
    const NodePtr node(hit);
    const float row_height = GetRowHeight();
    const misc::Vector<float> sign_offset = SignOffset();
    const misc::Rect<int>& sign = m_Signs[0].GetRect();
    const misc::Rect<float> sign_area(rect.X + sign_offset.X, rect.Y + sign_offset.Y, static_cast<float>(sign.Width),
                                      static_cast<float>(sign.Height));
    // Tested before the icon and the selection, so using the sign does not select the node or
    // start a drag.
    if (Contains(sign_area, point))
    {
        ToggleExpansion(*node);
        return true;
    }
    const misc::Rect<float>& icon = node->m_Icon.GetRect();
    const misc::Rect<float> icon_area(rect.X + m_Indent, rect.Y + (row_height - icon.Height) / 2.0f, icon.Width,
                                      icon.Height);
    // The handler can take the press by answering true; otherwise it goes on to select the node.
    if (Contains(icon_area, point) && m_HasHandler && RaiseEvent(EventIconClicked, *node, nullptr, false))
        return true;

    // Read after the icon event, because a handler that removes nodes may have cleared the anchor.
    const NodePtr anchor(m_Anchor);
    // A range works only among children of one parent; otherwise the press is treated as one
    // without Shift. The null test covers a node that the handler has detached.
    if ((_modifiers & ShiftPressed) && anchor && anchor != node && anchor->m_Parent == node->m_Parent &&
        node->m_Parent != nullptr)
    {
        const NodePtr parent(node->m_Parent);
        DeselectDescendants(*parent);
        bool inside = false;
        // Selects from whichever end comes first: with children A to E, anchor D and a press on B,
        // it starts at B, takes C and stops after D. The anchor stays D for the next range. Each
        // child is held because SelectByClick may run a handler that removes it.
        for (NodePtr child = parent->m_FirstChild; child; child = child->m_NextSibling)
        {
            const bool end = child == anchor || child == node;
            if (!inside && !end)
                continue;
            SelectByClick(*child);
            if (inside && end)
                break;
            inside = true;
        }
    }
    else
    {
        // Plain and Control presses both move the anchor, even when Control deselects the node.
        m_Anchor = node.get();
        if (_modifiers & ControlPressed)
        {
            if (node->m_Flags & CNode::FlagSelected)
                node->m_Flags &= ~static_cast<uint32_t>(CNode::FlagSelected);
            else
                SelectByClick(*node);
        }
        else
        {
            DeselectDescendants(*m_Root);
            // No drag starts if the handler refused the selection or took the node out of the
            // tree.
            if (SelectByClick(*node) && node->m_Parent != nullptr)
            {
                m_Dragging = true;
                m_LastDragPos = point;
                m_DraggedNode = node.get();
                m_DropTarget = nullptr;
                // The pointer is still on the dragged node, so this finds no target, and a press
                // and release in one spot moves nothing.
                UpdateDropTarget();
            }
        }
    }
    NotifySelectionChanged();
    return true;
}

bool CTreeWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    const boost::intrusive_ptr<CTreeWidget> self(this);
    if (m_Dragging)
    {
        m_LastDragPos = misc::Vector<float>(static_cast<float>(_point.X), static_cast<float>(_point.Y));
        const float row_height = GetRowHeight();
        const misc::Vector<float> area = m_Size - BarsSize();
        // Near an edge the rows scroll a pixel per move, so a drag can reach rows out of view.
        if (m_LastDragPos.X > row_height && m_LastDragPos.X >= area.X - row_height)
            SetScrollValue(false, GetScrollValue(false) + 1.0f);
        else if (m_LastDragPos.X <= row_height)
            SetScrollValue(false, GetScrollValue(false) - 1.0f);
        // With a row height of 18 and an area 200 high, Y from 182 scrolls down and Y up to 18
        // scrolls up. In an area too small for both zones, the upper one wins.
        if (m_LastDragPos.Y > row_height && m_LastDragPos.Y >= area.Y - row_height)
            SetScrollValue(true, GetScrollValue(true) + 1.0f);
        else if (m_LastDragPos.Y <= row_height)
            SetScrollValue(true, GetScrollValue(true) - 1.0f);
        // After the scrolling, since the row under the pointer may have changed.
        UpdateDropTarget();
    }
    return CWidget::OnMouseMove(_point, _modifiers, _broadcast);
}

bool CTreeWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    const boost::intrusive_ptr<CTreeWidget> self(this);
    if (CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast))
        return true;
    // Must come before the flag is cleared, because it does nothing once the drag is over. It also
    // drops a target that the tree has since outgrown.
    UpdateDropTarget();
    m_Dragging = false;
    // A release without a valid target, or a broadcast one, just ends the drag.
    if (m_DropTarget == nullptr || m_DraggedNode == nullptr || _broadcast)
    {
        m_DropTarget = nullptr;
        return false;
    }
    const NodePtr dragged(m_DraggedNode);
    const NodePtr target(m_DropTarget);
    const NodePtr old_parent(dragged->m_Parent);
    bool moved = false;
    if (DropsInto(*target, m_DropMode))
    {
        // A node that is already the last child stays where it is, yet the release still counts as
        // handled.
        if (LastChild(*target) != dragged.get())
        {
            // An empty group is opened so that the dropped node shows. This is tested before the
            // move, while the group still has no child.
            if (!target->m_FirstChild)
                target->m_Flags |= CNode::FlagExpanded;
            // MoveNodeTo is enough here, as UpdateDropTarget has already put the new parent to the
            // handler. The node goes to the end of the group.
            moved = MoveNodeTo(*dragged, target.get(), LastChild(*target));
        }
    }
    else if (target->m_Parent != nullptr)
    {
        // Dropping before the target means after its previous sibling; if there is none, null puts
        // the node first.
        moved = MoveNodeTo(*dragged, target->m_Parent, m_DropMode == DropAfter ? target.get() : target->m_PrevSibling);
    }
    m_DropTarget = nullptr;
    if (moved)
    {
        // The moved subtree ends up deselected, and the ranges are refreshed before the events, so
        // handlers see a finished move.
        dragged->m_Flags &= ~static_cast<uint32_t>(CNode::FlagSelected);
        DeselectDescendants(*dragged);
        UpdateScrollRanges();
        RaiseEvent(EventNodeMoved, *dragged, old_parent.get(), false);
        NotifySelectionChanged();
    }
    return true;
}

bool CTreeWidget::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    const boost::intrusive_ptr<CTreeWidget> self(this);
    if (CWidget::OnDoubleClick(_point, _modifiers, _broadcast))
        return true;
    const misc::Vector<float> point(static_cast<float>(_point.X), static_cast<float>(_point.Y));
    CNode* hit = nullptr;
    misc::Rect<float> rect;
    FindNodeByPos(point, hit, rect);
    if (hit == nullptr)
        return false;
    const NodePtr node(hit);
    const float row_height = GetRowHeight();
    const misc::Rect<float>& icon = node->m_Icon.GetRect();
    const misc::Rect<float> icon_area(rect.X + m_Indent, rect.Y + (row_height - icon.Height) / 2.0f, icon.Width,
                                      icon.Height);
    // The handler is offered the icon first and the text next; if it takes neither, the double
    // click toggles the node.
    if (Contains(icon_area, point) && m_HasHandler && RaiseEvent(EventIconClicked, *node, nullptr, false))
        return true;
    // What remains of the row rectangle after the sign cell and the icon is the width of the text.
    const misc::Rect<float> text_area(rect.X + m_Indent + icon.Width, rect.Y, rect.Width - m_Indent - icon.Width,
                                      rect.Height);
    if (Contains(text_area, point) && m_HasHandler && RaiseEvent(EventTextDoubleClick, *node, nullptr, false))
        return true;
    ToggleExpansion(*node);
    return true;
}

bool CTreeWidget::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    const boost::intrusive_ptr<CTreeWidget> self(this);
    if (CWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast))
        return true;
    if (!m_VerticalBar)
        return false;
    // The wheel is passed to the vertical bar even when the pointer is over the rows.
    const bool handled = m_VerticalBar->OnMouseWheel(_point, _steps, _modifiers, _broadcast);
    UpdateDropTarget();
    return handled;
}

// ---- Drawing ----

void CTreeWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    CWidget::DoDraw(_renderer);
    if (_renderer == nullptr || m_Font == nullptr)
        return;
    const graphics::CRenderStateGuard guard(_renderer);
    const misc::Vector<float> bars = BarsSize();
    // Given in widget coordinates, before the scroll translation below, so the visible area stays
    // put while the rows move, and rows do not run over the bars.
    _renderer->SetClipPoly(misc::Poly4FromRect(
        misc::Rect<float>(m_Insets.Left, m_Insets.Top, m_Size.X - bars.X - m_Insets.Left - m_Insets.Right,
                          m_Size.Y - bars.Y - m_Insets.Top - m_Insets.Bottom)));
    // The same offsets as in FindNodeByPos; if they differed, clicks would land on other rows than
    // those drawn.
    _renderer->ApplyMatrix(misc::MatrixTranslation(m_Insets.Left - GetScrollValue(false),
                                                   m_Insets.Top - GetScrollValue(true)));
    const float row_height = GetRowHeight();
    const misc::Vector<float> sign_offset = SignOffset();
    const graphics::Color drag_color = GetTreeColor(ColorDragTarget);
    int row = 0;
    ForEachNode(m_Root->m_FirstChild.get(), true, [&](CNode& _node, int _depth) {
        // Left edge of the icon. At depth 1 with indent 16 it is 32, and the sign cell before it
        // starts at 16.
        const float x = m_Indent + static_cast<float>(_depth) * m_Indent;
        const float y = static_cast<float>(row++) * row_height;
        const misc::Rect<float>& icon = _node.m_Icon.GetRect();
        const float text_width = TextWidth(_node);
        bool highlighted = false;
        if (m_Dragging && &_node == m_DropTarget)
        {
            // A drop into the node fills its text area with the drag colour; a drop beside it
            // shows a line at the row's upper or lower edge.
            if (DropsInto(_node, m_DropMode))
                highlighted = true;
            else
            {
                const float line_y = m_DropMode == DropBefore ? y : y + row_height;
                _renderer->RenderLine(misc::Vector<float>(x + icon.Width, line_y),
                                      misc::Vector<float>(x + icon.Width + m_DragLineLength, line_y), drag_color);
            }
        }
        if ((_node.m_Flags & CNode::FlagGroup) && m_HasSigns)
        {
            // A group without children shows the open sign whatever its expanded flag says.
            const bool open = !_node.m_FirstChild || (_node.m_Flags & CNode::FlagExpanded);
            _renderer->RenderTexture(&m_Signs[open ? 0 : 1], x - m_Indent + sign_offset.X, y + sign_offset.Y,
                                     graphics::Color());
        }
        _node.m_Icon.Draw(_renderer, misc::Rect<float>(x, y + (row_height - icon.Height) / 2.0f, 0.0f, 0.0f));
        const bool selected = (_node.m_Flags & CNode::FlagSelected) != 0;
        // Drawn before the text so that the text stays on top. The drop colour wins when the node
        // is also selected.
        if (selected || highlighted)
        {
            _renderer->RenderFilledPoly4(misc::Poly4FromRect(misc::Rect<float>(x + icon.Width, y, text_width, row_height)),
                                         GetTreeColor(highlighted ? ColorDragTarget : ColorSelection));
        }
        _renderer->RenderString(m_Font, _node.m_Text, x + icon.Width, y, -1, -1, 1,
                                GetTreeColor(selected || highlighted ? ColorTextSelected : ColorTextNormal),
                                graphics::Color(0u));
        return false;
    });
}

// ---- Loading ----

void CTreeWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup& tree_template =
        CWidgetLoad::Template(_element, _templates, L"tree_template");
    if (const core::CSettingsGroup* insets = tree_template.GetNamedChildRef(L"insets"))
    {
        SetInsets(Insets<float>(insets->GetFloatValue(L"left"), insets->GetFloatValue(L"top"),
                                insets->GetFloatValue(L"right"), insets->GetFloatValue(L"bottom")));
    }
    m_Colors[ColorTextNormal] = tree_template.GetColorValue(L"color_text_normal");
    m_Colors[ColorTextSelected] = tree_template.GetColorValue(L"color_text_selected");
    m_Colors[ColorDragTarget] = tree_template.GetColorValue(L"color_drag_target");
    m_Colors[ColorSelection] = tree_template.GetColorValue(L"color_selection");
    // Needed before the bars are placed: the row height from this font goes into the preferred
    // size and the scroll steps.
    m_Font = FindFont(tree_template.GetValue(L"font"));
    tree_template.ReadOptionalFloat(L"offset", m_Indent);
    tree_template.ReadOptionalFloat(L"drag_line_length", m_DragLineLength);

    const std::wstring& check_name = tree_template.GetValue(L"check_texture");
    core::CResourceManager* resources = core::g_Application ? core::g_Application->GetResourceManager() : nullptr;
    graphics::CAnimatedTexture* check = resources != nullptr ? resources->GetTexture(check_name) : nullptr;
    // The frame count is checked before frames 0 and 1 are read. On a mismatch the error is logged
    // and the tree goes on without signs.
    m_HasSigns = check != nullptr && check->m_Frames.size() == SignFrames;
    if (m_HasSigns)
    {
        m_Signs[0] = check->m_Frames[0].Texture;
        m_Signs[1] = check->m_Frames[1].Texture;
    }
    else
    {
        GetLog().LogFormat(core::CLogClient::Error, L"Check texture (\"%s\") for \"%s\" tree widget is wrong!",
                           check_name.c_str(), m_Id.c_str());
    }

    // A second load replaces the parts of the first.
    RemoveWidget(m_VerticalBar.get());
    RemoveWidget(m_HorizontalBar.get());
    RemoveWidget(m_Background.get());
    const graphics::CImage none;
    m_VerticalBar.reset(new CScrollWidget(none, none, none, none, true, std::wstring(), 0, 0));
    m_VerticalBar->Load(tree_template.GetNamedChild(L"vertical_scroll"), _templates);
    m_HorizontalBar.reset(new CScrollWidget(none, none, none, none, false, std::wstring(), 0, 0));
    m_HorizontalBar->Load(tree_template.GetNamedChild(L"horizontal_scroll"), _templates);

    // The preferred size includes both bars, so they have to be loaded by now.
    const misc::Vector<float> preferred = GetPreferredSize();
    const misc::Rect<float> inner(m_Insets.Left, m_Insets.Top, preferred.X - m_Insets.Left - m_Insets.Right,
                                  preferred.Y - m_Insets.Top - m_Insets.Bottom);
    const misc::Vector<float> bars = BarsSize();
    const float row_height = GetRowHeight();
    // Each bar sits at its edge and is shortened by the other's thickness, which keeps the corner
    // free. With an inner area starting at 2, 82 wide, and a bar of 14, the vertical bar starts at
    // 70.
    m_VerticalBar->SetOffset(inner.X + inner.Width - bars.X, inner.Y);
    m_VerticalBar->SetSize(bars.X, inner.Height - bars.Y);
    m_VerticalBar->SetAnchors(VerticalBarAnchors);
    // One wheel or button step is tied to the height of one row.
    m_VerticalBar->SetMouseWheelK(row_height);
    m_VerticalBar->SetButtonValue(row_height);
    m_HorizontalBar->SetOffset(inner.X, inner.Y + inner.Height - bars.Y);
    m_HorizontalBar->SetSize(inner.Width - bars.X, bars.Y);
    m_HorizontalBar->SetAnchors(HorizontalBarAnchors);

    m_Background.reset(new CImageWidget(tree_template.GetValue(L"background"), std::wstring(), 0, 0));
    graphics::CImage& image = m_Background->GetImage();
    image.SetFlags(image.GetFlags() | graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    m_Background->SetAnchors(AllAnchors);
    m_Background->SetSize(preferred.X, preferred.Y);
    // The parts above were laid out for exactly this size, so the widget takes it before they are
    // added. The override also sets the bars' ranges.
    SetSize(preferred.X, preferred.Y);
    AddWidget(m_Background);
    AddWidget(m_VerticalBar);
    AddWidget(m_HorizontalBar);
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
