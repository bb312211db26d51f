// Cap dust.
#include "game/effects/visual/CapDust.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/Assert.h"

namespace brim::effects::visual {

namespace {

using oxel::graphics::CParticleSystem;

// A copy of the prototype on a timer under the parent, or an empty system without one.
CParticleSystem Copy(const std::unique_ptr<CParticleSystem>& _prototype)
{
    // Without a prototype the cast selects the constructor that takes a timer and passes it none.
    // The CCapDust constructor sets the timer afterwards in both cases.
    return _prototype ? *_prototype : CParticleSystem(static_cast<oxel::core::CTimer*>(nullptr));
}

const oxel::core::CSettingsGroup* FindParticle(const wchar_t* _id)
{
    const oxel::core::CSettingsGroup* particles =
        oxel::core::g_Application ? oxel::core::g_Application->GetSettings().GetChildRef(L"Particles") : nullptr;
    return particles ? particles->GetChildByAttributeRef(L"particle", L"id", _id, true) : nullptr;
}

std::unique_ptr<CParticleSystem> LoadPrototype(const oxel::core::CSettingsGroup* _description)
{
    // Uses the application unchecked, so LoadSettings must return early without one, as it does.
    auto prototype = std::make_unique<CParticleSystem>(
        oxel::core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr));
    // A missing description loads the empty group instead, so the prototype is never null after
    // LoadSettings and the check in Update passes.
    prototype->Load(_description ? *_description : oxel::core::CSettingsGroup::GetEmptyGroup());
    return prototype;
}

}  // namespace

std::unique_ptr<CParticleSystem> CCapDust::m_DustGroup;
std::unique_ptr<CParticleSystem> CCapDust::m_GlowGroup;

CCapDust::CCapDust(float _x, float _y, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_X(_x), m_Y(_y), m_Dust(Copy(m_DustGroup)), m_Glow(Copy(m_GlowGroup))
{
    for (CParticleSystem* system : {&m_Dust, &m_Glow})
    {
        // Each system gets a timer of its own, under the parent if there is one, else from the
        // time manager. With neither, the timer is null.
        oxel::core::CTimer* timer = nullptr;
        if (_parent)
            timer = _parent->AttachTimer(std::wstring());
        else if (oxel::core::g_Application)
            timer = oxel::core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr);
        system->SetTimer(timer);
        system->MoveTo(_x, _y);
        system->DropOldPos();
    }
}

void CCapDust::Update()
{
    if (IsFinished())
        return;
    // Without prototypes the systems are empty, so the effect ends at its first update. A dust
    // still alive when ReleaseSettings runs ends here too, at its next update.
    if (!m_DustGroup || !m_GlowGroup)
    {
        SetFinished(true);
        return;
    }
    m_Dust.Update();
    m_Glow.Update();
    // Both systems must have died, so the longer one decides how long the effect lasts.
    if (m_Dust.IsDead() && m_Glow.IsDead())
        SetFinished(true);
}

void CCapDust::DrawUnderCaps(oxel::graphics::CRenderer* _renderer)
{
    if (IsFinished())
        return;
    // The glow is rendered second and so lies over the dust.
    m_Dust.Render(_renderer);
    m_Glow.Render(_renderer);
}

void CCapDust::LoadSettings()
{
    if (!oxel::core::g_Application)
        return;
    // Despite the prefix, this and the next are local variables, not members.
    const oxel::core::CSettingsGroup* m_DustGroupDescription = FindParticle(L"cap_dust");
    const oxel::core::CSettingsGroup* m_GlowGroupDescription = FindParticle(L"cap_dust02");
    m_DustGroup = LoadPrototype(m_DustGroupDescription);
    m_GlowGroup = LoadPrototype(m_GlowGroupDescription);
    // Reported after both are made: a missing one still gives an empty system.
    if (!m_DustGroupDescription)
        oxel::misc::Assert("m_DustGroup", __FILE__, __LINE__);
    if (!m_GlowGroupDescription)
        oxel::misc::Assert("m_GlowGroup", __FILE__, __LINE__);
}

void CCapDust::ReleaseSettings()
{
    // From here until the next LoadSettings, new dust gets empty systems.
    m_DustGroup.reset();
    m_GlowGroup.reset();
}

}  // namespace brim::effects::visual
