// The burn of one found match: a particle system on every cell for 750 ms, then the cells go
// back to the field, which destroys the caps.
#pragma once

#include "game/effects/BaseFieldEffect.h"

#include <memory>
#include <vector>

namespace oxel::graphics {
class CParticleSystem;
}
namespace brim {
class CFieldCell;
class CGameField;
}  // namespace brim

namespace brim::effects {

class CDestroyMatch : public CBaseFieldEffect
{
public:
    using CellsT = std::vector<CFieldCell*>;

    static constexpr float DurationMs = 750.0f;

    // Locks each cell once and starts a copy of the "match_blow" prototype at its cap's centre,
    // on a child of _parent (the field's game timer). The cells keep their locks until the
    // field takes them back in OnMatchDestroyed.
    CDestroyMatch(const CellsT& _cells, CGameField* _field, bool _player_match,
                  oxel::core::CTimer* _parent);
    ~CDestroyMatch() override;

    void Update() override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;

    const CellsT& GetCells() const { return m_Cells; }
    // One per cell, in the cells' order.
    const std::vector<std::unique_ptr<oxel::graphics::CParticleSystem>>& GetParticleSystems() const
    {
        return m_ParticleSystems;
    }
    bool IsPlayerMatch() const { return m_PlayerMatch; }

    // The prototype from "Particles": the first "particle" whose "id" is "match_blow", on an
    // unnamed timer under the time manager's root. Without that description the prototype is
    // an empty system: matches still burn for their time, showing nothing.
    static void LoadSettings();
    // Drops the prototype and its timer; before the time manager goes.
    static void ReleaseSettings();
    static const oxel::graphics::CParticleSystem* GetGlowSystemBase() { return m_GlowSystemBase.get(); }

private:
    float m_Duration = DurationMs;
    CGameField* m_Field;                        // not owned: the field owns the effect
    CellsT m_Cells;                             // in the order the match finder gave them
    std::vector<std::unique_ptr<oxel::graphics::CParticleSystem>> m_ParticleSystems;
    bool m_PlayerMatch;                         // made by the player's move, not the cascade

    static std::unique_ptr<oxel::graphics::CParticleSystem> m_GlowSystemBase;
};

}  // namespace brim::effects
