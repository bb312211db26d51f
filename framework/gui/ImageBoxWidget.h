// The image box: a framed panel that draws its frame over its children, clips what it draws
// afterwards to the frame's inner area and swallows the pointer.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

// Main thread only. Reports "on_mouse_down" to its parent; its children get no mouse events.
class CImageBoxWidget : public CWidget
{
public:
    CImageBoxWidget(const std::wstring& _frame_image, const std::wstring& _id, unsigned int _layer,
                    int _broadcast_mask);
    ~CImageBoxWidget() override;

    // The frame follows the size.
    void SetSize(float _width, float _height) override;
    void OnChildAction(const std::wstring& _action, CWidget* _child) override;
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override;
    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override;
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override;
    // The element gives "frame_image", the template "imagebox_template" the insets.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;
    // The children, the frame over them, then a clip to the inner area that stays for the rest
    // of this widget's drawing.
    void DoDraw(graphics::CRenderer* _renderer) const override;

private:
    graphics::CImage m_Frame;                   // a box image over the whole widget
};

}  // namespace oxel::gui
