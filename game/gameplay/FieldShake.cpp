// The field's shake.
#include "game/gameplay/FieldShake.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "game/misc/Constants.h"
#include "game/misc/GameMath.h"

#include <cmath>

namespace brim {

namespace {

// Keeps a force and an angle that together give the displacement of a shaken widget. AddForce
// raises the force, Update turns the angle in steps and lets the force fade, and GetOffset turns
// the pair into x and y.
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;
// A direction change turns by π plus or minus up to 3π/8.
constexpr float TurnSpread = Pi * 0.75f;

}  // namespace

CFieldShake::CFieldShake() : m_Angle(misc::Random() * TwoPi)
{
    const oxel::core::CSettingsGroup* shake_info = misc::GetConstants().GetChildRef(L"shake_options");
    if (!OXEL_ASSERT(shake_info))
        return;
    m_Fade = shake_info->GetFloatValue(L"fade");
    m_MaxForce = shake_info->GetFloatValue(L"max_force");
    m_Fps = shake_info->GetFloatValue(L"fps");
}

void CFieldShake::AddForce(float _force)
{
    m_Force += _force;
    if (m_Force > m_MaxForce)
        m_Force = m_MaxForce;
    m_Running = true;
}

bool CFieldShake::Update(float _elapsed)
{
    // Tested before m_Running, so a requested stop returns true even when no shake was running.
    if (m_StopRequest)
    {
        m_StopRequest = false;
        m_Force = 0.0f;
        m_Running = false;
        return true;
    }
    if (!m_Running)
        return false;
    m_DirectionClock += _elapsed * m_Fps;
    if (m_DirectionClock >= 1.0f)
    {
        // Only the fraction is kept: at 30 steps a second, a frame of 0.11 s adds 3.3, turns once
        // and leaves 0.3.
        m_DirectionClock -= std::floor(m_DirectionClock);
        // The turn lies between 5π/8 and 11π/8, so a single correction by 2π brings the angle back
        // into range.
        m_Angle += (misc::Random() - 0.5f) * TurnSpread + Pi;
        if (m_Angle >= TwoPi)
            m_Angle -= TwoPi;
        else if (m_Angle < 0.0f)
            m_Angle += TwoPi;
    }
    m_Force -= _elapsed * m_Fade;
    if (m_Force <= 0.0f)
    {
        m_Force = 0.0f;
        m_Running = false;
        return true;
    }
    return false;
}

oxel::misc::Vector<float> CFieldShake::GetOffset() const
{
    if (!m_Running)
        return oxel::misc::Vector<float>(0.0f, 0.0f);
    return oxel::misc::Vector<float>(std::cos(m_Angle) * m_Force, std::sin(m_Angle) * m_Force);
}

}  // namespace brim
