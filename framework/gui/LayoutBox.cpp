// Widget loading from XML and the layout boxes' measuring, distributing and placing passes.
#include "framework/gui/LayoutBox.h"

#include "framework/core/Settings.h"
#include "framework/gui/Widget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/WidgetFactory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oxel::gui {

namespace {

struct NamedValue
{
    const wchar_t* Name;
    uint32_t Value;
};

// Sets _value to the value of the name _text holds; an unknown or missing name leaves it as it is.
template <std::size_t N>
void ReadNamedValue(const std::wstring& _text, const NamedValue (&_names)[N], uint32_t& _value)
{
    for (const NamedValue& named : _names)
    {
        if (_text == named.Name)
        {
            _value = named.Value;
            return;
        }
    }
}

CBaseWidget::CLayoutBox::Counts g_Counts;

// Per thread: each thread's widgets are its own.
// Ticks at every change the layout is told of. A widget's layout and the measures kept record
// it, and are stale once a change below them came later.
thread_local uint64_t t_LayoutClock = 1;
// The clock when a layout last ran or a measure was last kept. A widget changed after that had
// every widget above it marked changed then, and none of them has run or kept anything since:
// telling them again changes nothing.
thread_local uint64_t t_LastKept = 0;
thread_local uint64_t t_Session = 0;
thread_local int t_SessionDepth = 0;

}  // namespace

void CBaseWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    _element.ReadValue(L"id", m_Id);
    _element.ReadOptionalFloat(L"x", m_Offset.X);
    _element.ReadOptionalFloat(L"y", m_Offset.Y);
    if (_element.IsValue(L"color"))
        m_Color = _element.GetColorValue(L"color");

    // Read first: a child's Load hook may change the element, and the element may then go.
    const std::wstring tool_tip = _element.GetStringValue(L"tool_tip_text");
    // Held until it is filled: a child's Load hook may drop this widget's box (RemoveAllWidgets)
    // or load it again.
    const boost::shared_ptr<CLayoutBox> box(new CLayoutBox(this));
    m_LayoutBox = box;
    box->Load(_element, _templates, this);

    if (!tool_tip.empty())
        AddToolTip(tool_tip);
}

CBaseWidget::CLayoutBox::Counts& CBaseWidget::CLayoutBox::GetCounts()
{
    return g_Counts;
}

CBaseWidget::CLayoutBox::CSession::CSession()
{
    if (t_SessionDepth++ == 0)
        ++t_Session;
}

CBaseWidget::CLayoutBox::CSession::~CSession()
{
    --t_SessionDepth;
}

void CBaseWidget::CLayoutBox::ForgetMeasures()
{
    ++t_Session;
}

uint64_t CBaseWidget::CLayoutBox::KeepMeasure()
{
    t_LastKept = t_LayoutClock;
    return t_LayoutClock;
}

bool CBaseWidget::CLayoutBox::MeasureHolds(const CBaseWidget& _widget, uint64_t _stamp, uint64_t _session)
{
    return _session == t_Session && _widget.m_LayoutChangedAt <= _stamp;
}

uint64_t CBaseWidget::CLayoutBox::Session()
{
    return t_Session;
}

void CBaseWidget::LayoutChanged()
{
    const uint64_t now = ++t_LayoutClock;
    CBaseWidget* widget = this;
    while (widget != nullptr && widget->m_LayoutChangedAt <= t_LastKept)
    {
        widget->m_LayoutChangedAt = now;
        widget = const_cast<CBaseWidget*>(widget->Above());
    }
}

void CBaseWidget::LaidOut()
{
    m_LaidOutAt = t_LayoutClock;
    t_LastKept = t_LayoutClock;
}

CBaseWidget::CLayoutBox::CLayoutBox(CBaseWidget* _widget)
    : m_Widget(_widget)
{
    if (_widget != nullptr)
        _widget->LayoutChanged();
}

void CBaseWidget::CLayoutBox::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates,
                                   CBaseWidget* _owner)
{
    SetMinSize(_element.GetFloatValue(L"width"), _element.GetFloatValue(L"height"));

    _element.ReadValue(L"abs_pos", m_Absolute);
    const std::wstring& orient = _element.GetValue(L"orient");
    if (orient == L"horizontal")
        m_Horizontal = true;
    else if (orient == L"vertical")
        m_Horizontal = false;
    if (_element.IsValue(L"flex"))
    {
        int32_t flex = static_cast<int32_t>(m_Flex);
        _element.ReadValue(L"flex", flex);
        m_Flex = static_cast<uint32_t>(flex);
    }
    static const NamedValue aligns[] = {
        {L"stretch", AlignStretch}, {L"start", AlignStart}, {L"center", AlignCenter}, {L"end", AlignEnd}};
    static const NamedValue packs[] = {{L"start", PackStart}, {L"center", PackCenter}, {L"end", PackEnd}};
    ReadNamedValue(_element.GetValue(L"align"), aligns, m_Align);
    ReadNamedValue(_element.GetValue(L"pack"), packs, m_Pack);
    // The XML names the insets left, top, right, bottom; the structure keeps another order.
    if (const core::CSettingsGroup* insets = _element.GetNamedChildRef(L"insets"))
    {
        SetInsets(Insets<float>(insets->GetFloatValue(L"left"), insets->GetFloatValue(L"top"),
                                insets->GetFloatValue(L"right"), insets->GetFloatValue(L"bottom")));
    }

    // A settings tree may be nested as deep and shared as widely as a script likes; elements past
    // the depth limit or the load's bound are not loaded.
    if (_element.GetChildren().empty() || !CWidgetLoad::AdmitChild())
        return;
    // A copy of the list, which also holds the elements: a child's Load hook may add or remove
    // elements; what it changes is there for the next load, not this one.
    const std::vector<boost::shared_ptr<core::CSettingsGroup>> children = _element.GetChildren();
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (i > 0 && !CWidgetLoad::AdmitChild())
            return;
        const core::CSettingsGroup& child = *children[i];
        const std::wstring& name = child.GetName();
        if (name == L"vbox" || name == L"hbox" || name == L"spacer")
        {
            boost::shared_ptr<CLayoutBox> box(new CLayoutBox(nullptr));
            box->SetHorizontal(name == L"hbox");
            {
                const CWidgetLoad::CBoxLevel level;
                box->Load(child, _templates, _owner);
            }
            m_Children.push_back(box);
            continue;
        }
        boost::intrusive_ptr<CWidget> widget;
        try
        {
            widget = WidgetFactory::Instance().CreateObject(name);
        }
        catch (const WidgetFactoryError& /*unknown type*/)
        {
            continue;                           // not a widget type: skipped, the rest still loads
        }
        if (!widget)
            continue;
        widget->Load(child, _templates);
        _owner->AddWidget(widget);
        // A widget the owner refused goes when this loop lets it go: its box must not stay.
        if (widget->GetParentWidget() == _owner && widget->GetLayoutBox())
            m_Children.push_back(widget->GetLayoutBox());
    }
    _owner->LayoutChanged();
}

misc::Vector<float> CBaseWidget::CLayoutBox::FromMainCross(float _main, float _cross) const
{
    return m_Horizontal ? misc::Vector<float>(_main, _cross) : misc::Vector<float>(_cross, _main);
}

bool CBaseWidget::CLayoutBox::Measure(const std::vector<misc::Vector<float>>& _sizes, misc::Vector<float>& _result) const
{
    uint32_t flex_sum = 0;
    float fixed = 0.0f;
    float cross = 0.0f;
    bool any = false;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        const CLayoutBox& child = *m_Children[i];
        if (child.m_Absolute)
            continue;
        any = true;
        flex_sum += child.m_Flex;
        if (child.m_Flex == 0)
            fixed += Main(_sizes[i]);
        cross = std::max(cross, Cross(_sizes[i]));
    }
    if (!any)
        return false;
    // Large enough that every flexible child keeps at least its present length.
    float flex_length = 0.0f;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        const CLayoutBox& child = *m_Children[i];
        if (child.m_Absolute || child.m_Flex == 0)
            continue;
        const float length = Main(_sizes[i]) * static_cast<float>(flex_sum) / static_cast<float>(child.m_Flex);
        flex_length = std::max(flex_length, length);
    }
    const Insets<float>& insets = GetInsets();
    _result = FromMainCross(flex_length + fixed, cross);
    _result.X += insets.Left + insets.Right;
    _result.Y += insets.Top + insets.Bottom;
    if (m_Widget)
    {
        ++g_Counts.Measures;
        const misc::Vector<float> preferred = m_Widget->GetPreferredSize();
        _result = misc::Vector<float>(std::max(_result.X, preferred.X), std::max(_result.Y, preferred.Y));
    }
    return true;
}

misc::Vector<float> CBaseWidget::CLayoutBox::CalcPreferredSize() const
{
    ++g_Counts.Measures;
    const CSession session;
    if (m_Widget != nullptr && MeasureHolds(*m_Widget, m_PreferredAt, m_PreferredSession))
        return m_Preferred;
    const misc::Vector<float> preferred = MeasurePreferredSize();
    if (m_Widget != nullptr)
    {
        m_Preferred = preferred;
        m_PreferredAt = KeepMeasure();
        m_PreferredSession = t_Session;
    }
    return preferred;
}

misc::Vector<float> CBaseWidget::CLayoutBox::MeasurePreferredSize() const
{
    std::vector<misc::Vector<float>> preferred;
    preferred.reserve(m_Children.size());
    for (const boost::shared_ptr<CLayoutBox>& child : m_Children)
        preferred.push_back(child->CalcPreferredSize());

    misc::Vector<float> result;
    if (Measure(preferred, result))
        return misc::Vector<float>(std::max(result.X, m_MinSize.X), std::max(result.Y, m_MinSize.Y));
    if (!m_Widget)
        return misc::Vector<float>();
    const misc::Vector<float>& size = GetSize();
    ++g_Counts.Measures;
    const misc::Vector<float> widget_preferred = m_Widget->GetPreferredSize();
    return misc::Vector<float>(std::max({size.X, widget_preferred.X, m_MinSize.X}),
                               std::max({size.Y, widget_preferred.Y, m_MinSize.Y}));
}

void CBaseWidget::CLayoutBox::UpdateSize()
{
    ++g_Counts.Placements;
    for (const boost::shared_ptr<CLayoutBox>& child : m_Children)
        child->UpdateSize();

    std::vector<misc::Vector<float>> sizes;
    sizes.reserve(m_Children.size());
    for (const boost::shared_ptr<CLayoutBox>& child : m_Children)
        sizes.push_back(child->GetSize());
    misc::Vector<float> measured;
    if (Measure(sizes, measured))
    {
        SetSize(measured.X, measured.Y);
        return;
    }
    if (!m_Widget)
        return;                                 // a spacer keeps its size
    const misc::Vector<float> size = GetSize();
    ++g_Counts.Measures;
    const misc::Vector<float> preferred = m_Widget->GetPreferredSize();
    const misc::Vector<float> grown(std::max(size.X, preferred.X), std::max(size.Y, preferred.Y));
    if (grown != size)
        SetSize(grown.X, grown.Y);
}

void CBaseWidget::CLayoutBox::UpdateChildrenSizes()
{
    ++g_Counts.Placements;
    const misc::Vector<float> size = GetSize();
    const Insets<float> insets = GetInsets();
    const misc::Vector<float> available(size.X - insets.Left - insets.Right, size.Y - insets.Top - insets.Bottom);

    uint32_t flex_sum = 0;
    float fixed = 0.0f;
    for (const boost::shared_ptr<CLayoutBox>& child : m_Children)
    {
        if (child->m_Absolute)
            continue;
        flex_sum += child->m_Flex;
        if (child->m_Flex == 0)
            fixed += Main(child->GetSize());
    }

    // Held: resizing a child's widget runs code that may reload this box's owner.
    const BoxList children = m_Children;
    for (const boost::shared_ptr<CLayoutBox>& child : children)
    {
        if (child->m_Absolute)
            continue;
        const misc::Vector<float> child_size = child->GetSize();
        if (child->m_Flex == 0)
        {
            if (m_Align == AlignStretch)
            {
                const misc::Vector<float> stretched = FromMainCross(Main(child_size), Cross(available));
                child->SetSize(stretched.X, stretched.Y);
            }
            continue;
        }
        const float main = (Main(available) - fixed) * static_cast<float>(child->m_Flex) / static_cast<float>(flex_sum);
        const float cross = m_Align == AlignStretch ? Cross(available) : Cross(child_size);
        const misc::Vector<float> sized = FromMainCross(main, cross);
        child->SetSize(sized.X, sized.Y);
    }
}

void CBaseWidget::CLayoutBox::UpdateOffsets(float _x, float _y, bool _root)
{
    ++g_Counts.Placements;
    if (m_Widget && !_root)
    {
        m_Widget->SetOffset(_x, _y);
        // Its own layout placed what lies inside it, and nothing there changed since.
        if (m_Widget->LayoutFresh())
            return;
        _x = 0.0f;
        _y = 0.0f;
    }
    const misc::Vector<float> size = GetSize();
    const Insets<float> insets = GetInsets();
    const misc::Vector<float> available(size.X - insets.Left - insets.Right, size.Y - insets.Top - insets.Bottom);

    misc::Vector<float> sum;
    for (const boost::shared_ptr<CLayoutBox>& child : m_Children)
    {
        if (!child->m_Absolute)
            sum += child->GetSize();
    }

    float main = Main(misc::Vector<float>(_x + insets.Left, _y + insets.Top));
    const float cross_start = Cross(misc::Vector<float>(_x + insets.Left, _y + insets.Top));
    if (m_Pack == PackCenter)
        main += (Main(available) - Main(sum)) / 2.0f;
    else if (m_Pack == PackEnd)
        main += Main(available) - Main(sum);

    const BoxList children = m_Children;
    for (const boost::shared_ptr<CLayoutBox>& child : children)
    {
        if (child->m_Absolute)
            continue;
        const misc::Vector<float> child_size = child->GetSize();
        float cross = cross_start;
        if (m_Align == AlignCenter)
            cross += (Cross(available) - Cross(child_size)) / 2.0f;
        else if (m_Align == AlignEnd)
            cross += Cross(available) - Cross(child_size);
        const misc::Vector<float> position = FromMainCross(main, cross);
        child->UpdateOffsets(position.X, position.Y, false);
        main += Main(child_size);
    }
}

void CBaseWidget::CLayoutBox::SetMinSize(float _width, float _height)
{
    m_MinSize = misc::Vector<float>(std::max(m_MinSize.X, _width), std::max(m_MinSize.Y, _height));
    const misc::Vector<float> size = GetSize();
    if (size.X < m_MinSize.X || size.Y < m_MinSize.Y)
        SetSize(std::max(size.X, m_MinSize.X), std::max(size.Y, m_MinSize.Y));
}

void CBaseWidget::CLayoutBox::SetSize(float _width, float _height)
{
    _width = std::max(_width, m_MinSize.X);
    _height = std::max(_height, m_MinSize.Y);
    m_Size = misc::Vector<float>(_width, _height);
    if (m_Widget)
    {
        m_Widget->SetSize(_width, _height);
        m_Size = m_Widget->GetSize();
    }
    else
        UpdateChildrenSizes();
}

const misc::Vector<float>& CBaseWidget::CLayoutBox::GetSize() const
{
    if (m_Widget)
        m_Size = m_Widget->GetSize();
    return m_Size;
}

const Insets<float>& CBaseWidget::CLayoutBox::GetInsets() const
{
    if (m_Widget)
        m_Insets = m_Widget->GetInsets();
    return m_Insets;
}

void CBaseWidget::CLayoutBox::SetInsets(const Insets<float>& _insets)
{
    m_Insets = _insets;
    if (m_Widget)
        m_Widget->SetInsets(_insets);
}

void CBaseWidget::CLayoutBox::RemoveBox(const boost::shared_ptr<CLayoutBox>& _box)
{
    m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), _box), m_Children.end());
    for (const boost::shared_ptr<CLayoutBox>& child : m_Children)
        child->RemoveBox(_box);
}

}  // namespace oxel::gui
