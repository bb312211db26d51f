// The widget tree: drawing, updates, children by layer, deferred removal and input dispatch.
#include "framework/gui/BaseWidget.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/Effect.h"
#include "framework/gui/LayoutBox.h"
#include "framework/gui/ToolTipHelperWidget.h"
#include "framework/gui/Widget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace oxel::gui {

namespace {

// Read the first time any widget draws; later changes of the setting are not seen.
bool IsDebugRender()
{
    static const bool debug_render = [] {
        if (!core::g_Application)
            return false;
        return core::g_Application->GetSettings().GetChild(L"settings").GetBoolValue(L"debug_render");
    }();
    return debug_render;
}

// Counts the additions of children anywhere: a walk visits only the children added before it
// began, so that a child added during a walk waits for the next one.
uint64_t g_AddClock = 0;

// Entries of children lists whose child another widget took during a walk of the list: they
// wait there for the list's next Update.
uint64_t g_WaitingChildren = 0;

// Widgets alive that count widgets beside their children (windows, widgets drawing a window).
// Never destroyed: a widget may end after the statics, at the program's exit.
std::unordered_set<const CBaseWidget*>& HoldersBesideChildren()
{
    static auto* const holders = new std::unordered_set<const CBaseWidget*>();
    return *holders;
}

// A half added in float toward the sign, then truncated, as event points are made local.
int RoundAway(float _value)
{
    return misc::RoundAwayToInteger<int>(_value);
}

}  // namespace

struct CBaseWidget::MouseEvent
{
    enum Kinds
    {
        Move,
        Down,
        Up,
        DoubleClick,
        Wheel,
    };
    Kinds Kind;
    int Bit;                                    // the event's broadcast bit
    MouseButtons Button;
    int Steps;
    int Modifiers;

    bool Send(CWidget& _child, const misc::Vector<int>& _point, bool _broadcast) const
    {
        switch (Kind)
        {
        case Move: return _child.OnMouseMove(_point, Modifiers, _broadcast);
        case Down: return _child.OnMouseDown(_point, Button, Modifiers, _broadcast);
        case Up: return _child.OnMouseUp(_point, Button, Modifiers, _broadcast);
        case DoubleClick: return _child.OnDoubleClick(_point, Modifiers, _broadcast);
        case Wheel: return _child.OnMouseWheel(_point, Steps, Modifiers, _broadcast);
        }
        return false;
    }
};

struct CBaseWidget::KeyEvent
{
    enum Kinds
    {
        Char,
        KeyDown,
        KeyUp,
    };
    Kinds Kind;
    int Bit;
    int Code;                                   // the character or the virtual key
    int Modifiers;
    int LParam;

    bool Send(CWidget& _child) const
    {
        switch (Kind)
        {
        case Char: return _child.OnChar(static_cast<wchar_t>(Code), Modifiers, LParam, true);
        case KeyDown: return _child.OnKeyDown(Code, Modifiers, LParam, true);
        case KeyUp: return _child.OnKeyUp(Code, Modifiers, LParam, true);
        }
        return false;
    }
};

// What the walks were asked to change meanwhile.
struct CBaseWidget::Deferred
{
    WidgetList Released;                        // children of cleared lists, released at the end
    // Moves in front, in the order asked.
    std::vector<std::pair<boost::intrusive_ptr<CWidget>, boost::intrusive_ptr<CWidget>>> Moves;
};

// Marks a walk of the children list while it lasts.
class CBaseWidget::CWalk
{
public:
    explicit CWalk(const CBaseWidget& _widget)
        : m_Widget(const_cast<CBaseWidget&>(_widget)), m_Start(g_AddClock), m_Clears(_widget.m_Clears)
    {
        ++m_Widget.m_Walks;
    }
    // The changes asked during a draw are applied to the list the draw was walking.
    ~CWalk() { m_Widget.EndWalk(); }
    CWalk(const CWalk&) = delete;
    CWalk& operator=(const CWalk&) = delete;

    // A child that another widget took meanwhile waits in the list for the next Update, unvisited.
    bool Visits(const CWidget& _child) const
    {
        return _child.m_AddedAt <= m_Start && _child.GetParentWidget() == &m_Widget;
    }
    bool Cleared() const { return m_Widget.m_Clears != m_Clears; }

private:
    CBaseWidget& m_Widget;
    const uint64_t m_Start;                     // the add clock when the walk began
    const uint32_t m_Clears;
};

template <typename Visitor>
bool CBaseWidget::WalkChildren(const Visitor& _visitor) const
{
    const CWalk walk(*this);
    for (auto child = m_Children.begin(); child != m_Children.end(); ++child)
    {
        CWidget& widget = **child;
        if (!walk.Visits(widget))
            continue;
        if (_visitor(widget))
            return true;
        if (walk.Cleared())
            break;
    }
    return false;
}

template <typename Visitor>
void CBaseWidget::WalkChildrenBackwards(const Visitor& _visitor) const
{
    const CWalk walk(*this);
    // A plain iterator rather than a reverse one: a reverse iterator reads the node before the
    // one it keeps, so a child inserted between them would take the walk's place.
    for (auto child = m_Children.end(); child != m_Children.begin();)
    {
        --child;
        CWidget& widget = **child;
        if (!walk.Visits(widget))
            continue;
        _visitor(widget);
        if (walk.Cleared())
            break;
    }
}

void CBaseWidget::EndWalk()
{
    if (--m_Walks > 0 || !m_Deferred)
        return;
    // Taken out first: releasing a child or moving one may run code that walks again.
    const std::unique_ptr<Deferred> changes = std::move(m_Deferred);
    for (const auto& [child, other] : changes->Moves)
    {
        const auto found = std::find(m_Children.begin(), m_Children.end(), child);
        if (found != m_Children.end())
            MoveInFront(found, *other);
    }
}

CBaseWidget::Deferred& CBaseWidget::DeferredChanges()
{
    if (!m_Deferred)
        m_Deferred = std::make_unique<Deferred>();
    return *m_Deferred;
}

CBaseWidget::CBaseWidget(const std::wstring& _id)
    : m_Id(_id), m_Rotation(misc::MatrixIdentity())
{
}

CBaseWidget::~CBaseWidget()
{
    m_Life.Expire();
    m_Effects.clear();
    m_EffectsVersion.Change();
    m_LayoutBox.reset();
    // Children that outlive this widget (held by scripts) must not reach it any more.
    for (const boost::intrusive_ptr<CWidget>& child : m_Children)
    {
        // One that another widget took only waits here: its link is to that widget.
        if (child->GetParentWidget() != this)
            StopWaiting(*child);
        else
            child->ResetParent();
    }
    m_Children.clear();
    m_ChildrenVersion.Change();
}

void CBaseWidget::SetOffset(float _x, float _y)
{
    // Written as a negated equality so that a NaN counts as a change.
    const bool moved = !(m_Offset.X == _x) || !(m_Offset.Y == _y);
    m_Offset = misc::Vector<float>(_x, _y);
    if (!moved)
        return;
    // The parent's layout would put it back.
    if (const auto* widget = dynamic_cast<const CWidget*>(this))
    {
        if (CBaseWidget* parent = const_cast<CBaseWidget*>(widget->GetParentWidget()))
            parent->LayoutChanged();
    }
}

void CBaseWidget::SetInsets(const Insets<float>& _insets)
{
    if (m_Insets == _insets)
        return;
    m_Insets = _insets;
    LayoutChanged();
}

void CBaseWidget::SetSize(float _width, float _height)
{
    const CLayoutBox::CSession session;
    const misc::Vector<float> old_size = m_Size;
    m_Size = misc::Vector<float>(_width, _height);
    // Written as a negated equality so that a NaN counts as a change.
    const bool resized = !(old_size.X == m_Size.X) || !(old_size.Y == m_Size.Y);
    if (resized)
        LayoutChanged();
    // Held: resizing a child runs code that may drop this widget's box.
    const boost::shared_ptr<CLayoutBox> box = m_LayoutBox;
    // Laid out again only when something it reads changed since it last was: the same layout
    // would give every size and offset below the one it has.
    if (box && (resized || !LayoutFresh()))
    {
        box->UpdateChildrenSizes();
        box->UpdateOffsets(0.0f, 0.0f, true);
        LaidOut();
    }
    if (resized)
    {
        WalkChildren([&](CWidget& _child) {
            _child.OnParentResized(old_size.X, old_size.Y);
            return false;
        });
    }
}

misc::Vector<float> CBaseWidget::GetPreferredSize() const
{
    return misc::Vector<float>();
}

void CBaseWidget::SetRotation(const misc::Matrix<float>& _rotation)
{
    m_Rotation = _rotation;
}

void CBaseWidget::SetColor(const graphics::Color& _color)
{
    m_Color = _color;
}

void CBaseWidget::SetChildFocused(CWidget*)
{
}

void CBaseWidget::OnChildAction(const std::wstring&, CWidget*)
{
}

void CBaseWidget::OnChildLayerChanged(CWidget*)
{
    m_ResortPending = true;
}

void CBaseWidget::OnHiddenChanged(bool)
{
}

void CBaseWidget::OnDisabledChanged(bool)
{
}

bool CBaseWidget::OnChar(wchar_t _char, int _modifiers, int _lparam, bool)
{
    return DispatchKey({KeyEvent::Char, CWidget::BroadcastOnChar, static_cast<int>(_char), _modifiers, _lparam});
}

bool CBaseWidget::OnKeyDown(int _key, int _modifiers, int _lparam, bool)
{
    return DispatchKey({KeyEvent::KeyDown, CWidget::BroadcastOnKeyDown, _key, _modifiers, _lparam});
}

bool CBaseWidget::OnKeyUp(int _key, int _modifiers, int _lparam, bool)
{
    return DispatchKey({KeyEvent::KeyUp, CWidget::BroadcastOnKeyUp, _key, _modifiers, _lparam});
}

bool CBaseWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    return DispatchMouse({MouseEvent::Move, CWidget::BroadcastOnMouseMove, LeftButton, 0, _modifiers}, _point,
                         _broadcast);
}

bool CBaseWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    return DispatchMouse({MouseEvent::Down, CWidget::BroadcastOnMouseDown, _button, 0, _modifiers}, _point,
                         _broadcast);
}

bool CBaseWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    return DispatchMouse({MouseEvent::Up, CWidget::BroadcastOnMouseUp, _button, 0, _modifiers}, _point, _broadcast);
}

bool CBaseWidget::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    return DispatchMouse({MouseEvent::DoubleClick, CWidget::BroadcastOnDoubleClick, LeftButton, 0, _modifiers},
                         _point, _broadcast);
}

bool CBaseWidget::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    return DispatchMouse({MouseEvent::Wheel, CWidget::BroadcastOnMouseWheel, LeftButton, _steps, _modifiers},
                         _point, _broadcast);
}

bool CBaseWidget::DispatchMouse(const MouseEvent& _event, const misc::Vector<int>& _point, bool _broadcast)
{
    bool handled = false;
    const bool taken = WalkChildren([&](CWidget& _child) {
        if (_child.GetFlags() & (FlagDisabled | FlagDead))
            return false;
        if (!_broadcast)
        {
            if (!_child.GetPoly().IsPointInside(_point.X, _point.Y))
                return false;
            return _event.Send(_child, _child.AdaptPos(_point), false);
        }
        if (!(_child.GetChildrenBroadcastMask() & _event.Bit))
            return false;
        const misc::Vector<int> local = _child.AdaptPos(_point);
        // A child that does not want the event itself never sees it; its subtree still does.
        if (_child.GetBroadcastMask() & _event.Bit)
            handled = _event.Send(_child, local, true) || handled;
        else
            handled = _child.DispatchMouse(_event, local, true) || handled;
        return false;
    });
    return taken || handled;
}

bool CBaseWidget::DispatchKey(const KeyEvent& _event)
{
    bool handled = false;
    WalkChildren([&](CWidget& _child) {
        if (!(_child.GetFlags() & (FlagDisabled | FlagDead)) && (_child.GetChildrenBroadcastMask() & _event.Bit))
            handled = _event.Send(_child) || handled;
        return false;
    });
    return handled;
}

void CBaseWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    if (IsDebugRender())
    {
        const misc::Vector<float> top_left(0.0f, 0.0f);
        const misc::Vector<float> top_right(m_Size.X, 0.0f);
        const misc::Vector<float> bottom_right(m_Size.X, m_Size.Y);
        const misc::Vector<float> bottom_left(0.0f, m_Size.Y);
        _renderer->RenderLine(top_left, top_right, m_Color);
        _renderer->RenderLine(top_right, bottom_right, m_Color);
        _renderer->RenderLine(bottom_right, bottom_left, m_Color);
        _renderer->RenderLine(bottom_left, top_left, m_Color);
    }
    // Back to front: the lowest layer first, and within a layer the front-most last, on top.
    WalkChildrenBackwards([_renderer](CWidget& _child) {
        if (!(_child.GetFlags() & FlagHidden))
            _child.Draw(_renderer);
    });
}

void CBaseWidget::DoUpdate()
{
}

void CBaseWidget::Draw(graphics::CRenderer* _renderer) const
{
    if (!_renderer)
        return;
    graphics::CRenderStateGuard guard(_renderer);
    misc::Vector<float> position = m_Offset;
    if (!(m_Flags & FlagDrawFloatRect))
        position = misc::Vector<float>(std::trunc(position.X), std::trunc(position.Y));
    _renderer->ApplyMatrix(m_Rotation * misc::MatrixTranslation(position.X, position.Y));
    _renderer->SetColor(_renderer->GetColor() * m_Color);
    if (m_Flags & FlagClipDraw)
    {
        _renderer->SetClipPoly(misc::Poly4FromPoints(misc::Vector<float>(0.0f, 0.0f), misc::Vector<float>(m_Size.X, 0.0f),
                                                     m_Size, misc::Vector<float>(0.0f, m_Size.Y)));
    }
    // Held while drawing: an effect may be dropped by a script during the draw.
    const std::vector<boost::intrusive_ptr<CEffect>> effects(m_Effects.begin(), m_Effects.end());
    for (const boost::intrusive_ptr<CEffect>& effect : effects)
        effect->PreDraw(*this, _renderer);
    DoDraw(_renderer);
    for (const boost::intrusive_ptr<CEffect>& effect : effects)
        effect->PostDraw(*this, _renderer);
}

int CBaseWidget::Depth() const
{
    return CWidgetLoad::LevelOf(*this);
}

int CBaseWidget::TreeDepth() const
{
    int depth = 1;
    for (const CBaseWidget* parent = Above(); parent != nullptr; parent = parent->Above())
        ++depth;
    return depth;
}

bool CBaseWidget::HasAbove(const CBaseWidget& _widget) const
{
    for (const CBaseWidget* widget = this; widget != nullptr; widget = widget->Above())
    {
        if (widget == &_widget)
            return true;
    }
    return false;
}

void CBaseWidget::StopWaiting(CWidget& _child)
{
    if (_child.m_WaitingLists == 0)
        return;
    --_child.m_WaitingLists;
    --g_WaitingChildren;
}

int CBaseWidget::Height() const
{
    // Measured only below a change, without recursion: adding a subtree built beforehand
    // costs the children of its top, not the whole subtree. A child that only waits in a
    // list is not in the tree.
    if (m_Height > 0)
        return m_Height;
    struct Frame
    {
        const CBaseWidget* Widget;
        WidgetList::const_iterator Next;
        int Tallest;
    };
    std::vector<Frame> stack{{this, m_Children.begin(), 0}};
    while (true)
    {
        Frame& top = stack.back();
        if (top.Next != top.Widget->m_Children.end())
        {
            const CWidget& child = **top.Next;
            ++top.Next;
            if (child.GetParentWidget() != top.Widget)
                continue;
            const CBaseWidget& below = child;
            if (below.m_Height > 0)
                top.Tallest = std::max(top.Tallest, below.m_Height);
            else
                stack.push_back(Frame{&below, below.m_Children.begin(), 0});
            continue;
        }
        const int height = top.Tallest + 1;
        top.Widget->m_Height = height;
        stack.pop_back();
        if (stack.empty())
            return height;
        stack.back().Tallest = std::max(stack.back().Tallest, height);
    }
}

void CBaseWidget::HeightChanged() const
{
    for (const CBaseWidget* widget = this; widget != nullptr && widget->m_Height != 0; widget = widget->Above())
        widget->m_Height = 0;
}

void CBaseWidget::LetGo(CWidget& _child)
{
    if (m_LayoutBox)
    {
        if (const boost::shared_ptr<CLayoutBox> box = _child.GetLayoutBox())
            m_LayoutBox->RemoveBox(box);
    }
    _child.ResetParent();
    // Left in the list while it is walked: the walks skip it, and the next Update drops it.
    if (m_Walks > 0)
    {
        ++_child.m_WaitingLists;
        ++g_WaitingChildren;
        return;
    }
    const auto listed = std::find(m_Children.begin(), m_Children.end(), &_child);
    if (listed == m_Children.end())
        return;
    const boost::intrusive_ptr<CWidget> held(&_child);
    m_ChildrenVersion.Erase(m_Children, listed);
}

void CBaseWidget::DropDeadChildren()
{
    if (m_Walks > 0)
        return;
    for (auto child = m_Children.begin(); child != m_Children.end();)
    {
        // Taken by another widget while this list was walked: it only leaves the list.
        if ((*child)->GetParentWidget() != this)
        {
            StopWaiting(**child);
            child = m_ChildrenVersion.Erase(m_Children, child);
            continue;
        }
        if (!((*child)->GetFlags() & FlagDead))
        {
            ++child;
            continue;
        }
        (*child)->ResetParent();
        if (m_LayoutBox)
        {
            const boost::shared_ptr<CLayoutBox> box = (*child)->GetLayoutBox();
            if (box)
                m_LayoutBox->RemoveBox(box);
        }
        child = m_ChildrenVersion.Erase(m_Children, child);
    }
}

void CBaseWidget::Update()
{
    DropDeadChildren();

    for (auto effect = m_Effects.begin(); effect != m_Effects.end();)
        effect = (*effect)->IsDead() ? m_EffectsVersion.Erase(m_Effects, effect) : std::next(effect);
    const std::vector<boost::intrusive_ptr<CEffect>> effects(m_Effects.begin(), m_Effects.end());
    for (const boost::intrusive_ptr<CEffect>& effect : effects)
        effect->UpdateWidget(*this);

    WalkChildren([](CWidget& _child) {
        _child.Update();
        return false;
    });

    if (!(m_Flags & FlagDisabled))
        DoUpdate();

    // An Update asked during a walk of this list leaves the order to a later one.
    if (m_ResortPending && m_Walks == 0)
    {
        // Highest layer first, compared unsigned, so that LayerAlwaysOnTop stays in front.
        m_Children.sort([](const boost::intrusive_ptr<CWidget>& _a, const boost::intrusive_ptr<CWidget>& _b) {
            return _a->GetLayer() > _b->GetLayer();
        });
        m_ResortPending = false;
    }
}

void CBaseWidget::AddWidget(const boost::intrusive_ptr<CWidget>& _child)
{
    if (!_child)
        return;
    if (_child->GetParentWidget() == this)
    {
        // Removed and added back before the next Update: it stays where it is.
        _child->RemFlags(FlagDead);
        return;
    }
    // A child is in the list of its parent only, unless it waits in one it was taken from.
    const auto listed =
        _child->m_WaitingLists > 0 ? std::find(m_Children.begin(), m_Children.end(), _child) : m_Children.end();
    if (!OXEL_ASSERT(!_child->HoldsWidget(*this)))
        return;
    if (Depth() + _child->Height() > MaxDepth)
    {
        // A load reports once for everything the limit kept out of it.
        if (!CWidgetLoad::TakeDepthRefusal())
            OXEL_ASSERT(Depth() + _child->Height() <= MaxDepth);
        return;
    }
    // A child of another widget leaves that widget's list first: a widget is in one list only.
    if (CBaseWidget* parent = _child->GetParentWidget(); parent != nullptr && parent != this)
        parent->LetGo(*_child);
    _child->RemFlags(FlagDead);
    if (listed != m_Children.end())
    {
        // Still waiting here after another widget took it: back where it was.
        StopWaiting(*_child);
        _child->SetParent(this);
        return;
    }
    if (_child->GetLayer() == CWidget::LayerTop)
    {
        uint32_t layer = 1;
        for (const boost::intrusive_ptr<CWidget>& child : m_Children)
        {
            if (child->GetLayer() != CWidget::LayerAlwaysOnTop)
            {
                layer = child->GetLayer();
                break;
            }
        }
        _child->SetLayer(layer);
    }
    // A newcomer goes in front of the children of its own layer.
    auto position = std::find_if(m_Children.begin(), m_Children.end(), [&](const boost::intrusive_ptr<CWidget>& _c) {
        return _c->GetLayer() <= _child->GetLayer();
    });
    m_Children.insert(position, _child);
    _child->m_AddedAt = ++g_AddClock;
    _child->SetParent(this);
}

bool CBaseWidget::RemoveWidget(CWidget* _child)
{
    if (!_child || _child->GetParentWidget() != this)
        return false;
    _child->AddFlags(FlagDead);
    return true;
}

bool CBaseWidget::RemoveWidget(boost::intrusive_ptr<CWidget> _child)
{
    return RemoveWidget(_child.get());
}

void CBaseWidget::RemoveAllWidgets()
{
    for (const boost::intrusive_ptr<CWidget>& child : m_Children)
    {
        // One that another widget took only waits here: its link is to that widget.
        if (child->GetParentWidget() != this)
            StopWaiting(*child);
        else
            child->ResetParent();
    }
    // Moved out first: releasing a child may run code that looks at this list. The nodes move
    // whole, so that a walk at one of them can still step off it.
    WidgetList children;
    children.swap(m_Children);
    ++m_Clears;
    if (m_Walks > 0)
    {
        WidgetList& released = DeferredChanges().Released;
        released.splice(released.end(), children);
    }
    m_ChildrenVersion.Change();
    children.clear();
    m_LayoutBox.reset();
    LayoutChanged();
}

CBaseWidget::CHoldsBesideChildren::CHoldsBesideChildren(const CBaseWidget& _holder)
    : m_Holder(_holder)
{
    HoldersBesideChildren().insert(&m_Holder);
}

CBaseWidget::CHoldsBesideChildren::~CHoldsBesideChildren()
{
    HoldersBesideChildren().erase(&m_Holder);
}

bool CBaseWidget::HoldsWidget(const CBaseWidget& _widget) const
{
    // A parent link always stands for a count in the parent's list.
    if (_widget.HasAbove(*this))
        return true;
    const std::unordered_set<const CBaseWidget*>& holders = HoldersBesideChildren();
    // Without waiting children or counts beside the children, the lists and the parent links
    // are the same tree: the walk up was the whole answer.
    if (g_WaitingChildren == 0 && holders.empty())
        return false;
    std::vector<const CBaseWidget*> stack;
    std::unordered_set<const CBaseWidget*> seen;
    if (g_WaitingChildren > 0)
    {
        // A waiting entry is a count no parent link shows: everything held from here, each once.
        stack.push_back(this);
        seen.insert(this);
        std::vector<const CBaseWidget*> beside;
        while (!stack.empty())
        {
            const CBaseWidget* widget = stack.back();
            stack.pop_back();
            if (widget == &_widget)
                return true;
            for (const boost::intrusive_ptr<CWidget>& child : widget->m_Children)
            {
                if (seen.insert(child.get()).second)
                    stack.push_back(child.get());
            }
            beside.clear();
            widget->PushHeldBesideChildren(beside);
            for (const CBaseWidget* other : beside)
            {
                if (other != nullptr && seen.insert(other).second)
                    stack.push_back(other);
            }
        }
        return false;
    }
    // Back from _widget: whatever holds a holder of it holds it. A holder is a parent, or a
    // widget that counts it beside its children; the few of those are asked once.
    std::unordered_multimap<const CBaseWidget*, const CBaseWidget*> counted_by;
    std::vector<const CBaseWidget*> beside;
    for (const CBaseWidget* holder : holders)
    {
        beside.clear();
        holder->PushHeldBesideChildren(beside);
        for (const CBaseWidget* held : beside)
        {
            if (held != nullptr)
                counted_by.emplace(held, holder);
        }
    }
    stack.push_back(&_widget);
    while (!stack.empty())
    {
        const CBaseWidget* held = stack.back();
        stack.pop_back();
        for (const CBaseWidget* widget = held; widget != nullptr; widget = widget->Above())
        {
            if (widget == this)
                return true;
            // What stands above a widget seen before was walked from there.
            if (!seen.insert(widget).second)
                break;
            const auto [first, last] = counted_by.equal_range(widget);
            for (auto holder = first; holder != last; ++holder)
                stack.push_back(holder->second);
        }
    }
    return false;
}

boost::intrusive_ptr<CWidget> CBaseWidget::GetWidget(const std::wstring& _id, bool _recursive) const
{
    for (const boost::intrusive_ptr<CWidget>& child : m_Children)
    {
        if (child->GetId() == _id)
            return child;
    }
    if (_recursive)
    {
        for (const boost::intrusive_ptr<CWidget>& child : m_Children)
        {
            boost::intrusive_ptr<CWidget> found = child->GetWidget(_id, true);
            if (found)
                return found;
        }
    }
    return nullptr;
}

void CBaseWidget::LayChildWidgetInFront(CWidget& _child, const CWidget& _other)
{
    if (&_child == &_other)
        return;
    const auto child = std::find_if(m_Children.begin(), m_Children.end(),
                                    [&](const boost::intrusive_ptr<CWidget>& _c) { return _c.get() == &_child; });
    if (child == m_Children.end())
        return;
    const boost::intrusive_ptr<CWidget> held(&_child);
    _child.SetLayer(_other.GetLayer());
    if (m_Walks > 0)
        DeferredChanges().Moves.emplace_back(held, const_cast<CWidget*>(&_other));
    else
        MoveInFront(child, _other);
}

void CBaseWidget::MoveInFront(WidgetList::iterator _child, const CWidget& _other)
{
    const auto other = std::find_if(m_Children.begin(), m_Children.end(),
                                    [&](const boost::intrusive_ptr<CWidget>& _c) { return _c.get() == &_other; });
    if (other != _child)
        m_Children.splice(other, m_Children, _child);
}

void CBaseWidget::AddEffect(const boost::intrusive_ptr<CEffect>& _effect)
{
    if (!_effect)
        return;
    m_Effects.push_back(_effect);
    _effect->InitWidget(*this);
}

void CBaseWidget::RemoveAllEffects()
{
    m_Effects.clear();
    m_EffectsVersion.Change();
}

void CBaseWidget::SetFlags(int _flags)
{
    // The hooks run before the word is stored, so they still see the old flags.
    if ((m_Flags ^ _flags) & FlagHidden)
        OnHiddenChanged((_flags & FlagHidden) != 0);
    if ((m_Flags ^ _flags) & FlagDisabled)
        OnDisabledChanged((_flags & FlagDisabled) != 0);
    m_Flags = _flags;
}

misc::Poly<4> CBaseWidget::GetPoly() const
{
    misc::Poly<4> poly = misc::Poly4FromPoints(misc::Vector<float>(0.0f, 0.0f), misc::Vector<float>(m_Size.X, 0.0f),
                                               m_Size, misc::Vector<float>(0.0f, m_Size.Y));
    poly *= m_Rotation;
    poly += m_Offset;
    return poly;
}

misc::Vector<int> CBaseWidget::AdaptPos(const misc::Vector<int>& _point) const
{
    misc::Vector<float> local = misc::Vector<float>(_point) - m_Offset;
    local *= misc::MatrixInvert(m_Rotation);
    return misc::Vector<int>(RoundAway(local.X), RoundAway(local.Y));
}

void CBaseWidget::AddToolTip(const std::wstring& _text)
{
    boost::intrusive_ptr<CToolTipHelperWidget> tool_tip(new CToolTipHelperWidget());
    tool_tip->SetToolTip(_text);
    tool_tip->SetOffset(0.0f, 0.0f);
    tool_tip->SetSize(m_Size.X, m_Size.Y);
    AddWidget(tool_tip);
}

void CBaseWidget::UpdateLayout()
{
    if (!m_LayoutBox)
        return;
    const CLayoutBox::CSession session;
    // Held: measuring may resize this widget, whose handlers could drop the box.
    const boost::shared_ptr<CLayoutBox> box = m_LayoutBox;
    box->UpdateSize();
    box->UpdateOffsets(0.0f, 0.0f, true);
}

void CBaseWidget::UpdateLayoutOffsets()
{
    if (!m_LayoutBox)
        return;
    const CLayoutBox::CSession session;
    const boost::shared_ptr<CLayoutBox> box = m_LayoutBox;
    box->UpdateOffsets(0.0f, 0.0f, true);
}

}  // namespace oxel::gui
