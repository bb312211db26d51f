// A composite particle effect.
#include "game/effects/visual/CompositeParticleEffect.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"

namespace brim::effects::visual {

// Plays a named group of particle systems around a point until the group reports its end. The
// constructor finds the group's description in the application settings and loads it. The systems
// keep coordinates relative to the effect, and DrawList moves them to their place with the
// translation matrix. Both draw passes go through DrawList and differ only in which draw call of
// the group they reach.
CCompositeParticleEffect::CCompositeParticleEffect(float _x, float _y, const std::string& _name,
                                                   oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer),
      m_X(_x),
      m_Y(_y),
      m_Name(_name),
      m_Translation(oxel::misc::MatrixTranslation(_x, _y))
{
    const oxel::core::CSettingsGroup* effects =
        oxel::core::g_Application ? oxel::core::g_Application->GetSettings().GetChildRef(L"Effects") : nullptr;
    const oxel::core::CSettingsGroup* description =
        effects ? effects->GetChildByAttributeRef(L"composite", L"id", std::wstring(_name.begin(), _name.end()), true)
                : nullptr;
    if (description)
        m_Group.Load(*description);
    m_Group.AttachTimer(nullptr);
    // The place comes from m_Translation at draw time; giving the group (_x, _y) here as well
    // would count it twice.
    m_Group.SetPosition(oxel::misc::Vector<float>(0.0f, 0.0f));
}

// The base is constructed, not copied: the new timer hangs under the same parent as the
// template's, or under none if the template has no timer.
CCompositeParticleEffect::CCompositeParticleEffect(const CCompositeParticleEffect& _other)
    : CBaseVisualFieldEffect(_other.GetTimer() ? _other.GetTimer()->GetParent() : nullptr, Layer),
      m_X(_other.m_X),
      m_Y(_other.m_Y),
      m_Name(_other.m_Name),
      m_Translation(_other.m_Translation),
      m_Group(_other.m_Group)
{
}

void CCompositeParticleEffect::Update()
{
    if (IsFinished())
        return;
    if (m_Group.Update())
        SetFinished(true);
}

void CCompositeParticleEffect::DrawList(oxel::graphics::CRenderer* _renderer, bool _shader)
{
    if (IsFinished() || !_renderer)
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    _renderer->ApplyMatrix(m_Translation);
    if (_shader)
        m_Group.DrawShader(_renderer);
    else
        m_Group.Draw(_renderer);
}

void CCompositeParticleEffect::Draw(oxel::graphics::CRenderer* _renderer)
{
    DrawList(_renderer, false);
}

void CCompositeParticleEffect::DrawShaderPass(oxel::graphics::CRenderer* _renderer)
{
    DrawList(_renderer, true);
}

}  // namespace brim::effects::visual
