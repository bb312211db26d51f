// The image box.
#include "framework/gui/ImageBoxWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/Poly.h"

namespace oxel::gui {

// Draws a frame image stretched over a panel and handles the pointer events that reach it. Size
// changes go through SetSize, which gives the frame the same rectangle, so DoDraw can draw it as
// it is. Load settles the insets, the texture and the size before it runs the base load, and
// DoDraw later turns those insets into the clip.
CImageBoxWidget::CImageBoxWidget(const std::wstring& _frame_image, const std::wstring& _id, unsigned int _layer,
                                 int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask), m_Frame(_frame_image)
{
    m_Frame.SetFlags(graphics::CImage::FlagBoxImage);
    SetSize(m_Frame.GetRect().Width, m_Frame.GetRect().Height);
}

CImageBoxWidget::~CImageBoxWidget() = default;

void CImageBoxWidget::SetSize(float _width, float _height)
{
    CWidget::SetSize(_width, _height);
    m_Frame.SetRect(misc::Rect<float>(0.0f, 0.0f, _width, _height));
}

void CImageBoxWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    CWidget::OnChildAction(_action, _child);
}

bool CImageBoxWidget::OnMouseMove(const misc::Vector<int>&, int, bool)
{
    return true;
}

bool CImageBoxWidget::OnMouseWheel(const misc::Vector<int>&, int, int, bool)
{
    return true;
}

bool CImageBoxWidget::OnMouseDown(const misc::Vector<int>&, MouseButtons, int, bool)
{
    // A box without a parent still consumes the press. The button is not passed on, so the parent
    // cannot tell which one it was.
    if (m_Parent != nullptr)
        m_Parent->OnChildAction(L"on_mouse_down", this);
    return true;
}

void CImageBoxWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup* found =
        CWidgetLoad::FindTemplate(_element, _templates, L"imagebox_template");
    // Without a template the reads go to the empty group, but SetInsets still runs and replaces
    // insets set earlier.
    const core::CSettingsGroup& box_template = found != nullptr ? *found : core::CSettingsGroup::GetEmptyGroup();
    Insets<float> insets;
    const core::CSettingsGroup& named = box_template.GetNamedChild(L"insets");
    named.ReadOptionalFloat(L"left", insets.Left);
    named.ReadOptionalFloat(L"top", insets.Top);
    named.ReadOptionalFloat(L"right", insets.Right);
    named.ReadOptionalFloat(L"bottom", insets.Bottom);
    SetInsets(insets);

    m_Frame.SetTexture(_element.GetValue(L"frame_image"), true);
    m_Frame.SetFlags(graphics::CImage::FlagBoxImage);
    float width = m_Size.X;
    float height = m_Size.Y;
    // Each axis is filled on its own: 200 by 0 with a 64 by 32 frame becomes 200 by 32.
    if (width == 0.0f)
        width = m_Frame.GetRect().Width;
    if (height == 0.0f)
        height = m_Frame.GetRect().Height;
    SetSize(width, height);
    CWidget::Load(_element, _templates);
}

void CImageBoxWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    CBaseWidget::DoDraw(_renderer);
    m_Frame.Draw(_renderer);
    const float right = m_Size.X - m_Insets.Right;
    const float bottom = m_Size.Y - m_Insets.Bottom;
    // Set after the frame is drawn, because the frame's edges lie outside this area. A 200 by 100
    // box with insets of 10, but 20 on the right, is clipped to (10, 10) .. (180, 90).
    _renderer->SetClipPoly(misc::Poly4FromPoints(misc::Vector<float>(m_Insets.Left, m_Insets.Top),
                                                 misc::Vector<float>(right, m_Insets.Top),
                                                 misc::Vector<float>(right, bottom),
                                                 misc::Vector<float>(m_Insets.Left, bottom)));
}

}  // namespace oxel::gui
