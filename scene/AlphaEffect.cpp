// Scene effects that fade objects.
#include "scene/AlphaEffect.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"

namespace zorn {

// Drives a fade from the elapsed time of the effect's own timer: each update of the alpha effect
// computes an alpha, hands it to the object and returns whether to go on. The base version
// finishes at once.
bool CBaseEffect::Update()
{
    return false;
}

CAlphaEffect::CAlphaEffect(const CBaseSceneObjectPtr& _object, bool _fade_in, bool _keep_opaque, float _duration,
                           oxel::core::CTimer* _parent)
    : m_Duration(_duration), m_FadeIn(_fade_in), m_KeepOpaque(_keep_opaque), m_Object(_object)
{
    if (!m_Object)
        oxel::core::GetLog().LogString(oxel::core::CLogClient::Warning, L"An alpha effect was made without an object");
    if (oxel::core::g_Application != nullptr)
        m_Timer.Reset(oxel::core::g_Application->GetTimeManager().AttachTimer(std::wstring(), _parent));
}

CAlphaEffect::~CAlphaEffect() = default;

bool CAlphaEffect::Update()
{
    // Nothing to fade: done at once rather than calling through a missing object.
    if (!m_Object)
        return false;
    const oxel::core::CTimer* timer = m_Timer.Get();
    const float time = timer != nullptr ? timer->GetTime() : 0.0f;
    // Very short durations skip the division. At 125 of 500 ms, fading in gives 0.25 and fading
    // out 0.75.
    if (m_Duration > 0.1f)
    {
        float alpha = 1.0f;
        if (!m_KeepOpaque)
            alpha = m_FadeIn ? time / m_Duration : 1.0f - time / m_Duration;
        m_Object->SetFadeAlpha(alpha);
    }
    if (time > m_Duration)
    {
        // Overrides the alpha set just above, which may have passed the 0 to 1 range by now.
        m_Object->SetFadeAlpha(-1.0f);
        return false;
    }
    return true;
}

}  // namespace zorn
