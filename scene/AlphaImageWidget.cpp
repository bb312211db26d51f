// The alpha image widget.
#include "scene/AlphaImageWidget.h"

#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/WidgetLoad.h"

namespace zorn {

// Decides pointer hits by the alpha of the pixel under the pointer in the frame shown at that
// moment. The mouse handlers all go through IsPixelOpaque, which reads a texture's pixel buffer.
// Load fills that buffer for the first frame, and the hit test fills it for other frames when
// first needed.
CAlphaImageWidget::CAlphaImageWidget(const std::wstring& _image_name, const std::wstring& _id, unsigned int _layer,
                                     int _broadcast_mask)
    : CImageWidget(_image_name, _id, _layer, _broadcast_mask)
{
    RemFlags(FlagDisabled);
}

CAlphaImageWidget::CAlphaImageWidget(const oxel::graphics::CImage& _image, const std::wstring& _id,
                                     unsigned int _layer, int _broadcast_mask)
    : CImageWidget(_image, _id, _layer, _broadcast_mask)
{
    RemFlags(FlagDisabled);
}

CAlphaImageWidget::~CAlphaImageWidget() = default;

void CAlphaImageWidget::Load(const oxel::core::CSettingsGroup& _element, const oxel::core::CSettingsGroup& _templates)
{
    const oxel::gui::CWidgetLoad load(*this, _element, _templates);
    CImageWidget::Load(_element, _templates);
    // Needs the base class's Load to have run, since that comes before the image is asked for its
    // texture.
    if (oxel::graphics::CAnimatedTexture* animated = GetImage().GetTexture())
        if (oxel::graphics::CTexture* frame = animated->GetTexture(0.0f))
        {
            frame->CreateBuffer();
            frame->LoadBuffer();
        }
}

bool CAlphaImageWidget::IsPixelOpaque(const oxel::misc::Vector<int>& _point) const
{
    oxel::graphics::CAnimatedTexture* animated = GetImage().GetTexture();
    if (animated == nullptr)
        return false;
    // The frame shown now; an image without a timer stays at its start.
    oxel::graphics::CTexture* frame = animated->GetTexture(GetImage().GetTime());
    if (frame == nullptr)
        return false;
    const uint32_t* pixel = frame->GetPixelPtr(_point.X, _point.Y);
    // No pixel pointer may mean that the buffer is not loaded yet, so it is filled and asked once
    // more; a second null counts as transparent.
    if (pixel == nullptr)
    {
        frame->CreateBuffer();
        frame->LoadBuffer();
        pixel = frame->GetPixelPtr(_point.X, _point.Y);
    }
    // The top byte holds the alpha: 0x01FFFFFF is a hit, 0x00FFFFFF is not.
    return pixel != nullptr && (*pixel >> 24) != 0;
}

bool CAlphaImageWidget::OnMouseMove(const oxel::misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    // The base class goes first; when it takes the move, the parent is not told here.
    if (CImageWidget::OnMouseMove(_point, _modifiers, _broadcast))
        return true;
    if (_broadcast || !IsPixelOpaque(_point))
        return false;
    if (oxel::gui::CBaseWidget* parent = GetParentWidget())
        parent->OnChildAction(L"mouse_move", this);
    return true;
}

bool CAlphaImageWidget::OnMouseDown(const oxel::misc::Vector<int>& _point, MouseButtons, int, bool _broadcast)
{
    return !_broadcast && IsPixelOpaque(_point);
}

bool CAlphaImageWidget::OnMouseUp(const oxel::misc::Vector<int>& _point, MouseButtons, int, bool _broadcast)
{
    return !_broadcast && IsPixelOpaque(_point);
}

}  // namespace zorn
