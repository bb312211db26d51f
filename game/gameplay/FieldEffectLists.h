// The field's two lists of effects: the effects that change the field, in the order they were
// added, and the visual effects, ordered by layer. The lists own their effects.
#pragma once

#include <list>

namespace oxel::graphics {
class CRenderer;
}

namespace brim {

namespace effects {
class CBaseFieldEffect;
namespace visual {
class CBaseVisualFieldEffect;
}
}  // namespace effects

class CFieldEffectLists
{
public:
    CFieldEffectLists() = default;
    ~CFieldEffectLists();
    CFieldEffectLists(const CFieldEffectLists&) = delete;
    CFieldEffectLists& operator=(const CFieldEffectLists&) = delete;

    // Takes ownership and appends; a visual effect handed here is reported.
    void AddEffect(effects::CBaseFieldEffect* _effect);
    // Takes ownership; goes before the first effect of a greater or equal layer, so among
    // equal layers the newest comes first.
    void AddVisualEffect(effects::visual::CBaseVisualFieldEffect* _effect);
    // The effects that change the field; visual effects do not count.
    int GetEffectsCount() const { return static_cast<int>(m_Effects.size()); }
    int GetVisualEffectsCount() const { return static_cast<int>(m_VisualEffects.size()); }
    const std::list<effects::CBaseFieldEffect*>& GetEffects() const { return m_Effects; }
    const std::list<effects::visual::CBaseVisualFieldEffect*>& GetVisualEffects() const { return m_VisualEffects; }

    // One frame: the visual list, then the effects list; an effect found finished after its
    // Update is deleted at once. Effects may add effects while they update: one appended to a
    // list not yet walked, or behind the walk's position, is updated in the same pass.
    void Update();
    // The effects' parts of the field's drawing, each in list order.
    void DrawVisualUnderCaps(oxel::graphics::CRenderer* _renderer) const;
    void DrawEffects(oxel::graphics::CRenderer* _renderer) const;
    void DrawVisualEffects(oxel::graphics::CRenderer* _renderer) const;
    void DrawVisualShaderPass(oxel::graphics::CRenderer* _renderer) const;

    // Deletes every effect of both lists.
    void Clear();

private:
    template <typename T>
    static void UpdateList(std::list<T*>& _list);

    std::list<effects::CBaseFieldEffect*> m_Effects;                        // owned
    std::list<effects::visual::CBaseVisualFieldEffect*> m_VisualEffects;    // owned, by layer
};

}  // namespace brim
