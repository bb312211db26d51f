// The clip-view object: a nested clip driven by the outer clip's key states and transport.
#include "framework/misc/animation/ClipViewObject.h"

#include "framework/core/Settings.h"
#include "framework/misc/XmlWriter.h"

#include <cmath>

namespace oxel::misc::anim {

// Presents an inner clip as one object of an outer clip. Placement, size and colour are stored in
// the inner clip, while the base class keeps the key states, sounds and path. Transport calls run
// the base first and then the inner clip, so both timelines follow the same commands.
CClipViewObject::CClipViewObject(const std::string& _clip_id)
{
    SetClip(_clip_id);
}

void CClipViewObject::SetClip(const std::string& _clip_id)
{
    m_ClipId = _clip_id;
    m_Clip.Load(_clip_id, true);
}

void CClipViewObject::Draw(graphics::CRenderer* _renderer) const
{
    if (IsVisible())
        m_Clip.Draw(_renderer);
}

void CClipViewObject::Update()
{
    m_Clip.Update();
}

void CClipViewObject::SetPoly(const misc::Poly<4>& _poly)
{
    // Only corners 0 and 2 count. With corner 0 at (50, -20) and corner 2 at (-50, 20) the
    // diagonal is (-100, 40) and the size 100 by 40, so mirroring and skew are dropped.
    const misc::Vector<float> diagonal = _poly.Points[2] - _poly.Points[0];
    m_Clip.SetSize(misc::Vector<float>(std::fabs(diagonal.X), std::fabs(diagonal.Y)));
}

misc::Poly<4> CClipViewObject::GetPoly() const
{
    const misc::Vector<float>& size = m_Clip.GetSize();
    // Always a rectangle centred on the origin, so it can differ from the contour given to
    // SetPoly.
    return misc::Poly4FromRect(misc::Rect<float>(-size.X / 2.0f, -size.Y / 2.0f, size.X, size.Y));
}

void CClipViewObject::ResetPoly()
{
    const misc::Vector<float> size = m_Clip.GetViewSize();
    SetPoly(misc::Poly4FromRect(misc::Rect<float>(-size.X / 2.0f, -size.Y / 2.0f, size.X, size.Y)));
}

void CClipViewObject::Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths)
{
    // The clip has to come first: the base's Load writes position, size, angle and colour into it
    // through the virtual setters, and loading the clip afterwards would reset its placement and
    // size.
    SetClip(_element.GetStringValue(std::string("clip_id")));
    CClipObject::Load(_element, _paths);
}

void CClipViewObject::DisableSounds(bool _disable)
{
    CClipObject::DisableSounds(_disable);
    m_Clip.DisableSounds(_disable);
}

void CClipViewObject::SetTime(int32_t _time, bool _update)
{
    CClipObject::SetTime(_time, _update);
    m_Clip.SetTime(_time);
}

void CClipViewObject::MoveTime(int32_t _time, bool _update)
{
    CClipObject::MoveTime(_time, _update);
    m_Clip.MoveTime(_time);
}

void CClipViewObject::Play()
{
    CClipObject::Play();
    m_Clip.Play();
}

void CClipViewObject::Pause()
{
    CClipObject::Pause();
    m_Clip.Pause();
}

void CClipViewObject::Stop()
{
    CClipObject::Stop();
    m_Clip.Stop();
}

void CClipViewObject::SaveAttributes(misc::CXmlElement& _element) const
{
    _element.Attr("clip_id", m_ClipId);
    CClipObject::SaveAttributes(_element);
}

}  // namespace oxel::misc::anim
