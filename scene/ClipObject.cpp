// Clip objects of a scene.
#include "scene/ClipObject.h"

#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/Location.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/XmlWriter.h"
#include "framework/misc/animation/ClipViewObject.h"
#include "framework/misc/animation/ImageObject.h"
#include "scene/SceneGroup.h"

#include <cmath>

namespace zorn {

namespace {

// Shows a clip scaled from its own size to the size of the object, and tests hits by the inherited
// test or by the pixels of the clip's images. SetClipId loads the clip and records its size, which
// Draw divides by, so nothing is drawn before a clip is loaded. For the pixel test, HitTest maps
// the scene point into the clip's design coordinates, HitTestClip walks the visible objects and
// descends into nested clips, and HitTestImage reads the alpha of one texel.
constexpr float MinimumSize = 0.1f;

// One thin side is enough: (0.1, 50) is too small, while the mirrored size (-50, 50) is not.
// Callers use this before they divide by a size.
bool TooSmall(const oxel::misc::Vector<float>& _size)
{
    return std::fabs(_size.X) <= MinimumSize || std::fabs(_size.Y) <= MinimumSize;
}

// The centre of a clip's design rectangle: where a clip puts its origin when it draws.
oxel::misc::Vector<float> DesignCentre(const oxel::misc::anim::CClip& _clip)
{
    const oxel::misc::Rect<float>& rect = _clip.GetDesignRect();
    return oxel::misc::Vector<float>(rect.X + rect.Width / 2.0f, rect.Y + rect.Height / 2.0f);
}

// The pixel under the point of the texture, its memory copy made at the first look.
const uint32_t* FindPixel(oxel::graphics::CTexture* _texture, int _x, int _y)
{
    if (_texture == nullptr)
        return nullptr;
    const uint32_t* pixel = _texture->GetPixelPtr(_x, _y);
    // Null is taken to mean that the memory copy is not there yet. The second look may still give
    // null, so the caller has to check.
    if (pixel == nullptr)
    {
        _texture->CreateBuffer();
        _texture->LoadBuffer();
        pixel = _texture->GetPixelPtr(_x, _y);
    }
    return pixel;
}

bool HitTestImage(const oxel::misc::anim::CImageObject& _image, const oxel::misc::Vector<float>& _point)
{
    const oxel::misc::Location location = _image.GetLocation();
    // This test needs no texture, so a point elsewhere is turned away before a pixel buffer is
    // made.
    if (!location.IsContains(_point))
        return false;
    const oxel::misc::Poly<4> contour = _image.GetPoly();
    const oxel::misc::Vector<float> extent(std::fabs(contour.Points[2].X - contour.Points[0].X),
                                           std::fabs(contour.Points[2].Y - contour.Points[0].Y));
    oxel::graphics::CAnimatedTexture* image = _image.GetImage();
    if (image == nullptr || TooSmall(extent))
        return false;
    const oxel::core::CTimer* timer = _image.GetAnimationTimer();
    // The frame is picked by the image's own timer, so an animated image is tested on the frame
    // for that time; without a timer, time 0 is used.
    oxel::graphics::CTexture* frame = image->GetTexture(timer != nullptr ? timer->GetTime() : 0.0f);
    if (frame == nullptr)
        return false;
    const oxel::misc::Rect<int>& rect = frame->GetRect();
    // Turning by the negative angle brings the point back into the image's own axes, with the
    // origin at the image's position.
    oxel::misc::Vector<float> local = (_point - _image.GetPos()) * oxel::misc::MatrixRotation(-_image.GetAngle());
    // Scales from shown size to texels and moves the origin from the centre to the corner. For a
    // texture 64 wide shown 128 wide, a local X of 32 becomes 32 * 64 / 128 + 32 = 48.
    local.X = local.X * static_cast<float>(rect.Width) / extent.X + static_cast<float>(rect.Width / 2);
    local.Y = local.Y * static_cast<float>(rect.Height) / extent.Y + static_cast<float>(rect.Height / 2);
    const oxel::misc::Vector<int> texel(local);
    const uint32_t* pixel = FindPixel(frame, texel.X, texel.Y);
    // The top byte is the alpha, and any value but zero counts as a hit, however faint the pixel.
    return pixel != nullptr && (*pixel >> 24) != 0;
}

}  // namespace

CClipObject::CClipObject(const CClipObject& _other)
    : CObject(_other), m_Clip(_other.m_Clip), m_ClipId(_other.m_ClipId), m_UseAlpha(_other.m_UseAlpha)
{
}

CClipObject::~CClipObject() = default;

void CClipObject::Update()
{
    const bool hidden = ReadObjectFlag(ObjectFlagHidden) ||
                        (m_ParentGroup != nullptr && m_ParentGroup->ReadObjectFlag(ObjectFlagHidden));
    // The clip is told only of a change, and before it runs, so this update already follows the
    // new hidden state.
    if (hidden != m_Clip.IsSoundsDisabled())
        m_Clip.DisableSounds(hidden);
    m_Clip.Update();
}

void CClipObject::Draw(oxel::graphics::CRenderer* _renderer) const
{
    // An unknown clip has no size to scale from: nothing to draw.
    if (_renderer == nullptr || TooSmall(m_SourceSize))
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    const oxel::misc::Vector<float> size = GetSize();
    // A clip of 200 by 100 shown at 100 by 100 is scaled by 0.5 and 1. The size check above keeps
    // the divisors away from zero.
    _renderer->ApplyMatrix(oxel::misc::MatrixScale(size.X / m_SourceSize.X, size.Y / m_SourceSize.Y));
    m_Clip.Draw(_renderer);
}

bool CClipObject::HitTest(const oxel::misc::Vector<float>& _point) const
{
    if (!m_UseAlpha)
        return CObject::HitTest(_point);
    // The rectangle is checked first, so the walk through the clip's objects runs only for points
    // inside it.
    if (!GetPoly().IsContains(_point.X, _point.Y))
        return false;
    const oxel::misc::Vector<float> size = GetSize();
    if (TooSmall(size))
        return false;
    const oxel::misc::Vector<float> view = m_Clip.GetViewSize();
    // Undoes the placement in reverse: position, angle, then scale. With the object at (100, 100),
    // size 50 by 50, view 100 by 100, design centre (50, 50) and no angle, the point (110, 100)
    // becomes (10, 0), then (20, 0), then (70, 50).
    oxel::misc::Vector<float> local = (_point - GetPos()) * oxel::misc::MatrixRotation(-GetAngle());
    local.X *= view.X / size.X;
    local.Y *= view.Y / size.Y;
    return HitTestClip(m_Clip, local + DesignCentre(m_Clip));
}

bool CClipObject::HitTestClip(const oxel::misc::anim::CClip& _clip, const oxel::misc::Vector<float>& _point)
{
    if (TooSmall(_clip.GetSize()))
        return false;
    for (const oxel::misc::anim::CClipObject* object : _clip.GetObjects())
    {
        // SetClipId loads hidden objects as well, so without this check they would be hit though
        // not visible.
        if (object == nullptr || !object->IsVisible())
            continue;
        if (const auto* view = dynamic_cast<const oxel::misc::anim::CClipViewObject*>(object))
        {
            const oxel::misc::anim::CClip& inner = view->GetClip();
            const oxel::misc::Vector<float> inner_size = inner.GetSize();
            // Skips only this nested clip, whose size is divided by below; the objects after it
            // are still tried.
            if (TooSmall(inner_size))
                continue;
            const oxel::misc::Vector<float> inner_view = inner.GetViewSize();
            // The same mapping as in HitTest, one level deeper. The result goes into a separate
            // variable because the remaining objects need the point in the outer clip's
            // coordinates.
            oxel::misc::Vector<float> local = (_point - inner.GetPos()) * oxel::misc::MatrixRotation(-inner.GetAngle());
            local.X *= inner_view.X / inner_size.X;
            local.Y *= inner_view.Y / inner_size.Y;
            if (HitTestClip(inner, local + DesignCentre(inner)))
                return true;
        }
        else if (const auto* image = dynamic_cast<const oxel::misc::anim::CImageObject*>(object))
        {
            if (HitTestImage(*image, _point))
                return true;
        }
    }
    return false;
}

void CClipObject::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    oxel::misc::CXmlElement object(&_element, "object");
    CObject::Save(object, _state_only);
    // Written in a state save too, unlike the attributes below, which Load reads only in a full
    // load.
    object.Attr("type", "clip");
    if (!_state_only)
    {
        object.Attr("clip_id", m_ClipId);
        object.Attr("color", GetColor());
        object.Attr("use_alpha", m_UseAlpha);
    }
    object.Flush();
}

void CClipObject::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    CObject::Load(_group, _state_only);
    if (_state_only)
        return;
    SetClipId(_group->GetStringValue(std::wstring(L"clip_id")));
    // The clip itself holds the colour, so it is set after the clip is loaded.
    SetColor(_group->GetColorValue(L"color"));
    UseAlpha(_group->GetBoolValue(L"use_alpha"));
}

CBaseSceneObject* CClipObject::Clone()
{
    return new CClipObject(*this);
}

void CClipObject::SetClipId(const std::wstring& _id)
{
    m_ClipId = _id;
    // The scripts may show any object of the clip, so the hidden ones are made too.
    const bool load_hidden = oxel::misc::anim::g_LoadHiddenClipObjects;
    oxel::misc::anim::CClip::SetLoadHiddenObjects(true);
    m_Clip.Load(oxel::misc::ToNarrow(_id));
    // The switch is shared by all clips, so the earlier value is put back for whatever loads next.
    oxel::misc::anim::CClip::SetLoadHiddenObjects(load_hidden);
    m_SourceSize = m_Clip.GetSize();
}

float CClipObject::GetClipTime() const
{
    int32_t longest = -1;
    bool found = false;
    for (const oxel::misc::anim::CClipObject* object : m_Clip.GetObjects())
    {
        if (object == nullptr || object->GetAnimationType() != oxel::misc::anim::CClipObject::AnimationTypeOnce)
            continue;
        // The first play-once object sets the value whatever its period is. Play-once periods of
        // 300 and 500 beside a looping 900 give 500.
        if (!found || object->GetPeriodTime() > longest)
            longest = object->GetPeriodTime();
        found = true;
    }
    return found ? static_cast<float>(longest) : -1.0f;
}

void CClipObject::DisableSounds(bool _disable)
{
    if (_disable != m_Clip.IsSoundsDisabled())
        m_Clip.DisableSounds(_disable);
}

}  // namespace zorn
