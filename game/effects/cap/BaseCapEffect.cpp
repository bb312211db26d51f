// The base of the cap effects.
#include "game/effects/cap/BaseCapEffect.h"

#include "framework/misc/Assert.h"
#include "framework/misc/animation/Clip.h"

namespace brim::effects::cap {

// Gives a cap effect its own copy of a shared clip and passes the cap's calls on to it. Update,
// Play and Draw report a missing clip and do nothing more, so a derived class can call them before
// it has one.
CBaseCapEffect::CBaseCapEffect(const std::string& _name, int32_t _layer, const oxel::misc::anim::CClip* _prototype)
    : m_Name(_name), m_Layer(_layer)
{
    if (_prototype)
    {
        m_Clip = std::make_unique<oxel::misc::anim::CClip>(*_prototype);
        m_Clip->SetTime(0);
    }
}

CBaseCapEffect::~CBaseCapEffect() = default;

void CBaseCapEffect::Update()
{
    if (OXEL_ASSERT(m_Clip))
        m_Clip->Update();
}

void CBaseCapEffect::Play()
{
    if (OXEL_ASSERT(m_Clip))
        m_Clip->Play();
}

void CBaseCapEffect::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (OXEL_ASSERT(m_Clip))
        m_Clip->Draw(_renderer);
}

void CBaseCapEffect::SetClip(const oxel::misc::anim::CClip* _base_clip)
{
    if (!OXEL_ASSERT(_base_clip))
        return;
    // The old clip is deleted before the copy is made, so _base_clip must not be this effect's own
    // clip. The time is left for the caller to set.
    m_Clip.reset();
    m_Clip = std::make_unique<oxel::misc::anim::CClip>(*_base_clip);
}

}  // namespace brim::effects::cap
