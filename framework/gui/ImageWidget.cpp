// The image widget.
#include "framework/gui/ImageWidget.h"

#include "framework/core/Settings.h"
#include "framework/gui/WidgetLoad.h"

namespace oxel::gui {

// Shows one image at exactly the widget's size. SetSize and both SetImage calls end in Refit, so a
// new size or image never leaves the old rectangle in place, and a new image does not resize the
// widget.
CImageWidget::CImageWidget(const std::wstring& _image_name, const std::wstring& _id, unsigned int _layer,
                           int _broadcast_mask)
    : CImageWidget(graphics::CImage(_image_name), _id, _layer, _broadcast_mask)
{
}

CImageWidget::CImageWidget(const graphics::CImage& _image, const std::wstring& _id, unsigned int _layer,
                           int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask), m_Image(_image)
{
    AddFlags(FlagDisabled);
    // In a constructor this call reaches this class's SetSize, even when a derived class overrides
    // it.
    SetSize(m_Image.GetRect().Width, m_Image.GetRect().Height);
}

void CImageWidget::SetSize(float _width, float _height)
{
    CWidget::SetSize(_width, _height);
    Refit();
}

void CImageWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    CWidget::Load(_element, _templates);
    m_Image.SetTexture(_element.GetValue(L"image"), true);
    // Read after the base load, so a size it set wins: 100 by 0 with a 64 by 32 image becomes 100
    // by 32.
    float width = GetSize().X;
    float height = GetSize().Y;
    if (width == 0.0f)
        width = m_Image.GetRect().Width;
    if (height == 0.0f)
        height = m_Image.GetRect().Height;
    SetSize(width, height);
}

void CImageWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    m_Image.Draw(_renderer);
    CWidget::DoDraw(_renderer);
}

void CImageWidget::SetImage(const std::wstring& _image_name)
{
    m_Image.SetTexture(_image_name, true);
    Refit();
}

void CImageWidget::SetImage(const graphics::CImage& _image)
{
    m_Image = _image;
    Refit();
}

void CImageWidget::Refit()
{
    // Replaces whatever rectangle the image brought with it.
    m_Image.SetRect(misc::Rect<float>(0.0f, 0.0f, GetSize().X, GetSize().Y));
}

}  // namespace oxel::gui
