// The base of every timed effect of the field.
#include "game/effects/BaseFieldEffect.h"

#include "framework/core/Application.h"

namespace brim::effects {

namespace {

uint64_t g_EffectsMade = 0;                     // the main thread makes the effects

}  // namespace

CBaseFieldEffect::CBaseFieldEffect(oxel::core::CTimer* _parent) : m_Serial(++g_EffectsMade)
{
    if (_parent)
        m_Timer.Reset(_parent->AttachTimer(std::wstring()));
    else if (oxel::core::g_Application)
        m_Timer.Reset(oxel::core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr));
}

CBaseFieldEffect::~CBaseFieldEffect() = default;

}  // namespace brim::effects
