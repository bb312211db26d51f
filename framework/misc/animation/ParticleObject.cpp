// The particle object: its system's placement, scaling, key-driven emission and drawing.
#include "framework/misc/animation/ParticleObject.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/XmlWriter.h"

#include <algorithm>
#include <cmath>

namespace oxel::misc::anim {

// Runs one particle system inside a clip. SetParticle loads the system and records its unscaled
// emission and emitter size, and SetPoly derives the live values from that baseline, so repeated
// scaling does not compound. A fixed emitter hands position and angle to the system, while a free
// one leaves them to the matrix in Draw, so SetFixEmitter has to apply position, angle and contour
// again. Play and the key flags in SetCustomFlags decide when the system runs.
CParticleObject::CParticleObject(const std::string& _particle_id)
{
    SetFixEmitter(true);
    SetParticle(_particle_id.c_str());
}

void CParticleObject::SetParticle(const char* _particle_id)
{
    m_System.Reset();
    if (_particle_id && *_particle_id && core::g_Application)
    {
        const core::CSettingsGroup& description = core::g_Application->GetSettings().GetChild(L"Particles", true)
            .GetChildByAttribute(L"particle", L"id", misc::ToWide(_particle_id, misc::CodePageSystem), true);
        m_System.Load(description);
    }
    // Null is stored as an empty id, because a std::string cannot be assigned a null pointer.
    m_ParticleId = _particle_id ? _particle_id : "";
    RunAhead();
    m_BaseEmission = m_System.GetEmission();
    m_BaseEmitterSize = m_System.GetEmiterSize();
}

void CParticleObject::RunAhead()
{
    m_System.Advance(static_cast<float>(m_AdvanceTime), static_cast<float>(AdvanceStepMs));
}

// Each axis is at least 50, so that SetPoly does not divide by zero for a point emitter: 0 by 120
// counts as 50 by 120.
misc::Vector<float> CParticleObject::NaturalSize() const
{
    return misc::Vector<float>(std::max(m_BaseEmitterSize.X, MinNaturalSize),
                               std::max(m_BaseEmitterSize.Y, MinNaturalSize));
}

void CParticleObject::DoSetPos(const misc::Vector<float>& _pos)
{
    m_Pos = _pos;
    if (m_FixEmitter)
        m_System.MoveTo(_pos.X, _pos.Y);
}

// The system of a free emitter keeps direction 0, since Draw already rotates everything by the
// angle.
void CParticleObject::SetAngle(float _angle)
{
    m_Angle = _angle;
    m_System.SetDirection(m_FixEmitter ? _angle : 0.0f);
}

void CParticleObject::SetPoly(const misc::Poly<4>& _poly)
{
    // Only the diagonal from corner 0 to corner 2 counts. With a natural size of 50 by 50, a
    // contour of 100 by 200 gives a scale of 2 by 4, and a base emission of 10 becomes 80 if the
    // particles are not scaled.
    const misc::Vector<float> d = _poly.Points[2] - _poly.Points[0];
    const misc::Vector<float> natural = NaturalSize();
    m_Scale = misc::Vector<float>(std::fabs(d.X) / natural.X, std::fabs(d.Y) / natural.Y);
    if (m_ScaleParticles)
    {
        if (m_FixEmitter)
        {
            m_System.SetParticleScale(m_Scale);
        }
        else
        {
            // The drawing transform does the scaling.
            m_System.SetEmission(m_BaseEmission);
            m_System.SetParticleScale(misc::Vector<float>(1.0f, 1.0f));
            m_System.SetEmiterSize(m_BaseEmitterSize);
        }
    }
    else
    {
        // A larger area emits proportionally more.
        m_System.SetEmission(m_BaseEmission * m_Scale.X * m_Scale.Y);
        m_System.SetParticleScale(misc::Vector<float>(1.0f, 1.0f));
    }
    // Starts from the base size and not from NaturalSize, so a point emitter stays a point. A free
    // emitter with scaled particles is left out, as Draw would scale it a second time.
    if (!m_ScaleParticles || m_FixEmitter)
        m_System.SetEmiterSize(m_BaseEmitterSize.X * m_Scale.X, m_BaseEmitterSize.Y * m_Scale.Y);
}

// Rebuilt from the scale and centred on 0, 0. SetPoly turns the result back into the same scale,
// which lets the mode setters reapply the contour.
misc::Poly<4> CParticleObject::GetPoly() const
{
    const misc::Vector<float> natural = NaturalSize();
    const misc::Vector<float> size(m_Scale.X * natural.X, m_Scale.Y * natural.Y);
    return misc::Poly4FromRect(misc::Rect<float>(-size.X / 2.0f, -size.Y / 2.0f, size.X, size.Y));
}

void CParticleObject::ResetPoly()
{
    m_Scale = misc::Vector<float>(1.0f, 1.0f);
    SetPoly(GetPoly());
}

void CParticleObject::SetFixEmitter(bool _fix)
{
    m_FixEmitter = _fix;
    DoSetPos(GetPos());
    m_System.DropOldPos();
    SetAngle(GetAngle());
    SetPoly(GetPoly());
}

void CParticleObject::SetScaleParticles(bool _scale)
{
    m_ScaleParticles = _scale;
    SetPoly(GetPoly());
}

void CParticleObject::SetAdditiveBlend(bool _additive)
{
    const uint32_t flags = m_System.GetFlags();
    m_System.SetFlags(_additive ? flags | graphics::CParticleSystem::FlagAdditive
                                : flags & ~static_cast<uint32_t>(graphics::CParticleSystem::FlagAdditive));
}

bool CParticleObject::IsAdditiveBlend() const
{
    return (m_System.GetFlags() & graphics::CParticleSystem::FlagAdditive) != 0;
}

// Each test sees the pause state left by the one before. Start with stop on a paused system
// releases it, runs it ahead, then resets and pauses it again. Restart alone does nothing while
// paused, and start does nothing while running.
void CParticleObject::SetCustomFlags(int32_t _flags)
{
    if (GetAnimationState() == AnimationStatePlaying)
    {
        if (m_System.IsPaused() && (_flags & CustomFlagStart))
        {
            m_System.Pause(false);
            RunAhead();
        }
        if (!m_System.IsPaused() && (_flags & CustomFlagRestart))
        {
            m_System.Reset();
            RunAhead();
        }
        if (!m_System.IsPaused() && (_flags & CustomFlagStop))
        {
            m_System.Reset();
            m_System.Pause(true);
        }
    }
    else
    {
        m_System.Pause(false);
    }
    m_CustomFlags = _flags;
}

void CParticleObject::Play()
{
    // Only a start from a stop resets the system; from another state its particles stay. The test
    // precedes the base call, which may change the state.
    if (GetAnimationState() == AnimationStateStopped)
    {
        bool waits = false;
        for (const KeyState& key : GetKeyStateList())
            waits = waits || (key.State.CustomFlags & CustomFlagStart) != 0;
        m_System.Reset();
        if (waits)
        {
            if (!m_System.IsPaused())
                m_System.Pause(true);
        }
        else
        {
            while (m_System.IsPaused())
                m_System.Pause(false);
            RunAhead();
        }
    }
    CClipObject::Play();
}

void CParticleObject::Draw(graphics::CRenderer* _renderer) const
{
    if (!IsVisible())
        return;
    graphics::CRenderStateGuard guard(_renderer);
    _renderer->SetColor(_renderer->GetColor() * m_Color);
    if (!m_FixEmitter || m_FlipFlags != 0)
    {
        const float sx = (m_FlipFlags & CClipObjectState::FlipHorizontal) ? -1.0f : 1.0f;
        const float sy = (m_FlipFlags & CClipObjectState::FlipVertical) ? -1.0f : 1.0f;
        const misc::Vector<float>& emitter = m_System.GetLocation();
        // The emitter goes to the origin first, so that flips, rotation and scale work about it.
        // With a fixed emitter at x 100 and a horizontal flip, a particle at 130 goes to 30, then
        // -30, then 70.
        misc::Matrix<float> matrix = misc::MatrixTranslation(-emitter.X, -emitter.Y);
        if (!m_FixEmitter)
        {
            matrix = matrix * misc::MatrixRotation(GetAngle());
            if (m_ScaleParticles)
                matrix = matrix * misc::MatrixScale(sx * m_Scale.X, sy * m_Scale.Y);
        }
        else
        {
            matrix = matrix * misc::MatrixScale(sx, sy);
        }
        _renderer->ApplyMatrix(matrix * misc::MatrixTranslation(m_Pos.X, m_Pos.Y));
    }
    m_System.Render(_renderer);
}

// The description is not read again, so the scaling baseline stays as it is.
void CParticleObject::Reload()
{
    m_System.SetTexture(m_System.GetTextureId());
}

void CParticleObject::Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths)
{
    // The advance time comes first, so that the run-ahead uses it.
    const std::string id = _element.GetStringValue(std::string("p_id"));
    _element.ReadValue(L"adv_time", m_AdvanceTime);
    // Must precede the two mode setters: both end in SetPoly, which needs the baseline recorded
    // here.
    SetParticle(id.c_str());
    SetFixEmitter(_element.GetBoolValue(L"fix_emit"));
    SetScaleParticles(_element.GetBoolValue(L"scale"));
    CClipObject::Load(_element, _paths);
}

// The attribute names must match those that Load reads.
void CParticleObject::SaveAttributes(misc::CXmlElement& _element) const
{
    CClipObject::SaveAttributes(_element);
    _element.Attr("p_id", m_ParticleId);
    _element.Attr("fix_emit", m_FixEmitter);
    _element.WriteIntAttribute("adv_time", m_AdvanceTime);
    _element.Attr("scale", m_ScaleParticles);
}

}  // namespace oxel::misc::anim
