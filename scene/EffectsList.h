// The process-wide list of scene effects, advanced only when the scripts ask.
#pragma once

#include "scene/AlphaEffect.h"

#include <list>

namespace zorn {

class CEffectsList
{
public:
    static CEffectsList& Instance();

    CEffectsList() = default;
    CEffectsList(const CEffectsList&) = delete;
    CEffectsList& operator=(const CEffectsList&) = delete;

    // Appends the effect; an empty pointer is reported and refused.
    void AddEffect(const CBaseEffectPtr& _effect);
    // Updates every effect in order and drops the finished ones.
    void Update();
    // Drops every effect without its last step: objects keep the alpha of their last update.
    void Clear();

    size_t EnumEffects() const { return m_Effects.size(); }

private:
    std::list<CBaseEffectPtr> m_Effects;
};

}  // namespace zorn
