// The thumb of the time line's scale: an image centred on the current frame's place.
#pragma once

#include "framework/gui/ImageWidget.h"

namespace oxel::gui {

// Tells its parent "selected" when pressed.
class CThumbWidget : public CImageWidget
{
public:
    explicit CThumbWidget(const graphics::CImage& _image);
    ~CThumbWidget() override;

    // Centred on x.
    void SetOffset(float _x, float _y) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
};

}  // namespace oxel::gui
