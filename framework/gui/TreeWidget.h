// The tree widget: nodes with an icon and a text in expandable groups, multiple selection and
// drag and drop, reported to one event handler.
#pragma once

#include "framework/graphics/ResourceHold.h"
#include "framework/misc/Color.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/Widget.h"
#include "framework/misc/Rect.h"
#include "framework/misc/RefCountedObj.h"

#include <boost/intrusive_ptr.hpp>
#include <loki/Functor.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace oxel::graphics { struct CFont; }

namespace oxel::gui {

class CImageWidget;
class CScrollWidget;

// Main thread only. Reports "selection_changed" to its parent and passes every child action on.
// The handler runs inside the operation or mouse event that raises it and may change the tree.
class CTreeWidget : public CWidget
{
public:
    // A node owns its first child and its next sibling; the parent and previous-sibling links
    // are back links. A node no longer reachable from a root lives while others hold it.
    class CNode : public misc::CRefCountedObj
    {
    public:
        enum Flags : int32_t
        {
            FlagSelected = 1,
            FlagExpanded = 2,
            FlagGroup = 4,
        };

        CNode(const graphics::CImage& _icon, const std::wstring& _text, int32_t _user_type, int32_t _user_data);
        // Nodes that outlive this one (held elsewhere) lose their links to it.
        ~CNode() override;

        graphics::CImage& GetIcon() { return m_Icon; }
        const graphics::CImage& GetIcon() const { return m_Icon; }
        void SetText(const std::wstring& _text) { m_Text = _text; }
        const std::wstring& GetText() const { return m_Text; }
        void SetUserData(int32_t _data) { m_UserData = _data; }
        int32_t GetUserData() const { return m_UserData; }
        void SetUserType(int32_t _type) { m_UserType = _type; }
        int32_t GetUserType() const { return m_UserType; }
        CNode* GetParent() { return m_Parent; }
        const CNode* GetParent() const { return m_Parent; }
        CNode* GetFirstChild() { return m_FirstChild.get(); }
        const CNode* GetFirstChild() const { return m_FirstChild.get(); }
        CNode* GetNextSibling() { return m_NextSibling.get(); }
        const CNode* GetNextSibling() const { return m_NextSibling.get(); }
        CNode* GetPrevSibling() { return m_PrevSibling; }
        const CNode* GetPrevSibling() const { return m_PrevSibling; }
        // True when any of the bits is set.
        bool ReadFlag(int32_t _bits) const { return (m_Flags & static_cast<uint32_t>(_bits)) != 0; }
        // Sets all the bits only when none of them is set.
        void RaiseFlag(int32_t _bits);
        // Clears all the bits when any of them is set.
        void ClearFlag(int32_t _bits);
        uint32_t GetFlags() const { return m_Flags; }

    private:
        friend class CTreeWidget;

        graphics::CImage m_Icon;                        // drawn before the text
        std::wstring m_Text;
        int32_t m_UserData;
        int32_t m_UserType;
        CNode* m_Parent = nullptr;                      // back link; null while detached
        boost::intrusive_ptr<CNode> m_FirstChild;       // owned
        CNode* m_LastChild = nullptr;                   // back link: the end of the children, for appends
        CNode* m_PrevSibling = nullptr;                 // back link
        boost::intrusive_ptr<CNode> m_NextSibling;      // owned
        uint32_t m_Flags = 0;
    };

    enum Events : int32_t
    {
        EventNodeAdded = 0,
        EventNodeMoved = 1,
        EventNodeRemoved = 2,
        EventCheckNodeParent = 3,
        EventIconClicked = 4,
        EventTextDoubleClick = 5,
        EventOnNodeSelection = 6,
    };

    enum DropModes : int32_t
    {
        DropBefore = 0,
        DropInto = 1,
        DropAfter = 2,
    };

    enum ColorSlots : int32_t
    {
        ColorTextNormal = 0,
        ColorTextSelected = 1,
        ColorSelection = 2,
        ColorDragTarget = 3,
    };

    using EventHandlerT = Loki::Functor<bool, LOKI_TYPELIST_4(CTreeWidget&, const Events, CNode&, CNode*)>;
    using SelectedNodesT = std::deque<CNode*>;

    CTreeWidget();
    ~CTreeWidget() override;

    void SetSize(float _width, float _height) override;
    misc::Vector<float> GetPreferredSize() const override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;

    // Appended under the parent (null: the top level); null when the parent is no group, or is
    // not this tree's (refused with a report).
    CNode* AddNode(const graphics::CImage& _icon, const std::wstring& _text, CNode* _parent, int32_t _user_type,
                   int32_t _user_data);
    // Under the new parent (null: the top level) after the given node (null: first); false when
    // the handler refuses or the move is impossible or changes nothing. Only this tree's nodes
    // move, under its own parents: another tree's node, parent or sibling is refused with a
    // report, and so is a move whose parent or sibling the handler took out of the tree.
    bool MoveNode(CNode& _node, CNode* _new_parent, CNode* _after);
    // Only a node under this tree's root is removed; another tree's node is refused with a report.
    void RemoveNode(CNode& _node);
    // True when the node lies under this tree's root.
    bool HoldsNode(const CNode& _node) const;
    // Drops every node; the scroll ranges stay until the next relayout.
    void Clear();
    CNode* GetFirstNode() { return m_Root->m_FirstChild.get(); }
    const CNode* GetFirstNode() const { return m_Root->m_FirstChild.get(); }
    // The first in pre-order, collapsed groups included.
    CNode* FindNodeByUserData(int32_t _data);
    // Appends the selected nodes in pre-order.
    void GetSelectedNodes(SelectedNodesT& _nodes) const;
    void ClearSelection();
    // Expands the ancestors of every selected node, then lays the rows out again.
    void UpdateNodes();
    void SetEventHandler(const EventHandlerT& _handler);

    // The row under a point of the widget, and its hit rectangle; null and an empty rectangle
    // when none.
    void FindNodeByPos(const misc::Vector<float>& _position, CNode*& _node, misc::Rect<float>& _rect) const;
    void ScrollToNode(const CNode& _node);
    void SetScrollValue(bool _vertical, float _value);
    float GetScrollValue(bool _vertical) const;
    void NotifySelectionChanged();

    float GetRowHeight() const;
    float GetIndent() const { return m_Indent; }
    bool IsDragging() const { return m_Dragging; }
    CNode* GetDraggedNode() const { return m_DraggedNode; }
    CNode* GetDropTarget() const { return m_DropTarget; }
    DropModes GetDropMode() const { return m_DropMode; }
    CNode* GetAnchor() const { return m_Anchor; }
    CScrollWidget* GetScrollBar(bool _vertical) const;
    bool HasSigns() const { return m_HasSigns; }
    graphics::Color GetTreeColor(ColorSlots _slot) const;

private:
    using NodePtr = boost::intrusive_ptr<CNode>;
    // Visits first and everything after it in pre-order with its depth below first's level,
    // only into expanded groups when visible only; the visitor returns true to stop.
    static void ForEachNode(CNode* _first, bool _visible_only, const std::function<bool(CNode&, int)>& _visitor);
    static bool IsBelow(const CNode* _node, const CNode* _ancestor);
    static CNode* LastChild(const CNode& _parent);
    // Takes the node out of its place; its subtree stays with it.
    static void Detach(CNode& _node);
    // Links a detached node after the sibling (null: as the parent's first child).
    static void LinkAfter(CNode& _node, CNode& _parent, CNode* _after);
    // Clears the selection below the node; true when anything was selected.
    static bool DeselectDescendants(CNode& _node);

    bool MoveNodeTo(CNode& _node, CNode* _new_parent, CNode* _after);
    // True when the node is this tree's root or lies under it.
    bool OwnsParent(const CNode& _node) const;
    // Drops the anchor, the dragged node and the drop target when they are the node or below it.
    void ForgetLinksInto(const CNode& _node);
    // A node just appended: counted into the scroll ranges without walking the others.
    void AddToScrollRanges(const CNode& _node);
    // Hands the rows and the widest row to the scroll bars.
    void ApplyScrollRanges();
    // The handler's answer, or _answer when no handler is set.
    bool RaiseEvent(Events _event, CNode& _node, CNode* _other, bool _answer);
    // Selects a node by a click unless the handler refuses; true when it is selected.
    bool SelectByClick(CNode& _node);
    void ToggleExpansion(CNode& _node);
    void UpdateScrollRanges();
    void UpdateDropTarget();
    CNode* WouldBeParent(CNode& _target, DropModes _mode) const;
    bool DropsInto(const CNode& _target, DropModes _mode) const;
    float TextWidth(const CNode& _node) const;
    misc::Vector<float> SignOffset() const;
    misc::Vector<float> BarsSize() const;

    NodePtr m_Root;                             // hidden group of the top-level nodes
    graphics::CResourceHold<graphics::CFont> m_Font;   // rows are its line height
    graphics::CTexture m_Signs[2];              // expanded or empty group, collapsed group
    bool m_HasSigns = false;
    float m_Indent = 0.0f;                      // one level, and the sign cell
    std::map<int32_t, graphics::Color> m_Colors;
    float m_DragLineLength = 0.0f;
    bool m_Dragging = false;
    misc::Vector<float> m_LastDragPos;
    CNode* m_DraggedNode = nullptr;             // back link, cleared when its node goes
    CNode* m_DropTarget = nullptr;              // likewise
    DropModes m_DropMode = DropBefore;
    CNode* m_Anchor = nullptr;                  // start of the next Shift range; cleared when it goes
    int32_t m_VisibleRows = 0;                  // rows in expanded groups, as last laid out
    float m_WidestRow = 0.0f;                   // right end of the widest of them
    EventHandlerT m_Handler;
    bool m_HasHandler = false;
    boost::intrusive_ptr<CScrollWidget> m_VerticalBar;      // children; empty until loaded
    boost::intrusive_ptr<CScrollWidget> m_HorizontalBar;
    boost::intrusive_ptr<CImageWidget> m_Background;
};

}  // namespace oxel::gui
