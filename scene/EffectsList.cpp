// The list of scene effects.
#include "scene/EffectsList.h"

#include "framework/core/LogClient.h"

namespace zorn {

CEffectsList& CEffectsList::Instance()
{
    static CEffectsList s_List;
    return s_List;
}

void CEffectsList::AddEffect(const CBaseEffectPtr& _effect)
{
    if (!_effect)
    {
        oxel::core::GetLog().LogString(oxel::core::CLogClient::Warning, L"An empty effect was not added");
        return;
    }
    m_Effects.push_back(_effect);
}

void CEffectsList::Update()
{
    for (auto effect = m_Effects.begin(); effect != m_Effects.end();)
    {
        // Held while it runs: its update may let the last other owner go.
        const CBaseEffectPtr running = *effect;
        if (running->Update())
            ++effect;
        else
            effect = m_Effects.erase(effect);
    }
}

void CEffectsList::Clear()
{
    // Emptied first: an effect's end may release objects whose end reaches back here.
    std::list<CBaseEffectPtr> effects;
    effects.swap(m_Effects);
}

}  // namespace zorn
