// Child widgets: the parent link, layers, broadcast masks, anchors and focus.
#include "framework/gui/Widget.h"

#include "framework/core/Settings.h"
#include "framework/gui/WidgetLoad.h"

namespace oxel::gui {

namespace {

// One axis of the anchor rule: the position and length after the parent went from _old_extent
// to _new_extent. With neither anchor the widget scales with the parent; a parent that had no
// extent gives no scale, so that axis stays as it is.
void AnchorAxis(bool _near, bool _far, float _old_extent, float _new_extent, float& _position, float& _length)
{
    if (_near && _far)
        _length = _new_extent - (_old_extent - (_position + _length)) - _position;
    else if (_far)
        _position = _new_extent - (_old_extent - (_position + _length)) - _length;
    else if (!_near && _old_extent != 0.0f)
    {
        _position = _position * _new_extent / _old_extent;
        _length = _length * _new_extent / _old_extent;
    }
}

}  // namespace

CWidget::CWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CBaseWidget(_id), m_Layer(_layer), m_BroadcastMask(_broadcast_mask)
{
}

misc::Vector<float> CWidget::GetAbsPos(bool _screen) const
{
    if (!m_Parent)
        return m_Offset;
    return m_Parent->GetAbsPos(_screen) + m_Offset;
}

void CWidget::SetChildFocused(CWidget* _child)
{
    if (m_Parent)
        m_Parent->SetChildFocused(_child);
}

void CWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    if (m_Parent)
        m_Parent->OnChildAction(_action, _child);
}

void CWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    CBaseWidget::Load(_element, _templates);
    if (_element.IsValue(L"layer"))
    {
        int32_t layer = static_cast<int32_t>(m_Layer);
        _element.ReadValue(L"layer", layer);
        m_Layer = static_cast<uint32_t>(layer);
    }
}

void CWidget::SetParent(CBaseWidget* _parent)
{
    if (m_Parent != nullptr)
        m_Parent->HeightChanged();
    m_Parent = _parent;
    // What changed in this widget since its parent's layout last ran now concerns the new parent.
    if (_parent != nullptr)
    {
        _parent->LayoutChanged();
        _parent->HeightChanged();
    }
}

void CWidget::ResetParent()
{
    if (m_Parent != nullptr)
    {
        m_Parent->LayoutChanged();
        m_Parent->HeightChanged();
    }
    m_Parent = nullptr;
}

void CWidget::SetFocused(bool _focused)
{
    m_Focused = _focused;
}

void CWidget::OnParentResized(float _old_width, float _old_height)
{
    if (!m_Parent)
        return;
    const misc::Vector<float>& parent_size = m_Parent->GetSize();
    float x = m_Offset.X;
    float y = m_Offset.Y;
    float width = m_Size.X;
    float height = m_Size.Y;
    AnchorAxis((m_Anchors & AnchorLeft) != 0, (m_Anchors & AnchorRight) != 0, _old_width, parent_size.X, x, width);
    AnchorAxis((m_Anchors & AnchorTop) != 0, (m_Anchors & AnchorBottom) != 0, _old_height, parent_size.Y, y, height);
    if (x != m_Offset.X || y != m_Offset.Y)
        SetOffset(x, y);
    if (width != m_Size.X || height != m_Size.Y)
        SetSize(width, height);
}

void CWidget::SetLayer(unsigned int _layer)
{
    m_Layer = _layer;
    if (m_Parent)
        m_Parent->OnChildLayerChanged(this);
}

void CWidget::LayInFront(const CWidget& _other)
{
    if (m_Parent)
        m_Parent->LayChildWidgetInFront(*this, _other);
}

int CWidget::GetChildrenBroadcastMask() const
{
    int mask = m_BroadcastMask;
    for (const boost::intrusive_ptr<CWidget>& child : m_Children)
        mask |= child->GetChildrenBroadcastMask();
    return mask;
}

}  // namespace oxel::gui
