// The field's two lists of effects.
#include "game/gameplay/FieldEffectLists.h"

#include "framework/misc/Assert.h"
#include "game/effects/BaseFieldEffect.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"

namespace brim {

// Owns the field's effects from the moment they are added until they finish or the lists are
// cleared. Ordinary effects are appended and visual ones are sorted in by layer; Update then runs
// both lists and deletes what has finished, while the drawing methods only walk them. Destruction
// goes through Clear, so effects still running are deleted too.
CFieldEffectLists::~CFieldEffectLists()
{
    Clear();
}

void CFieldEffectLists::AddEffect(effects::CBaseFieldEffect* _effect)
{
    if (!_effect)
        return;
    // The check stops nothing: an effect that fails it is still appended and owned.
    OXEL_ASSERT(!_effect->IsVisual());
    m_Effects.push_back(_effect);
}

void CFieldEffectLists::AddVisualEffect(effects::visual::CBaseVisualFieldEffect* _effect)
{
    if (!_effect)
        return;
    auto position = m_VisualEffects.begin();
    // With layers 1, 2, 2, 3 in the list, a new effect of layer 2 stops at the first 2 and gives
    // 1, new, 2, 2, 3.
    while (position != m_VisualEffects.end() && (*position)->GetLayer() < _effect->GetLayer())
        ++position;
    m_VisualEffects.insert(position, _effect);
}

template <typename T>
void CFieldEffectLists::UpdateList(std::list<T*>& _list)
{
    // A std::list keeps the walk's position valid while effects are added to it.
    for (auto it = _list.begin(); it != _list.end();)
    {
        T* effect = *it;
        effect->Update();
        if (effect->IsFinished())
        {
            // Unlinked before the delete, so the list holds no dangling pointer while the
            // destructor runs.
            it = _list.erase(it);
            delete effect;
        }
        else
            ++it;
    }
}

void CFieldEffectLists::Update()
{
    // Because this list goes first, a visual effect added by an ordinary effect waits for the next
    // frame.
    UpdateList(m_VisualEffects);
    UpdateList(m_Effects);
}

void CFieldEffectLists::DrawVisualUnderCaps(oxel::graphics::CRenderer* _renderer) const
{
    for (effects::visual::CBaseVisualFieldEffect* effect : m_VisualEffects)
        effect->DrawUnderCaps(_renderer);
}

void CFieldEffectLists::DrawEffects(oxel::graphics::CRenderer* _renderer) const
{
    for (effects::CBaseFieldEffect* effect : m_Effects)
        effect->Draw(_renderer);
}

void CFieldEffectLists::DrawVisualEffects(oxel::graphics::CRenderer* _renderer) const
{
    for (effects::visual::CBaseVisualFieldEffect* effect : m_VisualEffects)
        effect->Draw(_renderer);
}

void CFieldEffectLists::DrawVisualShaderPass(oxel::graphics::CRenderer* _renderer) const
{
    for (effects::visual::CBaseVisualFieldEffect* effect : m_VisualEffects)
        effect->DrawShaderPass(_renderer);
}

void CFieldEffectLists::Clear()
{
    // Taken out first: an effect's destructor may not reach a list being emptied.
    std::list<effects::visual::CBaseVisualFieldEffect*> visual;
    visual.swap(m_VisualEffects);
    std::list<effects::CBaseFieldEffect*> effects;
    effects.swap(m_Effects);
    for (auto* effect : visual)
        delete effect;
    for (auto* effect : effects)
        delete effect;
}

}  // namespace brim
