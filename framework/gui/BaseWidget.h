// The base of every widget and window: a node of the GUI tree with its children, layout box and
// effects, drawn, updated and sent input events once per frame.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/GenericIterator.h"
#include "framework/misc/Insets.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/RefCountedObj.h"
#include "framework/misc/Vector.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace oxel::core { class CSettingsGroup; }
namespace oxel::graphics { class CRenderer; }

namespace oxel::gui {

class CEffect;
class CWidget;

// Main thread only. Geometry is in floats of the virtual screen; the offset is in the parent's
// space, the rectangle (0, 0) to the size in the widget's own space.
class CBaseWidget : public misc::CRefCountedObj
{
public:
    class CLayoutBox;

    enum Flags : int32_t
    {
        FlagHidden = 1,             // not drawn by the parent; still updated and sent input
        FlagDisabled = 2,           // no own DoUpdate; the subtree gets no input
        FlagClipDraw = 4,           // drawing is clipped to the rectangle
        FlagDead = 8,               // dropped at the parent's next Update; gets no input
        FlagDrawFloatRect = 16,     // drawn at the exact offset instead of a truncated one
    };

    enum MouseButtons : int32_t
    {
        LeftButton = 0,
        RightButton = 1,
        MiddleButton = 2,
    };

    enum Modifiers : int32_t
    {
        ShiftPressed = 1,
        ControlPressed = 2,
        AltPressed = 4,
    };

    using WidgetList = std::list<boost::intrusive_ptr<CWidget>>;
    using EffectList = std::list<boost::intrusive_ptr<CEffect>>;

    explicit CBaseWidget(const std::wstring& _id);
    // Releases the effects, the layout box and the children, whose parent pointers it clears.
    ~CBaseWidget() override;

    virtual void SetOffset(float _x, float _y);
    // The origin on the virtual screen (true) or within the enclosing window (false).
    virtual misc::Vector<float> GetAbsPos(bool _screen) const = 0;
    // Lays the children out again through the layout box and tells them of a changed size.
    virtual void SetSize(float _width, float _height);
    virtual misc::Vector<float> GetPreferredSize() const;
    virtual void SetRotation(const misc::Matrix<float>& _rotation);
    virtual void SetColor(const graphics::Color& _color);
    virtual void SetChildFocused(CWidget* _child);
    virtual void OnChildAction(const std::wstring& _action, CWidget* _child);
    virtual void OnChildLayerChanged(CWidget* _child);
    virtual void OnHiddenChanged(bool _hidden);
    virtual void OnDisabledChanged(bool _disabled);

    // Input events; true when handled. Points are in the parent's space; the base operations
    // hand the events on to the children.
    virtual bool OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast);
    virtual bool OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast);
    virtual bool OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast);
    virtual bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast);
    virtual bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast);
    virtual bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast);
    virtual bool OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast);
    virtual bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast);

    // Reads the widget and builds its layout box from an XML element; does not lay it out.
    virtual void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates);
    virtual void DoDraw(graphics::CRenderer* _renderer) const;
    virtual void DoUpdate();

    void Draw(graphics::CRenderer* _renderer) const;
    void Update();

    // A widget that holds this one (itself, or this one in its subtree) is refused with a report:
    // the tree would hold itself. So is a child that would nest the tree deeper than
    // MaxDepth levels: loading, layout, updates, drawing and input walk it recursively, and the
    // deepest of them (a button loading its label's template) must keep to the main thread's
    // stack in every build. While this widget is being loaded, its level in the load counts
    // (see CWidgetLoad). A child of another widget moves: it leaves that one's list. A child
    // removed from this one and added back before the next Update stays.
    static constexpr int MaxDepth = 2000;
    void AddWidget(const boost::intrusive_ptr<CWidget>& _child);
    // Marks a child of this widget dead; it leaves the list at the next Update.
    bool RemoveWidget(CWidget* _child);
    bool RemoveWidget(boost::intrusive_ptr<CWidget> _child);
    // The children leave at once; asked during a walk of the list, they are released when the
    // outermost walk ends, and the walks stop after the child they are at.
    void RemoveAllWidgets();
    // True when _widget is this widget or is held, by a count, through it: in its subtree or
    // by what a widget of it counts beside its children (PushHeldBesideChildren). The attaches
    // that make these counts refuse what holds the holder, so they never close a ring.
    bool HoldsWidget(const CBaseWidget& _widget) const;
    // Reference-counted objects cannot be held as const, so the const form hands out the same.
    boost::intrusive_ptr<CWidget> GetWidget(const std::wstring& _id, bool _recursive) const;
    misc::CGenericIterator<WidgetList> GetWidgets()
    {
        return misc::CGenericIterator<WidgetList>(m_Children, m_ChildrenVersion);
    }
    misc::CConstGenericIterator<WidgetList> GetWidgets() const
    {
        return misc::CConstGenericIterator<WidgetList>(m_Children, m_ChildrenVersion);
    }
    // Only a child of this widget moves; asked during a walk of the list, the move waits for
    // the end of the outermost walk.
    void LayChildWidgetInFront(CWidget& _child, const CWidget& _other);

    void AddEffect(const boost::intrusive_ptr<CEffect>& _effect);
    misc::CGenericIterator<EffectList> GetEffects()
    {
        return misc::CGenericIterator<EffectList>(m_Effects, m_EffectsVersion);
    }
    misc::CConstGenericIterator<EffectList> GetEffects() const
    {
        return misc::CConstGenericIterator<EffectList>(m_Effects, m_EffectsVersion);
    }
    void RemoveAllEffects();

    void SetFlags(int _flags);
    void AddFlags(int _bits) { SetFlags(m_Flags | _bits); }
    void RemFlags(int _bits) { SetFlags(m_Flags & ~_bits); }
    int GetFlags() const { return m_Flags; }

    const std::wstring& GetId() const { return m_Id; }
    // Expires as the widget's end begins: effects that may not hold a count on it watch it.
    std::weak_ptr<const void> WatchLife() const { return m_Life.Watch(); }
    const misc::Vector<float>& GetOffset() const { return m_Offset; }
    const misc::Vector<float>& GetSize() const { return m_Size; }
    const misc::Matrix<float>& GetRotation() const { return m_Rotation; }
    const graphics::Color& GetColor() const { return m_Color; }
    const Insets<float>& GetInsets() const { return m_Insets; }
    void SetInsets(const Insets<float>& _insets);

    // The rectangle in the parent's space: rotated about the origin, then moved by the offset.
    misc::Poly<4> GetPoly() const;
    // A point of the parent's space in the widget's own space, rounded as RoundAwayToInteger does
    // (a half added in float, then truncated).
    misc::Vector<int> AdaptPos(const misc::Vector<int>& _point) const;

    // Gives the widget a tooltip: a hidden child covering it that watches the mouse.
    void AddToolTip(const std::wstring& _text);
    boost::shared_ptr<CLayoutBox> GetLayoutBox() { return m_LayoutBox; }
    // Measures the layout box, then places its children.
    void UpdateLayout();
    // Only places the layout box's children.
    void UpdateLayoutOffsets();
    // Tells the layout that something a layout reads changed in this widget (its size, its
    // insets, its boxes, a child's offset or its children), and so in every widget above it.
    void LayoutChanged();

protected:
    // Takes the children marked dead out of the list now rather than at the next Update; left
    // for a later Update while the list is walked.
    void DropDeadChildren();
    // Levels from the root down to this widget, this one included; while the widget is being
    // loaded, the level its load has reached.
    int Depth() const;
    // Levels of this widget's subtree, this one included.
    int Height() const;
    // True while nothing the layout reads changed here since this widget's layout last ran: it
    // would give every size and offset below the one they have.
    bool LayoutFresh() const { return m_LaidOutAt >= m_LayoutChangedAt; }
    // This widget's layout ran just now.
    void LaidOut();
    // Gives up a child that another widget takes: out of the list now, or at the next Update
    // while the list is walked.
    void LetGo(CWidget& _child);

    std::wstring m_Id;
    misc::Vector<float> m_Offset;
    misc::Vector<float> m_Size;
    misc::Matrix<float> m_Rotation;             // about the origin, before the offset
    graphics::Color m_Color;                    // multiplied into the subtree's drawing colour
    int32_t m_Flags = 0;
    Insets<float> m_Insets;                     // margins for the layout box
    WidgetList m_Children;                      // owned; sorted by layer, highest in front
    misc::CListVersion m_ChildrenVersion;       // told whenever a child leaves the list
    boost::shared_ptr<CLayoutBox> m_LayoutBox;  // empty until Load
    bool m_ResortPending = false;               // a child's layer changed since the last Update
    EffectList m_Effects;                       // owned; in the order they were added
    misc::CListVersion m_EffectsVersion;        // told whenever an effect leaves the list
    misc::CLifeToken m_Life;                    // see WatchLife
    // Height(), kept until the subtree changes; 0 while it is to be measured. A widget whose
    // height is to be measured has every widget above it so too.
    mutable int m_Height = 0;

    // Kept, as its last member, by a widget that counts what is not in its subtree: the walk
    // back from a widget to what holds it asks each of them what they count.
    class CHoldsBesideChildren
    {
    public:
        explicit CHoldsBesideChildren(const CBaseWidget& _holder);
        ~CHoldsBesideChildren();
        CHoldsBesideChildren(const CHoldsBesideChildren&) = delete;
        CHoldsBesideChildren& operator=(const CHoldsBesideChildren&) = delete;

    private:
        const CBaseWidget& m_Holder;
    };
    // Adds to _held what this widget counts beside its children; with CHoldsBesideChildren.
    virtual void PushHeldBesideChildren(std::vector<const CBaseWidget*>& _held) const { (void)_held; }

private:
    friend class CWidgetLoad;                   // reads TreeDepth
    friend class CWidget;                       // tells its parent when it joins or leaves

    // A child joined or left this widget: its height and those above it are measured again.
    void HeightChanged() const;

    // Levels from the root down to this widget in the tree as it stands.
    int TreeDepth() const;
    // The parent; none for a widget that is no child.
    virtual const CBaseWidget* Above() const { return nullptr; }
    // True when _widget is this one or stands above it.
    bool HasAbove(const CBaseWidget& _widget) const;
    // An entry of _child that waited in this list leaves it.
    static void StopWaiting(CWidget& _child);

    struct MouseEvent;
    struct KeyEvent;
    struct Deferred;
    class CWalk;

    // Visits the children that were in the list when the walk began, front to back, until the
    // visitor returns true (then true); stops after a child during which the list was cleared.
    // Changes of the list asked meanwhile are kept for the end of the outermost walk.
    template <typename Visitor>
    bool WalkChildren(const Visitor& _visitor) const;
    // The same, back to front.
    template <typename Visitor>
    void WalkChildrenBackwards(const Visitor& _visitor) const;
    // Ends a walk; the outermost applies the changes asked during the walks.
    void EndWalk();
    Deferred& DeferredChanges();
    // Moves a child of the list directly before _other (to the back when _other is not a child).
    void MoveInFront(WidgetList::iterator _child, const CWidget& _other);

    // The positional pass (front to back, under the pointer, until one takes the event) or
    // the broadcast pass (every child whose subtree wants the event's bit).
    bool DispatchMouse(const MouseEvent& _event, const misc::Vector<int>& _point, bool _broadcast);
    // Every child whose subtree wants the key's bit; all of them are visited.
    bool DispatchKey(const KeyEvent& _event);

    mutable uint32_t m_Walks = 0;               // walks of the children list in progress
    uint64_t m_LayoutChangedAt = 1;             // the layout clock at the last change here or below
    uint64_t m_LaidOutAt = 0;                   // and when this widget's layout last ran
    uint32_t m_Clears = 0;                      // RemoveAllWidgets calls, for the walks to notice
    std::unique_ptr<Deferred> m_Deferred;       // changes asked during the walks; null when none
};

}  // namespace oxel::gui
