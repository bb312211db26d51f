// The image widget: one image stretched over the widget's rectangle, under its children.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

// Takes no input until FlagDisabled is removed: clicks fall through to the widgets behind it.
class CImageWidget : public CWidget
{
public:
    // The image of the texture of that id; the widget takes its size.
    CImageWidget(const std::wstring& _image_name, const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    CImageWidget(const graphics::CImage& _image, const std::wstring& _id, unsigned int _layer, int _broadcast_mask);

    void SetSize(float _width, float _height) override;
    // The widget's keys, then "image"; a width or height of 0 takes the image's.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    void DoDraw(graphics::CRenderer* _renderer) const override;

    // For callers that change the image's colour, frame or animation.
    graphics::CImage& GetImage() { return m_Image; }
    const graphics::CImage& GetImage() const { return m_Image; }
    void SetImage(const std::wstring& _image_name);
    void SetImage(const graphics::CImage& _image);

private:
    // Stretches the image over the widget.
    void Refit();

    graphics::CImage m_Image;
};

}  // namespace oxel::gui
