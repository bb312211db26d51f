// The toolbar.
#include "framework/gui/ToolbarWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetLoad.h"

namespace oxel::gui {

// Moves a panel with the mouse and builds its background from settings. A press that the base
// class leaves unconsumed records the grab point; later moves and the release go through Follow,
// which shifts the offset, and are then still handed to the base class. Load replaces the
// background image and gives the panel that image's size.
CToolbarWidget::CToolbarWidget()
    : CWidget(std::wstring(), 0, BroadcastOnMouseMove | BroadcastOnMouseUp)
{
}

CToolbarWidget::~CToolbarWidget() = default;

void CToolbarWidget::Follow(const misc::Vector<int>& _point)
{
    // Points come in the panel's own coordinates, which shift along with it. Offset 100, grab
    // point 10 and pointer 15 give offset 105, after which the same pointer reads 10 again.
    SetOffset(static_cast<float>(_point.X) + m_Offset.X - m_GrabPoint.X,
              static_cast<float>(_point.Y) + m_Offset.Y - m_GrabPoint.Y);
}

bool CToolbarWidget::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                 bool _broadcast)
{
    if (CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast))
        return true;
    if (!m_Draggable)
        return false;
    m_Dragging = true;
    m_GrabPoint = misc::Vector<float>(static_cast<float>(_point.X), static_cast<float>(_point.Y));
    return true;
}

bool CToolbarWidget::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (m_Dragging)
        Follow(_point);
    return CWidget::OnMouseMove(_point, _modifiers, _broadcast);
}

bool CToolbarWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    if (m_Dragging)
        Follow(_point);
    m_Dragging = false;
    return CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
}

void CToolbarWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    // A repeated Load has to take out the earlier background, or both would stay attached.
    if (m_Back)
        RemoveWidget(m_Back.get());
    // Without the key the current setting stays; a value other than "true" turns dragging off.
    if (_element.IsValue(L"draggable"))
        m_Draggable = _element.GetValue(L"draggable") == L"true";
    m_Back.reset(new CImageWidget(_element.GetValue(L"back_image"), std::wstring(), 0, 0));
    m_Back->GetImage().SetFlags(graphics::CImage::FlagBoxImage);
    m_Back->SetOffset(0.0f, 0.0f);
    m_Back->SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
    SetSize(m_Back->GetSize().X, m_Back->GetSize().Y);
    AddWidget(m_Back);
    CWidget::Load(_element, _templates);
}

}  // namespace oxel::gui
