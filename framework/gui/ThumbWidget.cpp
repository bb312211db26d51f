// The thumb of the time line's scale.
#include "framework/gui/ThumbWidget.h"

namespace oxel::gui {

CThumbWidget::CThumbWidget(const graphics::CImage& _image)
    : CImageWidget(_image, L"thumb", 0, 0)
{
}

CThumbWidget::~CThumbWidget() = default;

void CThumbWidget::SetOffset(float _x, float _y)
{
    CImageWidget::SetOffset(_x - m_Size.X / 2.0f, _y);
}

bool CThumbWidget::OnMouseDown(const misc::Vector<int>& /*_point*/, MouseButtons /*_button*/, int /*_modifiers*/,
                               bool /*_broadcast*/)
{
    if (m_Parent)
        m_Parent->OnChildAction(L"selected", this);
    return true;
}

}  // namespace oxel::gui
