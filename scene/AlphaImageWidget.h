// An image widget that takes the pointer only on the pixels of its shown frame that are not fully
// transparent, so that irregular shapes react where they can be seen.
#pragma once

#include "framework/gui/ImageWidget.h"

#include <boost/intrusive_ptr.hpp>

namespace zorn {

// Main thread only.
class CAlphaImageWidget : public oxel::gui::CImageWidget
{
public:
    // Unlike the image widget, takes input.
    CAlphaImageWidget(const std::wstring& _image_name, const std::wstring& _id, unsigned int _layer,
                      int _broadcast_mask);
    CAlphaImageWidget(const oxel::graphics::CImage& _image, const std::wstring& _id, unsigned int _layer,
                      int _broadcast_mask);
    ~CAlphaImageWidget() override;

    // On an opaque pixel the parent hears "mouse_move".
    bool OnMouseMove(const oxel::misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    // Taken on an opaque pixel, not handed to the children.
    bool OnMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                     bool _broadcast) override;
    bool OnMouseUp(const oxel::misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                   bool _broadcast) override;
    // Then reads the first frame's pixels for the hit tests.
    void Load(const oxel::core::CSettingsGroup& _element, const oxel::core::CSettingsGroup& _templates) override;

    // The alpha of the shown frame's pixel at the widget-local point (unscaled) is not 0.
    bool IsPixelOpaque(const oxel::misc::Vector<int>& _point) const;
};

using CAlphaImageWidgetPtr = boost::intrusive_ptr<CAlphaImageWidget>;

}  // namespace zorn
