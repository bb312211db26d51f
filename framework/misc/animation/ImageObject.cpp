// The image object: its texture, its cached polygon and its frame animation.
#include "framework/misc/animation/ImageObject.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/XmlWriter.h"

#include <utility>

namespace oxel::misc::anim {

// Draws a texture at a stored location, with colour, flips and optional additive blending. Changes
// of contour, angle, position or flips only mark the cached polygon as stale, and the next Draw
// that shows something rebuilds it once. The object's own timer selects the animation frame. The
// image is set before ResetPoly because the natural size comes from it.
CImageObject::CImageObject(const std::string& _image_id)
{
    if (core::g_Application)
        m_AnimationTimer.Reset(core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr));
    SetImage(_image_id);
    ResetPoly();
    SetAngle(0.0f);
    SetPos(misc::Vector<float>());
}

void CImageObject::SetImage(const std::string& _image_id)
{
    // Cleared first, so an empty name or a missing resource manager leaves no texture rather than
    // the old one.
    m_Image = nullptr;
    core::CResourceManager* resources =
        core::g_Application ? core::g_Application->GetResourceManager() : nullptr;
    if (resources && !_image_id.empty())
        m_Image = resources->GetTexture(misc::ToWide(_image_id, misc::CodePageSystem));
    // Kept even when no texture was found, so that Reload can try again and saving still writes
    // the name. The contour is left alone: a new image fills the old one until ResetPoly.
    m_ImageId = _image_id;
}

void CImageObject::Draw(graphics::CRenderer* _renderer) const
{
    if (!IsVisible() || !m_Image)
        return;
    // A hidden or imageless object returns before this point and stays stale until it is drawn.
    if (m_PolyDirty)
    {
        m_DrawnPoly = m_Location.GetPoly();
        misc::Vector<float>* p = m_DrawnPoly.Points;
        // Flipping reorders the corners of the drawn copy only; the stored contour is unchanged.
        // With both flags, corners 0, 1, 2, 3 become 3, 2, 1, 0 and then 2, 3, 0, 1, which is a
        // half turn.
        if (m_FlipFlags & CClipObjectState::FlipVertical)
        {
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
        }
        if (m_FlipFlags & CClipObjectState::FlipHorizontal)
        {
            std::swap(p[0], p[1]);
            std::swap(p[3], p[2]);
        }
        m_PolyDirty = false;
    }
    if (m_AdditiveBlend)
    {
        // The state is saved so that additive blending does not carry over to whatever is drawn
        // next.
        _renderer->PushState();
        _renderer->SetBlendMode(graphics::BlendAdditive);
    }
    const core::CTimer* timer = m_AnimationTimer.Get();
    _renderer->RenderTexturePoly4(m_Image->GetTexture(timer ? timer->GetTime() : 0.0f), m_DrawnPoly, m_Color);
    if (m_AdditiveBlend)
        _renderer->PopState();
}

void CImageObject::SetPoly(const misc::Poly<4>& _poly)
{
    m_Location.Contour = _poly;
    m_PolyDirty = true;
}

void CImageObject::ResetPoly()
{
    // Without an image there is no natural size, so the contour stays as it is.
    if (!m_Image)
        return;
    const float width = static_cast<float>(m_Image->GetWidth());
    const float height = static_cast<float>(m_Image->GetHeight());
    // Centred on the position: a 64 by 32 image starts at (-32, -16).
    SetPoly(misc::Poly4FromRect(misc::Rect<float>(-width / 2.0f, -height / 2.0f, width, height)));
}

void CImageObject::SetAngle(float _angle)
{
    m_Location.Angle = _angle;
    m_PolyDirty = true;
}

void CImageObject::SetFlipFlags(int32_t _flags)
{
    m_FlipFlags = _flags;
    m_PolyDirty = true;
}

void CImageObject::DoSetPos(const misc::Vector<float>& _pos)
{
    m_Location.Pos = _pos;
    m_PolyDirty = true;
}

void CImageObject::Reload()
{
    SetImage(m_ImageId);
}

void CImageObject::Play()
{
    CClipObject::Play();
    // Also applies when resuming from a pause, so the frames start over.
    if (core::CTimer* timer = m_AnimationTimer.Get())
        timer->SetTime(0.0f);
}

void CImageObject::Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths)
{
    SetImage(_element.GetStringValue(std::string("i_id")));
    CClipObject::Load(_element, _paths);
}

void CImageObject::SaveAttributes(misc::CXmlElement& _element) const
{
    CClipObject::SaveAttributes(_element);
    _element.Attr("i_id", m_ImageId);
}

}  // namespace oxel::misc::anim
