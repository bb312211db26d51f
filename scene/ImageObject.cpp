// Image objects of a scene.
#include "scene/ImageObject.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/XmlWriter.h"

#include <cmath>

namespace zorn {

namespace {

// The start of the frame shown at the time: a mask follows the image frame by frame.
float FrameStart(const oxel::graphics::CAnimatedTexture& _texture, float _time)
{
    const int32_t index = _texture.GetFrameIndex(_time);
    // Several positions of the frame map can name the same frame; the first one wins. With a map
    // of 0, 1, 0 and a time inside the third step, the index is 0 and the result is the start of
    // position 0, not of position 2.
    for (size_t position = 0; position < _texture.m_FrameMap.size(); ++position)
        if (static_cast<int32_t>(_texture.m_FrameMap[position]) == index)
            return _texture.GetFrameTime(static_cast<uint32_t>(position));
    return 0.0f;
}

}  // namespace

// The source size is copied by the CObject base; without it the copy would not draw, since Draw
// refuses a zero source size.
CImageObject::CImageObject(const CImageObject& _other)
    : CObject(_other), m_Image(_other.m_Image), m_ImageId(_other.m_ImageId), m_MaskSize(_other.m_MaskSize),
      m_Mask(_other.m_Mask)
{
}

CImageObject::~CImageObject() = default;

void CImageObject::Draw(oxel::graphics::CRenderer* _renderer) const
{
    // Without a picture there is no size to scale from: nothing to draw.
    if (_renderer == nullptr || m_Image.GetTexture() == nullptr || m_SourceSize.X == 0.0f || m_SourceSize.Y == 0.0f)
        return;
    // A 200 by 100 picture drawn at 100 by 100 gives sx 0.5 and sy 1, and an offset of -50 on both
    // axes, so its centre lands on the origin. Position and angle are not part of this matrix.
    const oxel::misc::Vector<float> size = GetSize();
    const float sx = size.X / m_SourceSize.X;
    const float sy = size.Y / m_SourceSize.Y;
    // Scaled, then centred on the origin; the image saves and restores the renderer's state
    // around its own drawing with this matrix on top.
    const oxel::misc::Matrix<float> place(sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, -(m_SourceSize.X / 2.0f) * sx,
                                          -(m_SourceSize.Y / 2.0f) * sy, 1.0f);
    // The image's own matrix stays the identity: its texture is only ever set with a reset.
    m_Image.DrawTransformed(_renderer, m_Image.GetRect(), place);
}

bool CImageObject::HitTest(const oxel::misc::Vector<float>& _point) const
{
    // The outline is tested first, so a point outside it never costs a pixel lookup.
    if (!GetPoly().IsContains(_point.X, _point.Y))
        return false;
    const oxel::misc::Vector<float> size = GetSize();
    oxel::graphics::CAnimatedTexture* texture = m_Image.GetTexture();
    if (size.X == 0.0f || size.Y == 0.0f || texture == nullptr)
        return false;
    // Undoes the placement: the offset from the centre is turned back by the angle, then scaled
    // from drawn size to picture pixels. For a 200 by 100 picture drawn at 100 by 100, a point 25
    // right of the centre at angle 0 gives (150, 50); at a quarter turn the offset (0, 25) gives
    // the same pixel.
    const oxel::misc::Vector<float> d = _point - GetPos();
    const float angle = GetAngle();
    const float x = std::cos(angle) * d.X + std::sin(angle) * d.Y;
    const float y = -std::sin(angle) * d.X + std::cos(angle) * d.Y;
    const oxel::misc::Vector<float> source(x * m_SourceSize.X / size.X + m_SourceSize.X / 2.0f,
                                           y * m_SourceSize.Y / size.Y + m_SourceSize.Y / 2.0f);
    const float frame_time = FrameStart(*texture, m_Image.GetTime());

    oxel::graphics::CTexture* frame = nullptr;
    int shift = 24;                             // the alpha byte
    if (m_Mask != nullptr)
    {
        // The mask is read at the picture's own pixel coordinates, without rescaling, so a smaller
        // mask makes everything beyond its edge a miss. The negated comparison also turns away a
        // NaN.
        if (!(source.X < m_MaskSize.X) || !(source.Y < m_MaskSize.Y))
            return false;
        frame = m_Mask->GetTexture(frame_time);
        shift = 0;                              // the mask's lowest byte
    }
    else
    {
        frame = texture->GetTexture(frame_time);
    }
    if (frame == nullptr)
        return false;
    const oxel::misc::Vector<int> texel(source);
    const uint32_t* pixel = frame->GetPixelPtr(texel.X, texel.Y);
    // Without a pixel the frame gets a buffer, is loaded into it and is asked once more; the
    // pointer has to be fetched again after that. A second null is a miss.
    if (pixel == nullptr)
    {
        frame->CreateBuffer();
        frame->LoadBuffer();
        pixel = frame->GetPixelPtr(texel.X, texel.Y);
    }
    // Any value but zero is a hit: 0x01000000 hits through its alpha byte, while as a mask pixel
    // its lowest byte is 0 and it misses.
    return pixel != nullptr && ((*pixel >> shift) & 0xFFu) != 0;
}

void CImageObject::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    oxel::misc::CXmlElement object(&_element, "object");
    CObject::Save(object, _state_only);
    object.Attr("type", "image");
    if (!_state_only)
    {
        object.Attr("image_id", GetSourceId());
        object.Attr("color", GetColor());
    }
    object.Flush();
}

void CImageObject::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    CObject::Load(_group, _state_only);
    if (_state_only)
        return;
    // Goes through SetTextureId so that the source size and the mask follow the id. A state-only
    // load has returned by now and keeps the present picture.
    SetTextureId(_group->GetStringValue(std::wstring(L"image_id")));
    SetColor(_group->GetColorValue(L"color"));
}

CBaseSceneObject* CImageObject::Clone()
{
    return new CImageObject(*this);
}

void CImageObject::SetTextureId(const std::wstring& _id)
{
    m_ImageId = _id;
    // The size is asked for only after the new texture is set, as Draw and HitTest both scale by
    // it.
    m_Image.SetTexture(_id, true);
    const oxel::misc::Vector<int> size = m_Image.GetTextureSize();
    m_SourceSize = oxel::misc::Vector<float>(static_cast<float>(size.X), static_cast<float>(size.Y));
    m_MaskSize = oxel::misc::Vector<float>(0.0f, 0.0f);
    // Cleared before the lookup, so that without an application or a resource manager the previous
    // picture's mask does not stay behind. The id "door" looks for "door_mask".
    m_Mask = nullptr;
    oxel::core::CApplication* application = oxel::core::g_Application;
    if (application != nullptr && application->GetResourceManager() != nullptr)
        m_Mask = application->GetResourceManager()->GetTexture(_id + L"_mask");
    if (m_Mask != nullptr)
        m_MaskSize = oxel::misc::Vector<float>(static_cast<float>(m_Mask->GetWidth()),
                                               static_cast<float>(m_Mask->GetHeight()));
}

void CImageObject::PlayFromStart()
{
    m_Image.SetTime(0.0f);
}

float CImageObject::GetTotalTime()
{
    const oxel::graphics::CAnimatedTexture* texture = m_Image.GetTexture();
    return texture != nullptr ? texture->m_TotalTime : 0.0f;
}

}  // namespace zorn
